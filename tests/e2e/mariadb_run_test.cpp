// A whole run against MariaDB in Oracle mode over ODBC. The server's clock runs, so the rows are
// placed relative to it and the expected dates are read back from the server.

#include "app/exit_status.hpp"
#include "tests/e2e/e2e_support.hpp"
#include "tests/support/servers.hpp"

#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using namespace e2e;

// One unresolved discrepancy an hour before the server's "now" (@d), its previous accesses on
// the two days before at fixed times of day (so no slice boundary can swallow them), and
// accesses that must not be listed: the neighbouring position, and the same position after the
// discrepancy.
const char* const rows = R"sql(
SET @d = SYSDATE - INTERVAL 1 HOUR;
SET @day = DATE(@d);
INSERT INTO FACILITY VALUES (1, 'General Hospital', 1, '4.2');
INSERT INTO STATUS VALUES (12, 'Return');
INSERT INTO STATUS VALUES (13, 'Remove');
INSERT INTO STATUS VALUES (18, 'Refill');
INSERT INTO LOCATION VALUES (1, '3N', '3 North');
INSERT INTO LOCATION VALUES (2, '4W', '4 West');
INSERT INTO CABINET VALUES (1, 'O''Neil Wing', 1);
INSERT INTO DT VALUES (1, 'DT-3N', '3 North');
INSERT INTO CTRLR VALUES (1, 1, 1, 1, 'Main');
INSERT INTO CUSTOMERDEFINEDCLASS VALUES (1, 'Narcotics');
INSERT INTO SUPPLY VALUES (1, 'Morphine', 'MS Contin', '2.5', 'mg', '15 mg', 2, 1);
INSERT INTO SUPPLYPO VALUES (1, 1, 1, 5, 5, 'Drawer 2 Pocket 5', 20, 1);
INSERT INTO SUPPLYPO VALUES (3, 1, 1, 6, 6, 'Drawer 2 Pocket 6', 20, 1);
INSERT INTO USERS VALUES (1, 'mratched', 'MILDRED', 'RATCHED');
INSERT INTO USERS VALUES (3, 'oquinn', 'OLIVER', 'QUINN');
INSERT INTO PATIENT VALUES (1, 'JANE', 'DOE', '123456');
INSERT INTO VISIT VALUES (1, 1, 2, 'B2', @day - INTERVAL 3 DAY);
INSERT INTO EVENT VALUES (902, @day - INTERVAL 2 DAY + INTERVAL 20 HOUR,
    @day - INTERVAL 2 DAY + INTERVAL 72003 SECOND, 13, 1, 1, 1, NULL, 1, NULL, -1, 2, 2, NULL,
    NULL, NULL);
INSERT INTO EVENT VALUES (903, @day - INTERVAL 1 DAY + INTERVAL 12 HOUR,
    @day - INTERVAL 1 DAY + INTERVAL 43202 SECOND, 18, 3, 1, 1, NULL, NULL, NULL, 10, 12, 12,
    NULL, NULL, NULL);
INSERT INTO EVENT VALUES (904, @day - INTERVAL 1 DAY + INTERVAL 13 HOUR, NULL, 13, 3, 1, 3, NULL,
    NULL, NULL, -1, 5, 5, NULL, NULL, NULL);
INSERT INTO EVENT VALUES (1001, @d, @d + INTERVAL 32 SECOND, 13, 1, 1, 1, NULL, 1, NULL, -2, 7,
    10, -4, 2, 'Y');
INSERT INTO EVENT VALUES (906, @d + INTERVAL 30 MINUTE, NULL, 13, 3, 1, 1, NULL, NULL, NULL, -1,
    9, 9, NULL, NULL, NULL);
INSERT INTO DSCRPLOG VALUES (1, 1001, 1001, NULL, NULL, NULL);
)sql";

// Reads a whole file as text, used here for the schema script; a file that cannot be opened gives
// an empty string.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The administrator's connection string without its user and password, so that the log-on
// depends on kto.ini's LogId and LogPassword.
std::string without_credentials(const std::string& connection) {
    // Splits on ';' and keeps each non-empty part whose key (the text before its first '=',
    // compared in upper case) is neither UID nor PWD, then rejoins the kept parts with ';'. For
    // example, "DRIVER=MariaDB;uid=root;Pwd=x;SOCKET=sock;" becomes "DRIVER=MariaDB;SOCKET=sock".
    // A part without '=' is kept whole, because its whole text is its key.
    std::string out;
    std::istringstream parts(connection);
    for (std::string part; std::getline(parts, part, ';');) {
        std::string key = part.substr(0, part.find('='));
        for (auto& c : key) {
            // The cast to unsigned char keeps std::toupper defined for bytes above 127.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // Empty parts come from ";;" in the string; a trailing ';' yields no part at all, so
        // nothing is produced for it.
        if (part.empty() || key == "UID" || key == "PWD") {
            continue;
        }
        // The separator goes only between kept parts, so dropped keys leave no stray ';'.
        out += (out.empty() ? "" : ";") + part;
    }
    return out;
}

// Each test gets its own database on the socket's server and its own working directory, where
// kto.ini and the archive live. TearDown drops the database again.
class mariadb_run : public testing::Test {
protected:
    void TearDown() override {
        // The name stays empty when the test skipped or failed before create_database. The drop
        // runs without selecting the database, so the client still connects when the database was
        // never created.
        if (!database_.empty()) {
            sql("DROP DATABASE IF EXISTS " + database_, false);
        }
    }

    // Runs statements through the command-line client as the server's root; the output is the
    // result rows, tab-separated, without column names.
    std::string sql(const std::string& statements, bool in_database = true) {
        // --no-defaults ignores option files. -S connects through the socket, -N omits column
        // names and -B gives tab-separated batch output.
        std::vector<std::string> args{"--no-defaults", "-S", socket_, "-u", "root", "-N", "-B"};
        if (in_database) {
            args.push_back(database_);
        }
        // All statements go in one -e, so a whole script such as the schema or the rows runs in a
        // single client call.
        args.insert(args.end(), {"-e", statements});
        const process_result r = run_process("mariadb", args, work_.path());
        // EXPECT rather than ASSERT: a failed call marks the test failed but still returns the
        // output. The message shows the client's errors and at most the first 400 characters of
        // the statements.
        EXPECT_EQ(r.status, 0) << r.err << "\n" << statements.substr(0, 400);
        return r.out;
    }

    // Creates the test database with the MariaDB schema; false when it could not be made.
    bool create_database() {
        // The process id keeps concurrent test processes apart, and the counter keeps databases
        // made within one process apart, for example e2e_4711_1, then e2e_4711_2.
        static int made = 0;
        database_ = "e2e_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
        sql("CREATE DATABASE " + database_, false);
        sql(read_text(fs::path(CNTVAR_SOURCE_DIR) / "schema" / "mariadb.sql"));
        // HasFailure sees any failure of the test so far, so a failing CREATE or schema script,
        // reported through the EXPECT in sql, makes this false.
        return !testing::Test::HasFailure();
    }

    // kto.ini reaching the test database by the administrator's connection string (its user
    // and password left to LogId and LogPassword), or through the data source "cntvar_test" of
    // the server's odbc.ini with the default database interface.
    std::string kto_ini(const std::string& connection, const std::string& password,
                        bool through_data_source = false) const {
        // With a connection "DRIVER=X;UID=a;PWD=b" and database e2e_7_1, the connection-string
        // form gives "ServerName=DRIVER=X;DATABASE=e2e_7_1". The data-source form names only
        // cntvar_test and passes the database in DbParm.
        const std::string server =
            through_data_source ? "ServerName=cntvar_test\nDbParm=DATABASE=" + database_ + "\n"
                                : "DBMS=ODBC\nServerName=" + without_credentials(connection) +
                                      ";DATABASE=" + database_ + "\n";
        // The log-on user is always cntvar_admin, and only the password varies. PDFs go to the
        // archive directory under the working directory.
        return "[Database]\n" + server + "LogId=cntvar_admin\nLogPassword=" + password +
               "\n\n[printing]\ndestination=none\npdfdirectory=" + (work_ / "archive").string() +
               "\n";
    }

    // Set by REQUIRE_MARIADB_CLIENT_SOCKET before any sql call.
    std::string socket_;
    std::string database_;
    temp_dir work_;
};

// A macro rather than a function, because FAIL and GTEST_SKIP must return from the test body
// itself, and it assigns the fixture's socket_. A missing socket skips the test, unless servers
// are required, in which case the test fails.
#define REQUIRE_MARIADB_CLIENT_SOCKET()                                                            \
    do {                                                                                           \
        const char* s = std::getenv("MARIADB_TEST_SOCKET");                                        \
        if (s == nullptr || *s == '\0') {                                                          \
            if (test_support::servers_required()) {                                                \
                FAIL() << "MARIADB_TEST_SOCKET is not set; start scripts/test-servers/mariadb";    \
            }                                                                                      \
            GTEST_SKIP() << "no MariaDB test server socket";                                       \
        }                                                                                          \
        socket_ = s;                                                                               \
    } while (false)

// The bool parameter chooses the data source (true) or the connection string (false) in kto_ini.
class mariadb_report : public mariadb_run, public testing::WithParamInterface<bool> {};

TEST_P(mariadb_report, an_unresolved_discrepancy_is_printed_with_its_previous_accesses) {
    // Provides admin, the connection string that kto_ini is given below.
    CNTVAR_REQUIRE_MARIADB(admin);
    REQUIRE_MARIADB_CLIENT_SOCKET();
    ASSERT_TRUE(create_database());
    sql(rows);
    // The server's clock moves, so the expected dates are formatted by the server in the report's
    // own format. Descending keys give the order 1001, 903, 902: dates[0..1] belong to the
    // discrepancy, dates[2..3] to the refill and dates[4..5] to the oldest access.
    std::istringstream formatted(
        sql("SELECT DATE_FORMAT(EVENTDATE, '%m/%d/%Y %h:%i:%s %p'), "
            "DATE_FORMAT(EVENTPOSTDATE, '%m/%d/%Y %h:%i:%s %p') FROM EVENT "
            "WHERE EVENTKEY IN (1001, 903, 902) ORDER BY EVENTKEY DESC"));
    std::vector<std::string> dates;
    for (std::string line; std::getline(formatted, line);) {
        // Each result line holds two columns separated by one tab.
        const auto tab = line.find('\t');
        dates.push_back(line.substr(0, tab));
        dates.push_back(line.substr(tab + 1));
    }
    // Three events with two dates each.
    ASSERT_EQ(dates.size(), 6u);

    fs::create_directory(work_ / "archive");
    write_file(work_ / "kto.ini", kto_ini(admin, "admin", GetParam()));
    // Reading the clock before and after the run brackets the time in the job's name. substr(0,
    // 19) keeps "YYYY-MM-DD HH:MM:SS" and drops the client's newline.
    const std::string clock_format = "SELECT DATE_FORMAT(SYSDATE, '%Y-%m-%d %H:%i:%s')";
    const std::string before = sql(clock_format).substr(0, 19);
    const process_result r = run_cntvar(work_.path());
    const std::string after = sql(clock_format).substr(0, 19);
    // ASSERT: if the run was not delivered, there is no file to inspect.
    ASSERT_EQ(r.status, exit_delivered) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    const auto names = file_names(work_ / "archive");
    ASSERT_EQ(names.size(), 1u) << testing::PrintToString(names);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(names[0], m,
                                 std::regex("(\\d{4}-\\d{2}-\\d{2}) Discrepancy Report "
                                            "\\((\\d{2}:\\d{2}:\\d{2})\\)\\.pdf")))
        << names[0];
    // Named by the server's clock while the job was opened.
    const std::string job_clock = m.str(1) + " " + m.str(2);
    // Plain string comparison orders these correctly, because both sides have the same
    // fixed-width, most-significant-first format.
    EXPECT_GE(job_clock, before);
    EXPECT_LE(job_clock, after);

    const fs::path pdf = work_ / "archive" / names[0];
    const auto reports = reports_of(pdf_text(pdf));
    ASSERT_EQ(reports.size(), 1u) << pdf_text(pdf);
    // Only events 903 and 902 appear as previous accesses, newest first; 904 and 906 from the rows
    // must be absent.
    expect_report(
        reports[0],
        {"Discrepancy 1 of 1",
         {
             "^Location:\\s+3N$",
             "^Cabinet:\\s+O'Neil Wing$",
             "^Position:\\s+Drawer 2 Pocket 5$",
             "^" + dates[0] + "\\s+Morphine\\s+2\\.5 mg\\s+II\\s+2\\s+DOE, JANE / 123456$",
             "^" + dates[1] + "\\s+MS Contin\\s+15 mg\\s+Narcotics\\s+Remove\\s+4W / B2$",
             "^\\s*User Count Remaining:\\s+7\\s.*\\s4\\s+User:\\s+RATCHED, MILDRED$",
             "^\\s*System Count Remaining:\\s+10\\s.*\\s2\\s+Resolved:\\s+No$",
             "^\\s*Discrepant Count:\\s+3\\s+Discrepant Count:\\s+2$",
         },
         {
             "^" + dates[2] + "\\s+30 mg\\s+25 mg\\s+Morphine$",
             "^" + dates[3] +
                 "\\s+30 mg\\s+Refill\\s+Drawer 2 Pocket 5\\s+QUINN, OLIVER\\s+MS Contin$",
             "^" + dates[4] + "\\s+2\\s+1\\s+DOE, JANE / 123456\\s+4W / B2\\s+Morphine$",
             "^" + dates[5] +
                 "\\s+2\\s+Remove\\s+Drawer 2 Pocket 5\\s+RATCHED, MILDRED\\s+MS Contin$",
         }});
}

// Names the two instantiations after the way kto.ini reaches the database.
INSTANTIATE_TEST_SUITE_P(e2e, mariadb_report, testing::Bool(), [](const auto& param_info) {
    return param_info.param ? "through_the_data_source" : "by_connection_string";
});

// A refused log-on must end with its own exit status, print nothing and leave the archive empty.
TEST_F(mariadb_run, a_wrong_password_is_a_refused_log_on) {
    CNTVAR_REQUIRE_MARIADB(admin);
    REQUIRE_MARIADB_CLIENT_SOCKET();
    ASSERT_TRUE(create_database());
    fs::create_directory(work_ / "archive");
    // The connection-string form, so only the password differs from the passing test.
    write_file(work_ / "kto.ini", kto_ini(admin, "not-the-password"));
    const process_result r = run_cntvar(work_.path());
    EXPECT_EQ(r.status, exit_logon_failed);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(file_names(work_ / "archive").empty());
}

} // namespace
