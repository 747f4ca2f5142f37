#pragma once

#include "platform/values/value.hpp"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

/// What a bound value or a fetched column is meant to be. A `date` binds as that day at
/// 00:00:00; text columns in a SQLite file are converted to datetimes for `datetime`.
enum class kind { number, text, datetime, date };

/// A value for a `:name` bind variable. Every occurrence of `:name` in the statement takes it.
struct bind {
    std::string name;
    kind type;
    value v; ///< null binds SQL NULL
};

/// A database failure: the SQLSTATE (five characters, "HY000" when the backend has none), the
/// backend's native code, its message and the statement that failed.
class db_error : public std::runtime_error {
public:
    db_error(std::string sqlstate, long native_code, const std::string& message,
             std::string statement);
    const std::string& sqlstate() const { return sqlstate_; }
    long native_code() const { return native_code_; }
    const std::string& statement() const { return statement_; }

private:
    std::string sqlstate_;
    long native_code_;
    std::string statement_;
};

/// A result row: one value per selected column, in select order.
using row = std::vector<value>;

/// Streams the rows of one query. Obtained from `session::open`; valid until destroyed or
/// until the session disconnects.
class cursor {
public:
    virtual ~cursor() = default;
    /// Reads the next row into `out`; false when there are no more. Throws db_error.
    virtual bool next(row& out) = 0;
};

class backend;

/// The program's one database session. Its fields are set before `connect`; after every
/// statement `sqlcode` holds 0 (success), 100 (no row) or -1 (error) and `sqlerrtext` the
/// message of the last error.
///
/// `DBMS` chooses the backend: a first word "SQLite" (any case) opens the file `Database`
/// (never creating it); "ODBC", or an Oracle interface name ("O73 ...", "O84 ...", "O90 ...",
/// "ORA ..."), connects through the ODBC driver manager to `ServerName` (a data source name,
/// or a whole connection string when it holds '='), as `LogId`/`LogPassword`, with `DbParm`
/// appended to the connection string. Anything else fails the log-on.
class session {
public:
    session();
    ~session();
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    std::string DBMS, ServerName, Database, LogId, LogPassword, DbParm;

    int sqlcode() const { return sqlcode_; }
    const std::string& sqlerrtext() const { return sqlerrtext_; }

    /// Logs on with the fields above. Sets sqlcode 0 or -1; returns sqlcode.
    int connect();
    /// Nothing happens when not connected.
    void disconnect();
    bool connected() const;

    /// Embedded single-row SELECT: the first row, converted to `kinds` column by column
    /// (sizes must match; empty gives each column's natural type, as for `open`). sqlcode 0
    /// with a row, 100 without, -1 on error (nullopt then too). Never throws for a database
    /// error, which only sets sqlcode.
    std::optional<row> select_one(std::string_view sql, const std::vector<bind>& binds,
                                  const std::vector<kind>& kinds);

    /// Multi-row query with `:name` bind variables; columns converted to `kinds` (as many
    /// kinds as columns, or empty for the natural type of each column). Throws db_error, and
    /// sets sqlcode -1, on failure; sets sqlcode 0 on success.
    std::unique_ptr<cursor> open(std::string_view sql, const std::vector<bind>& binds,
                                 const std::vector<kind>& kinds);

    /// End the transaction. Set sqlcode; never throw for a database error.
    void commit();
    void rollback();

private:
    void record(int code, std::string text);
    std::unique_ptr<backend> backend_;
    int sqlcode_ = 0;
    std::string sqlerrtext_;
};

} // namespace platform::db
