#pragma once

// Installations for the discrepancy list and detail queries: the project's schema with a
// small set of rows, on a SQLite file or in a fresh MariaDB database.
//
// Report window used by the tests: 2012-06-19 08:00:00 to 2012-06-19 17:00:00.
// Listed discrepancies: 101 (at the window's start, resolved, full detail), 102 (at its end,
// unresolved, no visit, supply without class, schedule 38, resolved by a status-38 event),
// 117 (inside, unresolved, visit without patient or location, supply whose class is missing,
// no schedule). Every other discrepant event misses one condition or one required row.

#include "platform/db/session.hpp"

#include <memory>
#include <string>

namespace discrepancy_test {

class installation {
public:
    virtual ~installation() = default;
    /// Sets the session's fields so that `connect` reaches this installation.
    virtual void configure(platform::db::session& s) const = 0;
    /// Runs one statement on a connection of its own, committed at once.
    virtual void execute(const std::string& sql) = 0;
};

/// A SQLite file in a temporary folder, made from schema/sqlite.sql, holding the rows above.
std::unique_ptr<installation> make_sqlite_installation();

/// A fresh database in the MariaDB test server reached by the administrator's connection
/// string, made from schema/mariadb.sql, holding the rows above; dropped on destruction.
std::unique_ptr<installation> make_mariadb_installation(const std::string& admin_connection);

} // namespace discrepancy_test
