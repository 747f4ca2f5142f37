/*
 * Creates the per-test databases the session tests connect to, behind the test_database interface:
 * configure fills a session's connection fields and execute_outside writes through a separate
 * connection. The SQLite variant builds a WAL-mode file in its own temporary directory. The
 * MariaDB variant creates a uniquely named database through an administrator ODBC connection. Both
 * load the same ITEM, DOSE, NOTE and DUAL fixture. split_credentials separates the user and
 * password from an ODBC connection string so the session can receive them as its own fields.
 */
#include "test_databases.hpp"

#include "tests/support/odbc_admin.hpp"

#include <atomic>
#include <cctype>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace db_test {
namespace {

// Shared fixture: ITEM rows cover fractions, a negative, a quote with a colon, an all-NULL row and
// a multibyte name, and DOSE holds one amount that is not a number.
const char* const rows[] = {
    "INSERT INTO ITEM VALUES (1, 'Aspirin', 2.33333, '2012-06-19 00:00:00')",
    "INSERT INTO ITEM VALUES (2, 'Morphine', 0.1, '2012-06-19 07:03:07')",
    "INSERT INTO ITEM VALUES (3, 'it''s :x', -1234567.891, '2012-06-18 23:59:59')",
    "INSERT INTO ITEM VALUES (4, NULL, NULL, NULL)",
    "INSERT INTO ITEM VALUES (5, 'Z\xC3\xBCrich', 12, '2012-06-20 00:00:00')",
    "INSERT INTO DOSE VALUES (1, '1.5')",
    "INSERT INTO DOSE VALUES (2, '2')",
    "INSERT INTO DOSE VALUES (3, 'lots')",
    "INSERT INTO DOSE VALUES (4, '4')",
};

class sqlite_database final : public test_database {
public:
    sqlite_database() {
        // The process id and a counter give each instance its own directory, so parallel processes
        // and repeated tests do not share a file.
        dir_ = std::filesystem::temp_directory_path() /
               ("db_session_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        // Clears anything left in that directory by an earlier run before creating the database.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "installation.db").string();
        if (sqlite3_open_v2(path_.c_str(), &outside_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot create " + path_);
        }
        // Waits up to 5000 ms on a lock instead of failing at once when the session holds the
        // file.
        sqlite3_busy_timeout(outside_, 5000);
        // WAL lets an outside writer commit while the session holds a read transaction, so
        // the tests can see that the session reads one snapshot until it commits.
        for (const char* sql :
             {"PRAGMA journal_mode=WAL",
              "CREATE TABLE ITEM (ITEMKEY INTEGER PRIMARY KEY, NAME TEXT, QTY NUMERIC, "
              "EVENTDATE TEXT)",
              "CREATE TABLE DOSE (DOSEKEY INTEGER PRIMARY KEY, AMOUNT TEXT)",
              "CREATE TABLE NOTE (NOTEKEY INTEGER PRIMARY KEY)",
              "CREATE VIEW DUAL (SYSDATE) AS SELECT '2012-06-20 07:03:07'"}) {
            execute_outside(sql);
        }
        for (const char* sql : rows) {
            execute_outside(sql);
        }
    }
    // close_v2 defers the close until any statements left on this connection are finalized; the
    // directory removal ignores errors.
    ~sqlite_database() override {
        sqlite3_close_v2(outside_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The session receives only the file path; it opens its own connection, separate from
    // outside_.
    void configure(platform::db::session& s) const override {
        s.DBMS = "SQLite";
        s.Database = path_;
    }

    void execute_outside(const std::string& sql) override {
        char* message = nullptr;
        if (sqlite3_exec(outside_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // sqlite3_exec may leave message null, hence the placeholder.
            const std::string text = message != nullptr ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(sql + ": " + text);
        }
    }

private:
    // Shared by every instance in the process and atomic, so each directory name is distinct.
    static inline std::atomic<int> counter_{0};
    std::filesystem::path dir_;
    std::string path_;
    // The connection used for setup and execute_outside, separate from the session's own.
    sqlite3* outside_ = nullptr;
};

// Converts through unsigned char because std::toupper is undefined for negative char values.
std::string upper(std::string text) {
    for (auto& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

using odbc_connection = test_support::odbc_admin;

// Holds the name of the most recently created MariaDB database, returned by last_mariadb_name.
std::string mariadb_name;

class mariadb_database final : public test_database {
public:
    // The admin string keeps its UID and PWD for the admin connection; the split copy gives the
    // session its own fields.
    explicit mariadb_database(const std::string& admin)
        : admin_(admin), credentials_(split_credentials(admin)) {
        static std::atomic<int> counter{0};
        name_ = "db_session_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        mariadb_name = name_;
        // Dropping first removes a database with the same name left behind by an earlier run.
        admin_.execute("DROP DATABASE IF EXISTS " + name_);
        // utf8mb4 stores the multibyte ITEM name byte for byte.
        admin_.execute("CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4");
        // QTY DECIMAL(18,6) holds each fixture number exactly, and DATETIME gives EVENTDATE a real
        // moment type where SQLite stores text.
        for (const std::string sql :
             {"CREATE TABLE ITEM (ITEMKEY INTEGER PRIMARY KEY, NAME VARCHAR(200), "
              "QTY DECIMAL(18,6), EVENTDATE DATETIME)",
              "CREATE TABLE DOSE (DOSEKEY INTEGER PRIMARY KEY, AMOUNT VARCHAR(20))",
              "CREATE TABLE NOTE (NOTEKEY INTEGER PRIMARY KEY)"}) {
            admin_.execute(qualified(sql));
        }
        for (const char* sql : rows) {
            admin_.execute(qualified(sql));
        }
    }
    ~mariadb_database() override {
        try {
            // A destructor must not throw, so a failed drop is swallowed.
            admin_.execute("DROP DATABASE IF EXISTS " + name_);
        } catch (const std::exception&) {
            // A database left behind only costs space on a private test server.
        }
    }

    void configure(platform::db::session& s) const override {
        s.DBMS = "ODBC";
        // The session connects with the admin string minus UID and PWD, plus DATABASE naming this
        // test's database so unqualified tables resolve.
        s.ServerName = credentials_.base + ";DATABASE=" + name_;
        s.LogId = credentials_.user;
        s.LogPassword = credentials_.password;
    }

    void execute_outside(const std::string& sql) override { admin_.execute(qualified(sql)); }

private:
    // The administrator's connection has no default database: name ours in table references.
    std::string qualified(std::string sql) const {
        // Prefixes the database name to the first match of each keyword and table pair, e.g.
        // "INSERT INTO ITEM" becomes "INSERT INTO <name>.ITEM" and "CREATE TABLE NOTE" becomes
        // "CREATE TABLE <name>.NOTE".
        for (const char* table : {"ITEM", "DOSE", "NOTE"}) {
            for (const char* lead : {"TABLE ", "INTO ", "FROM ", "UPDATE "}) {
                const std::string from = std::string(lead) + table;
                const auto at = sql.find(from);
                if (at != std::string::npos) {
                    sql.replace(at, from.size(), std::string(lead) + name_ + "." + table);
                }
            }
        }
        return sql;
    }

    odbc_connection admin_;
    split_connection credentials_;
    std::string name_;
};

} // namespace

// Splits on ';' and matches keys case-insensitively: "DSN=x;uid=u;PWD=p" gives base "DSN=x", user
// "u" and password "p". Attributes without '=' and all other keys stay in base in their original
// order, and empty pieces are dropped.
split_connection split_credentials(const std::string& connection) {
    split_connection out;
    std::size_t start = 0;
    // The <= lets the part after the last ';' be read; an empty string makes one empty pass and
    // yields empty fields.
    while (start <= connection.size()) {
        auto end = connection.find(';', start);
        if (end == std::string::npos) {
            end = connection.size();
        }
        const std::string attribute = connection.substr(start, end - start);
        const auto equals = attribute.find('=');
        const std::string key = upper(attribute.substr(0, equals));
        if (equals != std::string::npos && key == "UID") {
            out.user = attribute.substr(equals + 1);
        } else if (equals != std::string::npos && key == "PWD") {
            out.password = attribute.substr(equals + 1);
        } else if (!attribute.empty()) {
            out.base += (out.base.empty() ? "" : ";") + attribute;
        }
        start = end + 1;
    }
    return out;
}

std::unique_ptr<test_database> make_sqlite_database() {
    return std::make_unique<sqlite_database>();
}

std::unique_ptr<test_database> make_mariadb_database(const std::string& admin_connection) {
    return std::make_unique<mariadb_database>(admin_connection);
}

const std::string& last_mariadb_name() {
    return mariadb_name;
}

} // namespace db_test
