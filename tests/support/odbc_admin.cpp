/*
 * Holds one ODBC environment and one connection opened from a whole connection string, and runs
 * statements on it one at a time. Any failed connect or statement becomes a std::runtime_error
 * carrying the first diagnostic record. The failing constructor and the destructor share
 * release(), which sets each handle back to null after freeing it, so a second call frees nothing.
 */
#include "tests/support/odbc_admin.hpp"

#include <sqlext.h>
#include <stdexcept>

namespace test_support {
namespace {

// Reads only record 1 and returns its five-character SQLSTATE, a space, then the message text. The
// zero-filled buffers yield just the space when no record exists.
std::string diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
}

} // namespace

odbc_admin::odbc_admin(const std::string& connection) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    // The ODBC version must be set on the environment before a connection handle can be allocated
    // from it.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::string text = connection;
    const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                          SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        const std::string message = diagnostic(SQL_HANDLE_DBC, dbc_);
        release();
        throw std::runtime_error("administrator log-on failed: " + message);
    }
}

odbc_admin::~odbc_admin() {
    release();
}

void odbc_admin::execute(const std::string& sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
    std::string text = sql;
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    // SQL_NO_DATA counts as success, so a statement touching no rows does not throw. The
    // diagnostic is read before the handle is freed because it is stored on that handle.
    const std::string message =
        SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA ? "" : diagnostic(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (!message.empty()) {
        throw std::runtime_error(sql + ": " + message);
    }
}

void odbc_admin::release() {
    if (dbc_ != SQL_NULL_HDBC) {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        dbc_ = SQL_NULL_HDBC;
    }
    if (env_ != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        env_ = SQL_NULL_HENV;
    }
}

} // namespace test_support
