#pragma once

// The databases the session tests run on: a SQLite file following the installation's data
// contract and a MariaDB database in the test server, both created here with the same rows.
//
// ITEM:  1 'Aspirin'     2.33333       2012-06-19 00:00:00
//        2 'Morphine'    0.1           2012-06-19 07:03:07
//        3 'it''s :x'    -1234567.891  2012-06-18 23:59:59
//        4 NULL          NULL          NULL
//        5 'Zürich'      12            2012-06-20 00:00:00
// DOSE:  1 '1.5', 2 '2', 3 'lots', 4 '4'   (AMOUNT is text; row 3 is no number)
// NOTE:  empty; written from outside to watch transactions

#include "platform/db/session.hpp"

#include <memory>
#include <string>

namespace db_test {

class test_database {
public:
    virtual ~test_database() = default;
    /// Sets the session's fields so that `connect` reaches this database.
    virtual void configure(platform::db::session& s) const = 0;
    /// Runs a statement on a connection of its own, committed at once.
    virtual void execute_outside(const std::string& sql) = 0;
};

/// A fresh SQLite file in a temporary directory, removed on destruction. Its DUAL view
/// answers SYSDATE with the frozen moment 2012-06-20 07:03:07.
std::unique_ptr<test_database> make_sqlite_database();

/// A fresh database `db_session_<pid>_<n>` in the server reached by the administrator's
/// connection string, dropped on destruction. The session logs on with the administrator's
/// user and password as LogId/LogPassword, not through the connection string.
std::unique_ptr<test_database> make_mariadb_database(const std::string& admin_connection);

/// The administrator's connection string without UID/PWD (they go into `user`/`password`).
struct split_connection {
    std::string base;
    std::string user;
    std::string password;
};
split_connection split_credentials(const std::string& connection);

/// The name given to the last MariaDB database made, for tests that connect differently.
const std::string& last_mariadb_name();

} // namespace db_test
