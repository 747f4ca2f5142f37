/*
 * Wraps the SQLite C API in two owning classes: sqlite_db holds one connection and runs batch SQL,
 * and statement holds a statement prepared on that connection, binds parameters through chainable
 * setters and steps it. Every failing call becomes a sqlite_error that carries SQLite's message
 * and the SQL text. A statement should be destroyed before the sqlite_db it was prepared on, since
 * sqlite3_close leaves a connection open while statements on it remain unfinalized.
 */
#include "schema/geninstall/sqlite_db.hpp"

#include <sqlite3.h>

namespace geninstall {

sqlite_db::sqlite_db(const std::string& path) {
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // On failure the handle is usually still allocated and holds the detailed message; it is
        // null only when allocation itself failed, so the generic text for the code is used then.
        // The handle is closed here because a destructor never runs after its constructor throws.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw sqlite_error("cannot open " + path + ": " + message);
    }
}

sqlite_db::~sqlite_db() {
    sqlite3_close(db_);
}

void sqlite_db::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is allocated by SQLite, so it is copied before sqlite3_free; only the first
        // 200 characters of the SQL go into the error so long scripts stay readable.
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw sqlite_error(text + " in: " + sql.substr(0, 200));
    }
}

statement::statement(sqlite_db& db, std::string_view sql) : sql_(sql) {
    // SQLITE_PREPARE_PERSISTENT hints that the statement is kept and rerun many times, as the
    // bind-and-run pattern does; passing the length spares SQLite a scan for the terminator.
    if (sqlite3_prepare_v3(db.handle(), sql_.c_str(), static_cast<int>(sql_.size()),
                           SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
        throw sqlite_error(std::string(sqlite3_errmsg(db.handle())) + " in: " + sql_);
    }
}

statement::~statement() {
    sqlite3_finalize(stmt_);
}

void statement::check(int rc, const char* what) const {
    if (rc != SQLITE_OK) {
        throw sqlite_error(std::string(what) + ": " + sqlite3_errmsg(sqlite3_db_handle(stmt_)) +
                           " in: " + sql_);
    }
}

statement& statement::null(int index) {
    check(sqlite3_bind_null(stmt_, index), "bind");
    return *this;
}

statement& statement::integer(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value), "bind");
    return *this;
}

statement& statement::integer(int index, std::optional<std::int64_t> value) {
    return value ? integer(index, *value) : null(index);
}

statement& statement::quarters(int index, std::optional<std::int64_t> value) {
    if (!value) {
        return null(index);
    }
    // A whole amount is stored as an INTEGER: 12 quarters binds 3. Otherwise the remainder is
    // nonzero and a REAL is bound: 10 quarters binds 2.5, and -6 quarters binds -1.5.
    if (*value % 4 == 0) {
        return integer(index, *value / 4);
    }
    // Quarters are exact in binary floating point, so the stored REAL is the exact amount.
    check(sqlite3_bind_double(stmt_, index, static_cast<double>(*value) / 4.0), "bind");
    return *this;
}

statement& statement::text(int index, std::string_view value) {
    check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                            SQLITE_STATIC),
          "bind");
    return *this;
}

statement& statement::text(int index, const char* value) {
    return value ? text(index, std::string_view(value)) : null(index);
}

// The statement is reset on success and on failure alike, so the caller can rebind and run again
// at once; SQLITE_ROW counts as success, and any rows are discarded.
void statement::run() {
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        sqlite3_reset(stmt_);
        throw sqlite_error(std::string("step: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)) +
                           " in: " + sql_);
    }
    sqlite3_reset(stmt_);
}

// On SQLITE_ROW the statement is left unreset so the current row's columns can be read; at the end
// or on error it is reset, so the next call starts the query over.
bool statement::next_row() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    sqlite3_reset(stmt_);
    if (rc != SQLITE_DONE) {
        throw sqlite_error(std::string("step: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)) +
                           " in: " + sql_);
    }
    return false;
}

std::string statement::column_text(int index) const {
    const auto* text = sqlite3_column_text(stmt_, index);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

} // namespace geninstall
