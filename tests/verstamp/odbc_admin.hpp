#pragma once

#include <sql.h>
#include <string>
#include <vector>

namespace verstamp_test {

/// An administrator's ODBC connection used to build and inspect test databases.
/// Every failure throws std::runtime_error carrying the statement and the driver's diagnostics.
class OdbcAdmin {
public:
    /// Connects with a full ODBC connection string (DRIVER=...;SERVER=...;UID=...;PWD=...).
    explicit OdbcAdmin(const std::string& connection_string);
    ~OdbcAdmin();
    OdbcAdmin(const OdbcAdmin&) = delete;
    OdbcAdmin& operator=(const OdbcAdmin&) = delete;

    void execute(const std::string& sql);

    /// Every row of a select, its columns as text joined by '|', a null written as "null".
    std::vector<std::string> rows(const std::string& sql);

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
};

/// The value of `key` (matched without regard to case) in an ODBC connection string, or "".
std::string connection_attribute(const std::string& connection_string, const std::string& key);

} // namespace verstamp_test
