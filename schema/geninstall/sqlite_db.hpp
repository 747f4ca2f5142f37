#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace geninstall {

/// A failed SQLite call; the message names the statement or the operation.
class sqlite_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One connection to a database file. Every failure throws sqlite_error.
class sqlite_db {
public:
    /// Opens (creating when absent) the file at `path`.
    explicit sqlite_db(const std::string& path);
    ~sqlite_db();
    sqlite_db(const sqlite_db&) = delete;
    sqlite_db& operator=(const sqlite_db&) = delete;

    /// Runs one or more statements that return no rows.
    void exec(const std::string& sql);
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

/// A prepared statement reused row after row. Parameters are numbered from 1. Text bound
/// with `text` is not copied: it must stay valid until the next `step`.
class statement {
public:
    statement(sqlite_db& db, std::string_view sql);
    ~statement();
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;

    statement& null(int index);
    statement& integer(int index, std::int64_t value);
    statement& integer(int index, std::optional<std::int64_t> value);
    /// An amount in quarters of a unit, stored as a whole number when it is one.
    statement& quarters(int index, std::optional<std::int64_t> value);
    statement& text(int index, std::string_view value);
    statement& text(int index, const char* value);

    /// Runs the statement to completion and resets it for the next row. Bindings stay.
    void run();
    /// Steps once; true while a row is available.
    bool next_row();
    /// Column `index` (from 0) of the current row as text; empty for null.
    std::string column_text(int index) const;

private:
    void check(int rc, const char* what) const;

    sqlite3_stmt* stmt_ = nullptr;
    std::string sql_;
};

} // namespace geninstall
