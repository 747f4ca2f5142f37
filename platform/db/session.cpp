/*
 * Wraps the one connection in backend_ and turns every outcome into sqlcode and sqlerrtext.
 * connect drops any old connection, picks SQLite or ODBC from the family of DBMS and stores the
 * new backend. Each statement method first checks that a backend exists, then calls it and records
 * 0, 100 or -1. select_one, commit and rollback absorb a db_error into that record, while open
 * records it and rethrows it. The destructor disconnects, so a session left connected still closes
 * its backend.
 */
#include "platform/db/session.hpp"

#include "platform/db/backend.hpp"
#include "platform/db/connection_settings.hpp"

namespace platform::db {
namespace {

constexpr const char* not_connected = "not connected";

} // namespace

db_error::db_error(std::string sqlstate, long native_code, const std::string& message,
                   std::string statement)
    : std::runtime_error(message), sqlstate_(std::move(sqlstate)), native_code_(native_code),
      statement_(std::move(statement)) {}

session::session() = default;

session::~session() {
    disconnect();
}

bool session::connected() const {
    return backend_ != nullptr;
}

// Only an error replaces sqlerrtext, so after a failure followed by a success sqlcode is 0 while
// sqlerrtext still holds the failure's message.
void session::record(int code, std::string text) {
    sqlcode_ = code;
    if (code == -1) {
        sqlerrtext_ = std::move(text);
    }
}

int session::connect() {
    // A new log-on replaces the old one: the fields may name another database by now.
    disconnect();
    const auto family = family_of(DBMS);
    if (!family) {
        record(-1, "unknown DBMS '" + DBMS + "'");
        return sqlcode_;
    }
    try {
        // If the connect call throws, the assignment never happens and backend_ stays null from
        // the disconnect above, so connected() reports false.
        backend_ =
            *family == backend_family::sqlite
                ? connect_sqlite(Database)
                : connect_odbc(odbc_connection_string(ServerName, LogId, LogPassword, DbParm));
        record(0, "");
    } catch (const db_error& e) {
        record(-1, e.what());
    }
    return sqlcode_;
}

void session::disconnect() {
    if (!backend_) {
        return;
    }
    backend_->close();
    backend_.reset();
    record(0, "");
}

std::optional<row> session::select_one(std::string_view sql, const std::vector<bind>& binds,
                                       const std::vector<kind>& kinds) {
    if (!backend_) {
        record(-1, not_connected);
        return std::nullopt;
    }
    try {
        auto rows = backend_->open(std::string(sql), binds, kinds);
        row first;
        // Only the first row is read; the cursor is destroyed on return, whatever rows remain
        // unread.
        if (!rows->next(first)) {
            record(100, "");
            return std::nullopt;
        }
        record(0, "");
        return first;
    } catch (const db_error& e) {
        record(-1, e.what());
        return std::nullopt;
    }
}

std::unique_ptr<cursor> session::open(std::string_view sql, const std::vector<bind>& binds,
                                      const std::vector<kind>& kinds) {
    if (!backend_) {
        record(-1, not_connected);
        // Unlike the other statement methods, a missing connection here both sets sqlcode -1 and
        // throws, with SQLSTATE 08003.
        throw db_error("08003", 0, not_connected, std::string(sql));
    }
    try {
        auto rows = backend_->open(std::string(sql), binds, kinds);
        record(0, "");
        return rows;
    } catch (const db_error& e) {
        record(-1, e.what());
        throw;
    }
}

void session::commit() {
    if (!backend_) {
        record(-1, not_connected);
        return;
    }
    try {
        backend_->commit();
        record(0, "");
    } catch (const db_error& e) {
        record(-1, e.what());
    }
}

void session::rollback() {
    if (!backend_) {
        record(-1, not_connected);
        return;
    }
    try {
        backend_->rollback();
        record(0, "");
    } catch (const db_error& e) {
        record(-1, e.what());
    }
}

} // namespace platform::db
