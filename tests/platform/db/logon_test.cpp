/*
 * Tests how a session logs on: connect returns 0 or -1 and leaves connected, sqlcode and
 * sqlerrtext to match. The SQLite tests check which files are refused and that a refusal creates
 * nothing, and that the first word of DBMS picks the backend. The mariadb_logon fixture gets an
 * administrator connection string through CNTVAR_REQUIRE_MARIADB and a test database from db_test.
 * With these it checks the ODBC DBMS words, refusals, and how user, password and DbParm combine
 * with the connection string.
 */
#include "platform/db/session.hpp"
#include "test_databases.hpp"
#include "tests/support/servers.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace platform::db {
namespace {

namespace fs = std::filesystem;

// The folder name joins the process id and the test name, so concurrent runs and separate tests do
// not share a folder. It is emptied first in case an earlier run left it behind.
class temporary_directory {
public:
    temporary_directory()
        : path_(fs::temp_directory_path() /
                ("db_logon_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // The error_code overload keeps the destructor from throwing when removal fails.
    ~temporary_directory() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A log-on counts as working only if the query succeeds and ITEM holds exactly 5 rows.
bool selects_one(session& s) {
    const auto r = s.select_one("SELECT COUNT(*) FROM ITEM", {}, {kind::number});
    return s.sqlcode() == 0 && r && (*r)[0] == value(5);
}

// Each case must fail with -1 and an error text, and must not create a file. Afterwards the folder
// must hold only notes.txt and the subfolder, and the text file must keep its contents. This shows
// no log-on turned it into a database.
TEST(sqlite_logon, refuses_what_is_no_database_file_and_creates_nothing) {
    temporary_directory dir;
    const auto not_database = dir.path() / "notes.txt";
    std::ofstream(not_database) << "not a database\n";
    fs::create_directories(dir.path() / "folder");
    struct refusal_case {
        const char* name;
        std::string database;
    };
    const refusal_case cases[] = {
        {"missing file", (dir.path() / "missing.db").string()},
        {"missing folder", (dir.path() / "nowhere" / "missing.db").string()},
        {"empty name", ""},
        {"private in-memory name", ":memory:"},
        {"a folder", (dir.path() / "folder").string()},
        {"a text file", not_database.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session s;
        s.DBMS = "SQLite";
        s.Database = c.database;
        EXPECT_EQ(s.connect(), -1);
        EXPECT_EQ(s.sqlcode(), -1);
        EXPECT_FALSE(s.connected());
        EXPECT_FALSE(s.sqlerrtext().empty());
    }
    EXPECT_FALSE(fs::exists(dir.path() / "missing.db"));
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
    EXPECT_FALSE(fs::exists(":memory:"));
    std::ostringstream text;
    text << std::ifstream(not_database).rdbuf();
    EXPECT_EQ(text.str(), "not a database\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << "a log-on left a file behind";
}

// All cases share one database, so only the DBMS word differs. A refused word must mention DBMS in
// the error text.
TEST(sqlite_logon, dbms_word_chooses_the_backend) {
    const auto database = db_test::make_sqlite_database();
    struct dbms_case {
        const char* dbms;
        int sqlcode;
    };
    const dbms_case cases[] = {
        {"SQLite", 0}, {"sqlite embedded", 0}, {"SQLITE", 0},
        {"", -1},      {"SQLite3", -1},        {"XYZ SQLite", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("DBMS '") + c.dbms + "'");
        session s;
        database->configure(s);
        s.DBMS = c.dbms;
        EXPECT_EQ(s.connect(), c.sqlcode) << s.sqlerrtext();
        EXPECT_EQ(s.connected(), c.sqlcode == 0);
        if (c.sqlcode == 0) {
            EXPECT_TRUE(selects_one(s));
        } else {
            EXPECT_NE(s.sqlerrtext().find("DBMS"), std::string::npos) << s.sqlerrtext();
        }
    }
}

TEST(odbc_logon, unknown_data_source_is_refused) {
    session s;
    s.DBMS = "ODBC";
    s.ServerName = "db_no_such_data_source";
    s.LogId = "ktouser";
    s.LogPassword = "pelunar";
    EXPECT_EQ(s.connect(), -1);
    EXPECT_FALSE(s.connected());
    EXPECT_FALSE(s.sqlerrtext().empty());
}

class mariadb_logon : public testing::Test {
protected:
    void SetUp() override {
        CNTVAR_REQUIRE_MARIADB(admin);
        admin_ = admin;
        database_ = db_test::make_mariadb_database(admin);
        credentials_ = db_test::split_credentials(admin);
    }
    // A session that logs on to the test database as the administrator.
    void configure(session& s) const { database_->configure(s); }

    std::string admin_;
    std::unique_ptr<db_test::test_database> database_;
    db_test::split_connection credentials_;
};

// Each of these words must pick the ODBC backend and reach the same server.
TEST_F(mariadb_logon, every_odbc_dbms_word_reaches_the_server) {
    for (const char* dbms : {"ODBC", "odbc", "O73 SERVER v7.x", "o84 x", "O90", "ORA"}) {
        SCOPED_TRACE(std::string("DBMS '") + dbms + "'");
        session s;
        configure(s);
        s.DBMS = dbms;
        EXPECT_EQ(s.connect(), 0) << s.sqlerrtext();
        EXPECT_TRUE(selects_one(s));
    }
}

TEST_F(mariadb_logon, refusals_give_minus_one) {
    struct refusal_case {
        const char* name;
        void (*change)(session&);
    };
    // Captureless lambdas convert to the plain function pointer in refusal_case. Each case changes
    // one setting of an otherwise working log-on.
    const refusal_case cases[] = {
        {"wrong password", [](session& s) { s.LogPassword = "wrong"; }},
        {"unknown user", [](session& s) { s.LogId = "db_nobody"; }},
        {"default user unknown to the server",
         [](session& s) {
             s.LogId = "ktouser";
             s.LogPassword = "pelunar";
         }},
        {"nothing listens on the port",
         [](session& s) { s.ServerName = s.ServerName + ";SERVER=127.0.0.1;PORT=1"; }},
        {"unknown DBMS word", [](session& s) { s.DBMS = "XYZ"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session s;
        configure(s);
        c.change(s);
        EXPECT_EQ(s.connect(), -1);
        EXPECT_FALSE(s.connected());
        EXPECT_FALSE(s.sqlerrtext().empty());
    }
}

// The data source name here is used as given, so it must be defined for the ODBC driver manager.
// The user and password are split out of the administrator string.
TEST_F(mariadb_logon, data_source_name_with_user_and_password) {
    session s;
    s.DBMS = "ODBC";
    s.ServerName = "cntvar_test";
    s.LogId = credentials_.user;
    s.LogPassword = credentials_.password;
    ASSERT_EQ(s.connect(), 0) << s.sqlerrtext();
    s.select_one("SELECT 1 FROM DUAL", {}, {kind::number});
    EXPECT_EQ(s.sqlcode(), 0) << s.sqlerrtext();
}

TEST_F(mariadb_logon, dbparm_is_added_to_the_connection) {
    session s;
    s.DBMS = "ODBC";
    s.ServerName = credentials_.base;
    s.LogId = credentials_.user;
    s.LogPassword = credentials_.password;
    // The ITEM count in selects_one can only succeed if the DATABASE key from DbParm reached the
    // connection.
    s.DbParm = "DATABASE=" + db_test::last_mariadb_name();
    ASSERT_EQ(s.connect(), 0) << s.sqlerrtext();
    EXPECT_TRUE(selects_one(s)) << s.sqlerrtext();
}

TEST_F(mariadb_logon, connection_string_credentials_win_over_log_id) {
    session s;
    s.DBMS = "ODBC";
    // The administrator string carries its own user and password, so the log-on values set below
    // are not added. That is why this log-on succeeds even though the same user is refused in
    // refusals_give_minus_one.
    s.ServerName = admin_ + ";DATABASE=" + db_test::last_mariadb_name();
    s.LogId = "ktouser";
    s.LogPassword = "pelunar";
    ASSERT_EQ(s.connect(), 0) << s.sqlerrtext();
    EXPECT_TRUE(selects_one(s));
}

} // namespace
} // namespace platform::db
