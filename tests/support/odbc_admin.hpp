#pragma once

#include <sql.h>
#include <string>

namespace test_support {

/// An administrator's autocommit ODBC connection that builds and drops test databases,
/// independent of the code under test. Every failure throws std::runtime_error carrying the
/// statement and the driver's diagnostics.
class odbc_admin {
public:
    /// Connects with a whole ODBC connection string.
    explicit odbc_admin(const std::string& connection);
    ~odbc_admin();
    odbc_admin(const odbc_admin&) = delete;
    odbc_admin& operator=(const odbc_admin&) = delete;

    void execute(const std::string& sql);

private:
    void release();
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
};

} // namespace test_support
