#include "platform/db/backend.hpp"
#include "platform/db/conversions.hpp"
#include "platform/db/sqlite_statement_cache.hpp"

#include <filesystem>
#include <limits>
#include <sqlite3.h>

namespace platform::db {
namespace {

// SQLite has no SQLSTATE; its extended result code is the native code.
[[noreturn]] void throw_sqlite(sqlite3* handle, const std::string& statement) {
    throw db_error("HY000", sqlite3_extended_errcode(handle), sqlite3_errmsg(handle), statement);
}

// Idle prepared statements a connection keeps: preparing a long statement costs far more than
// running it, and reports run the same few statements once per discrepancy.
constexpr std::size_t cached_statements = 16;

class sqlite_cursor final : public registered_cursor {
public:
    /// `statement` is prepared from `key`; it goes back to `cache` once the cursor is done with
    /// it, or is finalized when `cache` is null.
    sqlite_cursor(cursor_registry& registry, sqlite3* handle, sqlite_statement_cache* cache,
                  std::string key, sqlite3_stmt* statement, std::vector<kind> kinds,
                  std::string sql)
        : registered_cursor(registry), handle_(handle), cache_(cache), key_(std::move(key)),
          statement_(statement), kinds_(std::move(kinds)), sql_(std::move(sql)) {}
    ~sqlite_cursor() override { release(); }

    sqlite3_stmt* statement() const { return statement_; }
    /// Keeps the statement out of the cache when it must not run again as it is.
    void forbid_reuse() { cache_ = nullptr; }

    bool next(row& out) override {
        require_attached(sql_);
        if (done_) {
            return false;
        }
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_DONE) {
            // The next open of the same text may have it while this cursor still lives.
            done_ = true;
            release();
            return false;
        }
        if (rc != SQLITE_ROW) {
            done_ = true;
            throw_sqlite(handle_, sql_);
        }
        read_row(
            out, static_cast<std::size_t>(sqlite3_column_count(statement_)),
            [this](std::size_t i) { return column(static_cast<int>(i)); }, sql_);
        return true;
    }

private:
    // Runs again from the destructor after exhaustion or a disconnect, by when the statement
    // is no longer this cursor's and the cache may be gone.
    void release() noexcept override {
        if (statement_ == nullptr) {
            return;
        }
        if (cache_ != nullptr) {
            cache_->give_back(key_, statement_);
        } else {
            sqlite3_finalize(statement_);
        }
        statement_ = nullptr;
    }

    std::string column_text(int i) const {
        const auto* text = sqlite3_column_text(statement_, i);
        return {reinterpret_cast<const char*>(text),
                static_cast<std::size_t>(sqlite3_column_bytes(statement_, i))};
    }

    // SQLite keeps fractions as binary doubles; 15 significant digits give back the decimal
    // that was stored, whatever digits the library would print.
    decimal column_number(int i) const {
        switch (sqlite3_column_type(statement_, i)) {
        case SQLITE_INTEGER:
            return decimal(static_cast<std::int64_t>(sqlite3_column_int64(statement_, i)));
        case SQLITE_FLOAT:
            return decimal::from_double(sqlite3_column_double(statement_, i));
        default:
            return number_from_text(column_text(i));
        }
    }

    value column(int i) const {
        const int type = sqlite3_column_type(statement_, i);
        if (type == SQLITE_NULL) {
            return {};
        }
        const bool numeric = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
        if (kinds_.empty()) {
            return numeric ? value(column_number(i)) : value(column_text(i));
        }
        switch (kinds_[static_cast<std::size_t>(i)]) {
        case kind::number:
            return column_number(i);
        case kind::text:
            return numeric ? text_from_number(column_number(i)) : column_text(i);
        case kind::datetime:
        case kind::date:
            if (numeric) {
                throw conversion_error("a number where a datetime is read");
            }
            return datetime_from_text(column_text(i), kinds_[static_cast<std::size_t>(i)]);
        }
        return {};
    }

    sqlite3* handle_;
    sqlite_statement_cache* cache_;
    std::string key_;
    sqlite3_stmt* statement_;
    std::vector<kind> kinds_;
    std::string sql_;
    bool done_ = false;
};

class sqlite_backend final : public backend {
public:
    explicit sqlite_backend(sqlite3* handle) : handle_(handle), cache_(cached_statements) {}
    ~sqlite_backend() override { close(); }
    sqlite_backend(const sqlite_backend&) = delete;
    sqlite_backend& operator=(const sqlite_backend&) = delete;

    std::unique_ptr<cursor> open(const std::string& sql, const std::vector<bind>& binds,
                                 const std::vector<kind>& kinds) override {
        auto [positional, values] = bind_positionally(sql, binds);
        begin_if_needed();

        // A statement another cursor still reads is not in the cache, so that cursor gets a
        // fresh one: two cursors on the same text each have their own.
        auto cursor = std::unique_ptr<sqlite_cursor>();
        if (sqlite3_stmt* cached = cache_.take(positional.text)) {
            cursor = std::make_unique<sqlite_cursor>(registry_, handle_, &cache_, positional.text,
                                                     cached, kinds, sql);
        } else {
            cursor = prepare(positional.text, kinds, sql);
        }
        sqlite3_stmt* raw = cursor->statement();
        if (!kinds.empty() && kinds.size() != static_cast<std::size_t>(sqlite3_column_count(raw))) {
            throw db_error("07002", 0,
                           std::to_string(kinds.size()) + " kinds for " +
                               std::to_string(sqlite3_column_count(raw)) + " columns",
                           sql);
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            bind_one(raw, static_cast<int>(i + 1), values[i], sql);
        }
        return cursor;
    }

    void commit() override { end("COMMIT"); }
    void rollback() override { end("ROLLBACK"); }

    void close() noexcept override {
        if (handle_ == nullptr) {
            return;
        }
        registry_.detach_all();
        cache_.clear();
        // Closing with a transaction open rolls it back.
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
    }

private:
    // Only a text that is exactly one statement is cached: a cache hit skips these checks.
    std::unique_ptr<sqlite_cursor> prepare(const std::string& text, const std::vector<kind>& kinds,
                                           const std::string& sql) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            throw db_error("HY000", SQLITE_TOOBIG, "statement too long", sql);
        }
        if (sqlite3_prepare_v2(handle_, text.c_str(), static_cast<int>(text.size()), &raw, &tail) !=
            SQLITE_OK) {
            throw_sqlite(handle_, sql);
        }
        auto cursor =
            std::make_unique<sqlite_cursor>(registry_, handle_, &cache_, text, raw, kinds, sql);
        if (raw == nullptr) {
            throw db_error("HY000", 0, "no statement in the text", sql);
        }
        if (std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos) {
            cursor->forbid_reuse();
            throw db_error("HY000", 0, "only one statement can run at a time", sql);
        }
        return cursor;
    }

    // A deferred transaction takes no lock until the first read, so beginning one before
    // every first statement costs nothing and gives reads one consistent snapshot until the
    // program commits or rolls back.
    void begin_if_needed() {
        if (sqlite3_get_autocommit(handle_) != 0) {
            execute("BEGIN DEFERRED");
        }
    }

    void end(const char* statement) {
        if (sqlite3_get_autocommit(handle_) == 0) {
            execute(statement);
        }
    }

    void execute(const char* statement) {
        if (sqlite3_exec(handle_, statement, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw_sqlite(handle_, statement);
        }
    }

    void bind_one(sqlite3_stmt* statement, int position, const bound_value& b,
                  const std::string& sql) {
        int rc = SQLITE_OK;
        if (b.v.is_null()) {
            rc = sqlite3_bind_null(statement, position);
        } else if (b.type == kind::number) {
            // Whole numbers bind exactly as integers; fractions as the double a NUMERIC
            // column holds them as, so comparisons with stored values are exact.
            const decimal& number = b.v.as_number();
            const auto whole = number.to_int64();
            if (number.scale() == 0 && whole) {
                rc = sqlite3_bind_int64(statement, position, *whole);
            } else {
                rc = sqlite3_bind_double(statement, position, number.to_double());
            }
        } else {
            // Datetimes are stored as text; a date binds as its midnight so that text
            // comparison with stored datetimes orders it correctly.
            const std::string text =
                b.type == kind::text ? b.v.as_text() : to_iso_text(b.v.as_datetime());
            rc = sqlite3_bind_text64(statement, position, text.data(), text.size(),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) {
            throw_sqlite(handle_, sql);
        }
    }

    sqlite3* handle_;
    // Outlives the registry, whose cursors give their statements back to it when detached.
    sqlite_statement_cache cache_;
    cursor_registry registry_;
};

} // namespace

std::unique_ptr<backend> connect_sqlite(const std::string& path) {
    // Opening a missing file must not leave an empty database behind, and "" or ":memory:"
    // would open a private database that is never the installation's.
    std::error_code ec;
    if (path.empty() || path == ":memory:" || !std::filesystem::is_regular_file(path, ec)) {
        throw db_error("08001", SQLITE_CANTOPEN, "database file not found: '" + path + "'", "");
    }
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = handle != nullptr ? sqlite3_errmsg(handle) : "out of memory";
        sqlite3_close_v2(handle);
        throw db_error("08001", rc, message + ": '" + path + "'", "");
    }
    auto connection = std::make_unique<sqlite_backend>(handle);
    sqlite3_busy_timeout(handle, 10000);
    // A file that is not a database opens fine and fails only when read; find out now, so
    // that it is a refused log-on rather than a failing first query.
    const char* probe = "SELECT count(*) FROM sqlite_master";
    if (sqlite3_exec(handle, probe, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw db_error("08001", sqlite3_extended_errcode(handle),
                       std::string(sqlite3_errmsg(handle)) + ": '" + path + "'", probe);
    }
    return connection;
}

} // namespace platform::db
