/*
 * Implements the backend over the ODBC driver manager. odbc_backend owns the environment and
 * connection handles: log_on requests ODBC 3, connects without a prompt, then turns autocommit
 * off. open binds the statement's values positionally, allocates a statement handle and passes it
 * to an odbc_cursor, which binds the parameters, executes and records each result column's SQL
 * type. next then fetches rows and reads each column into the kind the caller asked for, or into
 * one inferred from the column's type. close detaches every cursor before it rolls back,
 * disconnects and frees the handles, so no statement outlives its connection.
 */
#include "platform/db/backend.hpp"
#include "platform/db/conversions.hpp"

#include <cstdint>
#include <sql.h>
#include <sqlext.h>

namespace platform::db {
namespace {

// Seconds a log-on may take before an unreachable server counts as a refusal.
constexpr SQLUINTEGER login_timeout_seconds = 10;

bool succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// ODBC takes integer attribute values in the pointer argument, so the number is passed as a
// pointer rather than as the address of a variable.
SQLPOINTER integer_attribute(std::uintptr_t v) {
    return reinterpret_cast<SQLPOINTER>(v);
}

[[noreturn]] void throw_odbc(SQLSMALLINT handle_type, SQLHANDLE handle,
                             const std::string& statement, const std::string& context = "") {
    // Six bytes hold the five-character SQLSTATE plus its terminator.
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    // Only the first diagnostic record is reported. When there is no handle or no record, the
    // error falls back to HY000 with the caller's context text.
    if (handle != SQL_NULL_HANDLE && succeeded(SQLGetDiagRec(handle_type, handle, 1, state, &native,
                                                             message, sizeof message, &length))) {
        throw db_error(reinterpret_cast<const char*>(state), native,
                       reinterpret_cast<const char*>(message), statement);
    }
    throw db_error("HY000", 0, context.empty() ? "ODBC call failed" : context, statement);
}

bool is_exact_number(SQLSMALLINT type) {
    switch (type) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_TINYINT:
    // SQL_BIT counts as an exact number, so a bit column reads as 0 or 1 unless kinds asks
    // otherwise.
    case SQL_BIT:
        return true;
    default:
        return false;
    }
}

bool is_binary_number(SQLSMALLINT type) {
    return type == SQL_REAL || type == SQL_FLOAT || type == SQL_DOUBLE;
}

bool is_datetime(SQLSMALLINT type) {
    // SQL_DATE and SQL_TIMESTAMP are the older ODBC 2 codes, which some drivers still report.
    return type == SQL_TYPE_DATE || type == SQL_TYPE_TIMESTAMP || type == SQL_DATE ||
           type == SQL_TIMESTAMP || type == SQL_DATETIME;
}

class odbc_cursor final : public registered_cursor {
public:
    odbc_cursor(cursor_registry& registry, SQLHSTMT statement, std::vector<kind> kinds,
                std::string sql)
        : registered_cursor(registry), statement_(statement), kinds_(std::move(kinds)),
          sql_(std::move(sql)) {}
    // release checks for a freed handle, so calling it here after a detach does nothing.
    ~odbc_cursor() override { release(); }

    // Parameter buffers must stay put until the statement has run.
    void execute(const std::string& text, const std::vector<bound_value>& values) {
        // The vector is sized once before any binding. SQLBindParameter keeps the addresses of
        // each parameter's text, timestamp and indicator, and SQLExecDirect reads them, so the
        // vector must not grow after this point.
        parameters_.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            bind_parameter(static_cast<SQLUSMALLINT>(i + 1), values[i], parameters_[i]);
        }
        const SQLRETURN rc =
            SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                          static_cast<SQLINTEGER>(text.size()));
        // SQL_NO_DATA is accepted, because ODBC returns it for a searched UPDATE or DELETE that
        // touches no rows.
        if (!succeeded(rc) && rc != SQL_NO_DATA) {
            throw_odbc(SQL_HANDLE_STMT, statement_, sql_);
        }
        SQLSMALLINT columns = 0;
        if (!succeeded(SQLNumResultCols(statement_, &columns))) {
            throw_odbc(SQL_HANDLE_STMT, statement_, sql_);
        }
        // An empty kinds list means every column's kind is inferred. Otherwise there must be one
        // kind per column, or the call fails with 07002.
        if (!kinds_.empty() && kinds_.size() != static_cast<std::size_t>(columns)) {
            throw db_error("07002", 0,
                           std::to_string(kinds_.size()) + " kinds for " + std::to_string(columns) +
                               " columns",
                           sql_);
        }
        column_types_.resize(static_cast<std::size_t>(columns));
        for (SQLSMALLINT i = 0; i < columns; ++i) {
            SQLSMALLINT type = 0;
            SQLULEN size = 0;
            SQLSMALLINT digits = 0;
            SQLSMALLINT nullable = 0;
            // Only the SQL type is kept. It decides later how each column is read and what kind it
            // gets by default.
            if (!succeeded(SQLDescribeCol(statement_, static_cast<SQLUSMALLINT>(i + 1), nullptr, 0,
                                          nullptr, &type, &size, &digits, &nullable))) {
                throw_odbc(SQL_HANDLE_STMT, statement_, sql_);
            }
            column_types_[static_cast<std::size_t>(i)] = type;
        }
        // A statement with no result columns has nothing to fetch, so next returns false without
        // calling SQLFetch.
        done_ = columns == 0;
    }

    bool next(row& out) override {
        // After the session disconnects, this throws 08003 before the freed handle can be used.
        require_attached(sql_);
        if (done_) {
            return false;
        }
        const SQLRETURN rc = SQLFetch(statement_);
        if (rc == SQL_NO_DATA) {
            done_ = true;
            return false;
        }
        if (!succeeded(rc)) {
            // A failed fetch also ends the cursor, so later calls to next return false instead of
            // fetching again.
            done_ = true;
            throw_odbc(SQL_HANDLE_STMT, statement_, sql_);
        }
        // Columns are read in order, 0 to n-1, as SQLGetData expects. A bad value becomes db_error
        // 22018.
        read_row(
            out, column_types_.size(), [this](std::size_t i) { return column(i); }, sql_);
        return true;
    }

private:
    struct parameter {
        std::string text;
        SQL_TIMESTAMP_STRUCT timestamp{};
        SQLLEN indicator = 0;
    };

    void release() noexcept override {
        if (statement_ != SQL_NULL_HSTMT) {
            SQLFreeHandle(SQL_HANDLE_STMT, statement_);
            statement_ = SQL_NULL_HSTMT;
        }
    }

    void bind_parameter(SQLUSMALLINT position, const bound_value& b, parameter& p) {
        // Defaults describe a null text or number: character data of size 1 with no buffer.
        SQLSMALLINT c_type = SQL_C_CHAR;
        SQLSMALLINT sql_type = SQL_VARCHAR;
        SQLULEN size = 1;
        SQLSMALLINT digits = 0;
        SQLPOINTER buffer = nullptr;
        SQLLEN buffer_length = 0;
        // Datetime and date bind the timestamp struct, whether or not the value is null.
        if (b.type == kind::datetime || b.type == kind::date) {
            c_type = SQL_C_TYPE_TIMESTAMP;
            sql_type = SQL_TYPE_TIMESTAMP;
            size = 19;
            buffer = &p.timestamp;
            buffer_length = sizeof p.timestamp;
        }
        if (b.v.is_null()) {
            p.indicator = SQL_NULL_DATA;
        } else if (b.type == kind::number) {
            // Decimal text keeps every digit; the driver hands it on as an exact number.
            const decimal& number = b.v.as_number();
            p.text = number.to_exact_string();
            sql_type = SQL_DECIMAL;
            digits = static_cast<SQLSMALLINT>(number.scale());
            // The column size covers both the scale plus one and the text length. For example,
            // text "-0.05" with a scale of 2 gives max(3, 5) = 5.
            size = std::max<SQLULEN>(static_cast<SQLULEN>(number.scale()) + 1, p.text.size());
            buffer = p.text.data();
            buffer_length = static_cast<SQLLEN>(p.text.size());
            p.indicator = buffer_length;
        } else if (b.type == kind::text) {
            p.text = b.v.as_text();
            size = std::max<SQLULEN>(1, p.text.size());
            // Text longer than 4000 characters is sent as SQL_LONGVARCHAR, and shorter text as
            // SQL_VARCHAR.
            sql_type = p.text.size() > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
            buffer = p.text.data();
            buffer_length = static_cast<SQLLEN>(p.text.size());
            p.indicator = buffer_length;
        } else {
            const auto moment = b.v.as_datetime();
            // A date value is already at midnight, so hours, minutes and seconds come out as 0.
            // fraction stays 0 from the struct's value-initialisation.
            const auto day = std::chrono::year_month_day(date_of(moment));
            const std::chrono::hh_mm_ss clock(time_of_day(moment));
            p.timestamp.year = static_cast<SQLSMALLINT>(static_cast<int>(day.year()));
            p.timestamp.month = static_cast<SQLUSMALLINT>(static_cast<unsigned>(day.month()));
            p.timestamp.day = static_cast<SQLUSMALLINT>(static_cast<unsigned>(day.day()));
            p.timestamp.hour = static_cast<SQLUSMALLINT>(clock.hours().count());
            p.timestamp.minute = static_cast<SQLUSMALLINT>(clock.minutes().count());
            p.timestamp.second = static_cast<SQLUSMALLINT>(clock.seconds().count());
            p.indicator = 0;
        }
        // A null text or number still gets a non-null buffer address. Its indicator of
        // SQL_NULL_DATA marks it null.
        if (b.v.is_null() && buffer == nullptr) {
            buffer = p.text.data();
        }
        if (!succeeded(SQLBindParameter(statement_, position, SQL_PARAM_INPUT, c_type, sql_type,
                                        size, digits, buffer, buffer_length, &p.indicator))) {
            throw_odbc(SQL_HANDLE_STMT, statement_, sql_);
        }
    }

    // Reads a character column whole, however long: SQLGetData hands it out in pieces.
    std::optional<std::string> get_text(SQLUSMALLINT column) {
        std::string out;
        char buffer[4096];
        for (;;) {
            SQLLEN indicator = 0;
            // Each call fills the buffer and terminates it with a NUL, so a piece that does not
            // fit yields sizeof buffer - 1 characters.
            const SQLRETURN rc =
                SQLGetData(statement_, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            // SQL_NO_DATA on a later call means every piece has been read, so the accumulated text
            // is returned.
            if (rc == SQL_NO_DATA) {
                return out;
            }
            if (!succeeded(rc)) {
                throw_odbc(SQL_HANDLE_STMT, statement_, sql_);
            }
            if (indicator == SQL_NULL_DATA) {
                return std::nullopt;
            }
            // SQL_NO_TOTAL means the remaining length is unknown. An indicator of 4096 or more
            // means this piece was truncated.
            const bool more =
                indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer);
            out.append(buffer, more ? sizeof buffer - 1 : static_cast<std::size_t>(indicator));
            // SQL_SUCCESS marks the final piece, and so does a piece that fit the buffer.
            // Otherwise the loop asks for the next piece.
            if (rc == SQL_SUCCESS || !more) {
                return out;
            }
        }
    }

    std::optional<double> get_double(SQLUSMALLINT column) {
        double v = 0;
        SQLLEN indicator = 0;
        // The buffer length is ignored for a fixed-size C type such as SQL_C_DOUBLE, so 0 is
        // passed.
        if (!succeeded(SQLGetData(statement_, column, SQL_C_DOUBLE, &v, 0, &indicator))) {
            throw_odbc(SQL_HANDLE_STMT, statement_, sql_);
        }
        if (indicator == SQL_NULL_DATA) {
            return std::nullopt;
        }
        return v;
    }

    std::optional<datetime> get_timestamp(SQLUSMALLINT column) {
        SQL_TIMESTAMP_STRUCT t{};
        SQLLEN indicator = 0;
        if (!succeeded(
                SQLGetData(statement_, column, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &indicator))) {
            throw_odbc(SQL_HANDLE_STMT, statement_, sql_);
        }
        if (indicator == SQL_NULL_DATA) {
            return std::nullopt;
        }
        // Fractions of a second are dropped: moments have second resolution.
        auto moment = make_datetime(t.year, t.month, t.day, t.hour, t.minute, t.second);
        // An impossible date from the driver becomes a conversion_error, which read_row reports as
        // 22018.
        if (!moment) {
            throw conversion_error("not a valid datetime: " + std::to_string(t.year) + "-" +
                                   std::to_string(t.month) + "-" + std::to_string(t.day));
        }
        return moment;
    }

    std::optional<decimal> get_number(SQLUSMALLINT column, SQLSMALLINT type) {
        // Floating columns arrive as a double and are converted with decimal::from_double. Exact
        // columns are read as text and parsed, so no digit is lost through binary floating point.
        if (is_binary_number(type)) {
            const auto v = get_double(column);
            return v ? std::optional(decimal::from_double(*v)) : std::nullopt;
        }
        const auto text = get_text(column);
        return text ? std::optional(number_from_text(*text)) : std::nullopt;
    }

    value column(std::size_t index) {
        const auto column = static_cast<SQLUSMALLINT>(index + 1);
        const SQLSMALLINT type = column_types_[index];
        const bool numeric = is_exact_number(type) || is_binary_number(type);
        // With no kinds given, numeric columns become number and datetime columns become datetime,
        // never date. Everything else becomes text.
        const kind wanted = !kinds_.empty()     ? kinds_[index]
                            : numeric           ? kind::number
                            : is_datetime(type) ? kind::datetime
                                                : kind::text;
        switch (wanted) {
        case kind::number:
            return get_number(column, type);
        case kind::text:
            if (numeric) {
                // Numbers as text look alike on every backend: no padding zeros of the
                // column's scale.
                const auto number = get_number(column, type);
                return number ? value(text_from_number(*number)) : value();
            }
            return get_text(column);
        case kind::datetime:
        case kind::date:
            if (is_datetime(type)) {
                const auto moment = get_timestamp(column);
                return moment ? value(datetime_as(*moment, wanted)) : value();
            }
            // A numeric column cannot be read as a datetime. Any other type is read as text and
            // parsed.
            if (numeric) {
                throw conversion_error("a number where a datetime is read");
            }
            const auto text = get_text(column);
            return text ? value(datetime_from_text(*text, wanted)) : value();
        }
        // Reached only for a kind outside the enumerators handled above, and yields null.
        return {};
    }

    // Null once released, by the destructor or by detach.
    SQLHSTMT statement_;
    std::vector<kind> kinds_;
    std::string sql_;
    std::vector<parameter> parameters_;
    std::vector<SQLSMALLINT> column_types_;
    bool done_ = false;
};

class odbc_backend final : public backend {
public:
    odbc_backend() = default;
    // close guards every handle, so it is a no-op after an earlier close or a log-on that failed
    // partway.
    ~odbc_backend() override { close(); }
    odbc_backend(const odbc_backend&) = delete;
    odbc_backend& operator=(const odbc_backend&) = delete;

    void log_on(const std::string& connection_string) {
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_))) {
            throw db_error("HY001", 0, "cannot allocate an ODBC environment", "");
        }
        if (!succeeded(SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION,
                                     integer_attribute(SQL_OV_ODBC3), 0))) {
            throw_odbc(SQL_HANDLE_ENV, environment_, "");
        }
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_))) {
            throw_odbc(SQL_HANDLE_ENV, environment_, "");
        }
        // The timeout is set before connecting so it applies to this log-on. A driver that refuses
        // the attribute is not treated as a failure.
        SQLSetConnectAttr(connection_, SQL_ATTR_LOGIN_TIMEOUT,
                          integer_attribute(login_timeout_seconds), 0);
        SQLCHAR out[1024];
        SQLSMALLINT out_length = 0;
        const SQLRETURN rc = SQLDriverConnect(
            connection_, nullptr,
            reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection_string.c_str())), SQL_NTS, out,
            sizeof out, &out_length, SQL_DRIVER_NOPROMPT);
        if (!succeeded(rc)) {
            throw_odbc(SQL_HANDLE_DBC, connection_, "", "log-on refused");
        }
        // This is set before autocommit is changed, so that if the change fails, the destructor
        // still disconnects.
        logged_on_ = true;
        // With autocommit off, the first statement opens a transaction that lasts until commit or
        // rollback.
        if (!succeeded(SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                                         integer_attribute(SQL_AUTOCOMMIT_OFF), 0))) {
            throw_odbc(SQL_HANDLE_DBC, connection_, "");
        }
    }

    std::unique_ptr<cursor> open(const std::string& sql, const std::vector<bind>& binds,
                                 const std::vector<kind>& kinds) override {
        // Binds are resolved before a statement handle is allocated, so a bad bind leaves no
        // handle to free.
        auto [positional, values] = bind_positionally(sql, binds);
        SQLHSTMT statement = SQL_NULL_HSTMT;
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement))) {
            throw_odbc(SQL_HANDLE_DBC, connection_, sql);
        }
        auto cursor = std::make_unique<odbc_cursor>(registry_, statement, kinds, sql);
        // If execution throws, the unique_ptr destroys the cursor, which frees the statement
        // handle and removes the cursor from the registry.
        cursor->execute(positional.text, values);
        return cursor;
    }

    void commit() override { end(SQL_COMMIT); }
    void rollback() override { end(SQL_ROLLBACK); }

    void close() noexcept override {
        // Cursors are detached first, so their statements are freed while the connection still
        // exists.
        registry_.detach_all();
        if (logged_on_) {
            // Without autocommit a driver may refuse to log off while a transaction is open.
            SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
            SQLDisconnect(connection_);
            logged_on_ = false;
        }
        if (connection_ != SQL_NULL_HDBC) {
            SQLFreeHandle(SQL_HANDLE_DBC, connection_);
            connection_ = SQL_NULL_HDBC;
        }
        if (environment_ != SQL_NULL_HENV) {
            SQLFreeHandle(SQL_HANDLE_ENV, environment_);
            environment_ = SQL_NULL_HENV;
        }
    }

private:
    void end(SQLSMALLINT completion) {
        if (!succeeded(SQLEndTran(SQL_HANDLE_DBC, connection_, completion))) {
            // The db_error carries "COMMIT" or "ROLLBACK" as its statement text.
            throw_odbc(SQL_HANDLE_DBC, connection_,
                       completion == SQL_COMMIT ? "COMMIT" : "ROLLBACK");
        }
    }

    SQLHENV environment_ = SQL_NULL_HENV;
    SQLHDBC connection_ = SQL_NULL_HDBC;
    bool logged_on_ = false;
    // Declared after the handles, so it is destroyed before them. By the time its destructor runs,
    // close has already emptied it.
    cursor_registry registry_;
};

} // namespace

std::unique_ptr<backend> connect_odbc(const std::string& connection_string) {
    auto connection = std::make_unique<odbc_backend>();
    // If log-on throws, the unique_ptr destroys the backend, and its destructor's close frees
    // whatever handles were already allocated.
    connection->log_on(connection_string);
    return connection;
}

} // namespace platform::db
