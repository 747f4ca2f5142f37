/*
 * Builds a throwaway database for the discrepancy tests that holds the project's schema and the
 * fixed rows listed below. It does this either as a SQLite file in a temporary folder or as a
 * newly created MariaDB database. Both kinds read the schema text from the source tree's schema
 * folder, then run each statement of the rows table in its listed order. Each instance is named
 * from the process id and a per-process counter, so parallel test processes and repeated fixtures
 * never share a file or database. Destruction removes what construction made, and the two factory
 * functions return the instances only through the installation interface.
 */
#include "tests/reportdefs/discrepancy_installation.hpp"

#include "tests/support/odbc_admin.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace discrepancy_test {
namespace {

// EVENT columns: key, date, status, user, supply, supply position, visit, quantity, user count
// remaining, system count remaining, user dispense count, system dispense count, post date,
// discrepancy flag.
const char* const rows[] = {
    "INSERT INTO STATUS (STATUSKEY, STATUSDESCRIPTION) VALUES (13, 'Dispense')",
    "INSERT INTO STATUS (STATUSKEY, STATUSDESCRIPTION) VALUES (19, 'Patient Credit')",
    "INSERT INTO STATUS (STATUSKEY, STATUSDESCRIPTION) VALUES (38, 'Department Charge')",
    "INSERT INTO USERS (USERKEY, USERID, USERFIRSTNAME, USERLASTNAME) "
    "VALUES (1, 'asmith', ' ANN', 'SMITH  ')",
    "INSERT INTO USERS (USERKEY, USERID, USERFIRSTNAME, USERLASTNAME) "
    "VALUES (2, 'bob', 'BOB', NULL)",
    "INSERT INTO DT (DTKEY, NODENAME, DTDESCRIPTION) VALUES (1, 'DT-EAST', 'East')",
    // Controller 2 names a terminal that does not exist; controller 3 does not exist.
    "INSERT INTO CTRLR (CONTROLLERKEY, CONTROLLERTYPEKEY, DTKEY, CABINETKEY) VALUES (1, 1, 1, 1)",
    "INSERT INTO CTRLR (CONTROLLERKEY, CONTROLLERTYPEKEY, DTKEY, CABINETKEY) VALUES (2, 1, 99, 1)",
    "INSERT INTO CUSTOMERDEFINEDCLASS (CUSTOMERDEFINEDCLASSKEY, DESCRIPTION) "
    "VALUES (1, 'Narcotics')",
    "INSERT INTO SUPPLY (SUPPLYKEY, SUPPLYGENERICNAME, SUPPLYTRADENAME, SUPPLYSIZE, "
    "SUPPLYSIZEUNITS, SUPPLYSTRENGTH, DEACLASS, CUSTOMERDEFINEDCLASSKEY) "
    "VALUES (1, 'Morphine', 'MS Contin', ' 2.5 ', 'mg', '10 mg', 2, 1)",
    "INSERT INTO SUPPLY (SUPPLYKEY, SUPPLYGENERICNAME, SUPPLYTRADENAME, SUPPLYSIZE, "
    "SUPPLYSIZEUNITS, SUPPLYSTRENGTH, DEACLASS, CUSTOMERDEFINEDCLASSKEY) "
    "VALUES (2, 'Aspirin', 'Bayer', NULL, 'tab', NULL, 38, NULL)",
    "INSERT INTO SUPPLY (SUPPLYKEY, SUPPLYGENERICNAME, SUPPLYTRADENAME, SUPPLYSIZE, "
    "SUPPLYSIZEUNITS, SUPPLYSTRENGTH, DEACLASS, CUSTOMERDEFINEDCLASSKEY) "
    "VALUES (3, 'Saline', 'NS', 'vial', NULL, NULL, NULL, 77)",
    "INSERT INTO SUPPLYPO (SUPPLYPOSITIONKEY, CONTROLLERKEY, CABINETKEY, LOGICALPOSITION, "
    "PHYSICALPOSITION, SPDESCRIPTION, SPQUANTITY, SUPPLYKEY) "
    "VALUES (1, 1, 1, 3, 4, 'Drawer 1 Pocket 3', 12.5, 1)",
    "INSERT INTO SUPPLYPO (SUPPLYPOSITIONKEY, CONTROLLERKEY, CABINETKEY, LOGICALPOSITION, "
    "PHYSICALPOSITION, SPDESCRIPTION, SPQUANTITY, SUPPLYKEY) "
    "VALUES (2, 2, 1, 1, 1, 'Orphan terminal', 1, 1)",
    "INSERT INTO SUPPLYPO (SUPPLYPOSITIONKEY, CONTROLLERKEY, CABINETKEY, LOGICALPOSITION, "
    "PHYSICALPOSITION, SPDESCRIPTION, SPQUANTITY, SUPPLYKEY) "
    "VALUES (3, 3, 1, 1, 1, 'Orphan controller', 1, 1)",
    "INSERT INTO LOCATION (LOCATIONKEY, LOCATIONNUMBER) VALUES (1, ' 4 West ')",
    "INSERT INTO PATIENT (PATIENTKEY, PATIENTFIRSTNAME, PATIENTLASTNAME, PATIENTIDNUMBER) "
    "VALUES (1, 'JANE', 'DOE ', '123')",
    // Visit 2 names a patient and a location that do not exist.
    "INSERT INTO VISIT (VISITKEY, PATIENTKEY, LOCATIONKEY, BEDNUMBER) VALUES (1, 1, 1, 'B2')",
    "INSERT INTO VISIT (VISITKEY, PATIENTKEY, LOCATIONKEY, BEDNUMBER) VALUES (2, 99, 99, 'B7')",

    // Resolving events: never discrepant themselves.
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (901, '2012-06-19 18:00:00', 19, 1, 1, 1, NULL)",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (903, '2012-06-19 18:00:00', 38, 1, 2, 1, 'N')",

    // Listed.
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, VISITKEY, QUANTITY, USERCOUNTREMAINING, SYSTEMCOUNTREMAINING, "
    "USERDISPENSECOUNT, SYSTEMDISPENSECOUNT, EVENTPOSTDATE, DISCREPANCYFLAG) VALUES (101, "
    "'2012-06-19 08:00:00', 13, 1, 1, 1, 1, -2.5, -1.5, 3, 1.23456, 2, '2012-06-19 08:05:09', "
    "'Y')",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, VISITKEY, QUANTITY, DISCREPANCYFLAG) "
    "VALUES (102, '2012-06-19 17:00:00', 13, 2, 2, 1, NULL, 3, 'Y')",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, VISITKEY, QUANTITY, DISCREPANCYFLAG) "
    "VALUES (117, '2012-06-19 12:30:00', 13, 1, 3, 1, 2, 1, 'Y')",
    // Outside the window by one second on either side; inside but not flagged 'Y'.
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (103, '2012-06-19 07:59:59', 13, 1, 1, 1, 'Y')",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (104, '2012-06-19 17:00:01', 13, 1, 1, 1, 'Y')",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (105, '2012-06-19 12:00:00', 13, 1, 1, 1, 'N')",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (106, '2012-06-19 12:00:00', 13, 1, 1, 1, NULL)",
    // Flagged inside the window, but one required row is missing.
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (108, '2012-06-19 12:00:00', 13, 1, 1, 1, 'Y')",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (109, '2012-06-19 12:00:00', 13, 1, 1, 1, 'Y')",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (110, '2012-06-19 12:00:00', 13, 1, 1, 1, 'Y')",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (111, '2012-06-19 12:00:00', 13, 1, 1, 55, 'Y')",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (112, '2012-06-19 12:00:00', 13, 1, 1, 3, 'Y')",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (113, '2012-06-19 12:00:00', 13, 1, 1, 2, 'Y')",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (114, '2012-06-19 12:00:00', 13, 99, 1, 1, 'Y')",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (115, '2012-06-19 12:00:00', 77, 1, 1, 1, 'Y')",
    "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
    "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (116, '2012-06-19 12:00:00', 13, 1, 99, 1, 'Y')",

    // DSCRPLOG columns: key, discrepant event, resolving event, flag, text, resolving user.
    "INSERT INTO DSCRPLOG VALUES (1, 101, 901, 'Y', 'Counted again', 2)",
    "INSERT INTO DSCRPLOG VALUES (2, 102, 903, NULL, NULL, NULL)",
    "INSERT INTO DSCRPLOG VALUES (17, 117, 901, NULL, NULL, NULL)",
    "INSERT INTO DSCRPLOG VALUES (3, 103, 901, NULL, NULL, NULL)",
    "INSERT INTO DSCRPLOG VALUES (4, 104, 901, NULL, NULL, NULL)",
    "INSERT INTO DSCRPLOG VALUES (5, 105, 901, NULL, NULL, NULL)",
    "INSERT INTO DSCRPLOG VALUES (6, 106, 901, NULL, NULL, NULL)",
    "INSERT INTO DSCRPLOG VALUES (8, 108, NULL, NULL, NULL, NULL)",
    "INSERT INTO DSCRPLOG VALUES (9, 109, 999, NULL, NULL, NULL)",
    "INSERT INTO DSCRPLOG VALUES (11, 111, 901, NULL, NULL, NULL)",
    "INSERT INTO DSCRPLOG VALUES (12, 112, 901, NULL, NULL, NULL)",
    "INSERT INTO DSCRPLOG VALUES (13, 113, 901, NULL, NULL, NULL)",
    "INSERT INTO DSCRPLOG VALUES (14, 114, 901, NULL, NULL, NULL)",
    "INSERT INTO DSCRPLOG VALUES (15, 115, 901, NULL, NULL, NULL)",
    "INSERT INTO DSCRPLOG VALUES (16, 116, 901, NULL, NULL, NULL)",
};

// Reads the whole file under CNTVAR_SOURCE_DIR/schema into one string. It throws a runtime_error
// naming the file when the file cannot be opened; an empty file gives an empty string.
std::string read_schema(const char* file) {
    std::ifstream in(std::filesystem::path(CNTVAR_SOURCE_DIR) / "schema" / file);
    if (!in) {
        throw std::runtime_error(std::string("cannot read schema/") + file);
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Combines the process id with a counter shared by all threads of the process. For example, pid
// 4242 gives "4242_0", then "4242_1". Post-increment returns the old value, and the atomic keeps
// two threads from getting the same number.
std::string unique_suffix() {
    static std::atomic<int> counter{0};
    return std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

class sqlite_installation final : public installation {
public:
    sqlite_installation() {
        // Any folder already left under the same name is removed first, so the new file never
        // opens an old database.
        dir_ = std::filesystem::temp_directory_path() / ("rdefs_discrepancy_" + unique_suffix());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "installation.db").string();
        // sqlite3_open creates the file when it is missing. This handle, db_, is the
        // installation's own connection and is separate from the session that the tests connect
        // later.
        if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) {
            throw std::runtime_error("cannot create " + path_);
        }
        // One transaction without syncing: the file is thrown away after the test.
        execute("PRAGMA synchronous=OFF");
        execute("BEGIN");
        // The schema script goes to sqlite3_exec whole, and sqlite3_exec runs the
        // semicolon-separated statements one after another. The MariaDB path has to split the
        // script with statements() instead.
        execute(read_schema("sqlite.sql"));
        for (const char* sql : rows) {
            execute(sql);
        }
        execute("COMMIT");
    }
    // The handle is closed before the folder is removed. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    ~sqlite_installation() override {
        sqlite3_close(db_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // The session opens the same file by path through its own connection.
    void configure(platform::db::session& s) const override {
        s.DBMS = "SQLite";
        s.Database = path_;
    }

    // Outside the constructor's BEGIN/COMMIT, each call is committed on its own by SQLite's
    // autocommit. SQLite allocates the error text, so it is copied before sqlite3_free and
    // replaced by "?" when none was given. The exception carries the failing SQL and that text.
    void execute(const std::string& sql) override {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message != nullptr ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(sql + ": " + text);
        }
    }

private:
    // The temporary folder this installation owns; the destructor deletes it with everything
    // inside.
    std::filesystem::path dir_;
    // The database file inside dir_, handed to the session by configure.
    std::string path_;
    sqlite3* db_ = nullptr;
};

using odbc_connection = test_support::odbc_admin;

// The schema file as single statements: comment lines dropped, split at the semicolons that
// end a line.
std::vector<std::string> statements(const std::string& script) {
    // Lines are collected into current until a line whose last non-blank character is a semicolon.
    // Example: "CREATE TABLE T (", "  A INT", ");" gives "CREATE TABLE T (\n  A INT\n)". A
    // semicolon in the middle of a line does not split, and text after the last line-ending
    // semicolon is not returned.
    std::vector<std::string> out;
    std::istringstream lines(script);
    std::string line, current;
    while (std::getline(lines, line)) {
        // Only whole-line "--" comments and blank lines are dropped. A "--" after code on the same
        // line stays in the statement.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line.compare(first, 2, "--") == 0) {
            continue;
        }
        const auto last = line.find_last_not_of(" \t\r");
        // last is valid here because the line holds at least one non-blank character. The
        // semicolon and any blanks after it are left out of the statement.
        if (line[last] == ';') {
            current += line.substr(0, last);
            out.push_back(current);
            current.clear();
        } else {
            current += line + "\n";
        }
    }
    return out;
}

class mariadb_installation final : public installation {
public:
    // The server connection in the inner block drops any database of the same name and creates it
    // again. It is closed at the end of the block, before the connection to the new database
    // opens. The name is built only from a fixed prefix, digits and an underscore, so it needs no
    // quoting.
    explicit mariadb_installation(const std::string& admin)
        : admin_connection_(admin), name_("rdefs_discrepancy_" + unique_suffix()) {
        {
            odbc_connection server(admin);
            server.execute("DROP DATABASE IF EXISTS " + name_);
            server.execute("CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4");
        }
        // Each execute runs a single statement, so the schema is split first.
        database_ = std::make_unique<odbc_connection>(connection());
        for (const auto& sql : statements(read_schema("mariadb.sql"))) {
            execute(sql);
        }
        // These are the same rows, in the same order, as the SQLite installation.
        for (const char* sql : rows) {
            execute(sql);
        }
    }
    // The connection to the test database is closed first, then a fresh server connection drops
    // the database. A failure is swallowed because a destructor must not throw.
    ~mariadb_installation() override {
        database_.reset();
        try {
            odbc_connection(admin_connection_).execute("DROP DATABASE IF EXISTS " + name_);
        } catch (const std::exception&) {
            // A database left behind only costs space on the private test server.
        }
    }

    // The session reaches the database through ODBC with the same connection string the
    // installation uses.
    void configure(platform::db::session& s) const override {
        s.DBMS = "ODBC";
        s.ServerName = connection();
    }

    // Each statement runs on database_, with no transaction wrapped around the constructor's
    // statements.
    void execute(const std::string& sql) override { database_->execute(sql); }

private:
    // For example, admin "DSN=x" gives "DSN=x;DATABASE=rdefs_discrepancy_4242_1".
    std::string connection() const { return admin_connection_ + ";DATABASE=" + name_; }

    std::string admin_connection_;
    std::string name_;
    // This connection is created in the constructor after the database exists, and it is reset
    // first in the destructor.
    std::unique_ptr<odbc_connection> database_;
};

} // namespace

// Building the installation fully creates and fills the database. Any failure comes out as the
// constructor's runtime_error.
std::unique_ptr<installation> make_sqlite_installation() {
    return std::make_unique<sqlite_installation>();
}

std::unique_ptr<installation> make_mariadb_installation(const std::string& admin_connection) {
    return std::make_unique<mariadb_installation>(admin_connection);
}

} // namespace discrepancy_test
