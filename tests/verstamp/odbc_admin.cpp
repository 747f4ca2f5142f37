/*
 * Wraps an administrator's ODBC connection for test setup. OdbcAdmin owns an environment and a
 * connection, and each execute or rows call runs through a short-lived Statement whose destructor
 * frees the handle even while check is throwing. check turns every result except success, success
 * with info and SQL_NO_DATA into std::runtime_error holding all diagnostic records.
 */
#include "tests/verstamp/odbc_admin.hpp"

#include <algorithm>
#include <cctype>
#include <sqlext.h>
#include <stdexcept>

namespace verstamp_test {
namespace {

// Walks the records upward from 1 until SQLGetDiagRec stops succeeding, appending " [SQLSTATE]
// message" for each one. With no records the result is empty.
std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::string text;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRec(type, handle, record, state, &native, message, sizeof message, &length);
        if (!SQL_SUCCEEDED(rc)) {
            return text;
        }
        text += std::string(" [") + reinterpret_cast<const char*>(state) + "] " +
                reinterpret_cast<const char*>(message);
    }
}

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const std::string& what) {
    // SQL_NO_DATA passes, so a statement that affects no rows is not an error.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        throw std::runtime_error(what + ":" + diagnostics(type, handle));
    }
}

/// Frees a statement handle however the statement ends.
class Statement {
public:
    explicit Statement(SQLHDBC dbc) {
        check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_), SQL_HANDLE_DBC, dbc,
              "allocating a statement");
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void execute(const std::string& sql) {
        check(SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                            static_cast<SQLINTEGER>(sql.size())),
              SQL_HANDLE_STMT, stmt_, sql);
    }
    SQLHSTMT handle() const { return stmt_; }

private:
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

} // namespace

OdbcAdmin::OdbcAdmin(const std::string& connection_string) {
    check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_HANDLE_ENV, env_,
          "allocating the environment");
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    check(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_,
          "allocating the connection");
    const SQLRETURN rc = SQLDriverConnect(
        dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection_string.c_str())),
        static_cast<SQLSMALLINT>(connection_string.size()), nullptr, 0, nullptr,
        SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        const std::string why = diagnostics(SQL_HANDLE_DBC, dbc_);
        // The destructor does not run once the constructor throws, so both handles are freed here.
        // No disconnect is needed because the connect failed.
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        throw std::runtime_error("connecting as administrator:" + why);
    }
}

OdbcAdmin::~OdbcAdmin() {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

void OdbcAdmin::execute(const std::string& sql) {
    // The temporary lives until the end of the full expression, so its handle is freed right after
    // execution, or during unwinding if check throws.
    Statement(dbc_).execute(sql);
}

std::vector<std::string> OdbcAdmin::rows(const std::string& sql) {
    Statement statement(dbc_);
    statement.execute(sql);
    SQLSMALLINT columns = 0;
    check(SQLNumResultCols(statement.handle(), &columns), SQL_HANDLE_STMT, statement.handle(), sql);
    std::vector<std::string> result;
    for (;;) {
        const SQLRETURN rc = SQLFetch(statement.handle());
        if (rc == SQL_NO_DATA) {
            return result;
        }
        check(rc, SQL_HANDLE_STMT, statement.handle(), sql);
        std::string row;
        for (SQLUSMALLINT column = 1; column <= columns; ++column) {
            // Each value is fetched as text into 1024 bytes, so up to 1023 characters arrive
            // whole.
            char value[1024] = {};
            SQLLEN indicator = 0;
            check(
                SQLGetData(statement.handle(), column, SQL_C_CHAR, value, sizeof value, &indicator),
                SQL_HANDLE_STMT, statement.handle(), sql);
            row += column == 1 ? "" : "|";
            // Example: a row holding 7, NULL and ab becomes "7|null|ab".
            row += indicator == SQL_NULL_DATA ? std::string("null") : std::string(value);
        }
        result.push_back(row);
    }
}

// Splits on ';' and compares the text before each part's first '=' with key, both lowercased,
// returning the rest of the first match unchanged. Example: "DRIVER=x;SERVER=db;PORT=3307" with
// "server" yields "db".
std::string connection_attribute(const std::string& connection_string, const std::string& key) {
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    std::size_t start = 0;
    // The condition start <= size lets a trailing empty part be examined. After the last part,
    // start becomes size + 1 and the loop ends.
    while (start <= connection_string.size()) {
        std::size_t end = connection_string.find(';', start);
        if (end == std::string::npos) {
            end = connection_string.size();
        }
        const std::string part = connection_string.substr(start, end - start);
        const std::size_t equals = part.find('=');
        if (equals != std::string::npos && lower(part.substr(0, equals)) == lower(key)) {
            return part.substr(equals + 1);
        }
        start = end + 1;
    }
    return "";
}

} // namespace verstamp_test
