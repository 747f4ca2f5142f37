/*
 * Checks the SQLite schema against the data contract and the report program, each test on a fresh
 * in-memory database into which SetUp loads the schema file. One test checks that column names are
 * upper case and that declared types follow the contract's kinds. Others check that every report
 * and version-tools statement runs and that each report statement is planned without a table scan.
 * The last checks that the clock statement returns local time as datetime text.
 */
#include "tests/schema/contract.hpp"
#include "tests/schema/report_queries.hpp"
#include "tests/schema/test_db.hpp"

#include <cctype>
#include <chrono>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace schema_test {
namespace {

std::string read_file(const std::string& path) {
    // A missing file gives an empty string, not an error.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SqliteSchema : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test starts from an in-memory database
    // holding only the schema.
    void SetUp() override { db_.exec(read_file(CNTVAR_SOURCE_DIR "/schema/sqlite.sql")); }
    test_db db_{":memory:"};
};

// Values for every bind variable the report program's statements use.
const std::map<std::string, cell> any_keys{{"dtt_begin", "2026-03-14 00:00:00"},
                                           {"dtt_end", "2026-03-15 09:30:00"},
                                           {"adt_event", "2026-03-15 09:00:00"},
                                           {"adt_end_date", "2026-03-15 00:00:00"},
                                           {"al_contkey", "2"},
                                           {"al_logpos", "3"},
                                           {"al_physpos", "103"},
                                           {"al_spkey", "5"},
                                           {"l_cntvar_key", "5"},
                                           {"spkey", "5"}};

TEST_F(SqliteSchema, DeclaresEveryColumnAsTheDataContractSays) {
    const auto columns = db_.columns();
    ASSERT_FALSE(columns.empty());
    for (const auto& c : columns) {
        SCOPED_TRACE(c.table + "." + c.name);
        // The table and column names together must hold no lower-case letter; digits and
        // underscores pass.
        for (char ch : c.table + c.name) {
            EXPECT_FALSE(std::islower(static_cast<unsigned char>(ch))) << "names are upper case";
        }
        // The declared type must be exactly the one the contract gives for the kind that the
        // column's name maps to.
        EXPECT_EQ(c.declared_type, sqlite_type_of(kind_of(c.name)));
    }
}

TEST_F(SqliteSchema, AnswersEveryStatementOfTheReportProgram) {
    struct statement_case {
        const char* name;
        std::string sql;
    };
    std::vector<statement_case> cases{{"discrepancy list", discrepancy_list},
                                      {"resolution detail", resolution_detail},
                                      {"cabinet of a position", cabinet_of_position},
                                      {"facility", facility},
                                      {"database clock", database_clock}};
    std::string all_previous_access;
    for (const auto& s : previous_access) {
        cases.push_back({s.name, s.sql});
        all_previous_access += (all_previous_access.empty() ? "" : " UNION ALL ") + s.sql;
    }
    cases.push_back({"previous accesses, all five", all_previous_access});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Not throwing means the statement prepared and ran with the bind values; on the empty
        // schema its rows are not checked.
        EXPECT_NO_THROW(db_.query(c.sql, any_keys));
    }
}

TEST_F(SqliteSchema, AnswersTheVersionToolsLookups) {
    const char* lookups[] = {
        "select apptypedescription from apptype where apptypekey = 10",
        "select departmentkey from department where productfilter is null order by departmentkey",
        "select nodekey from node where nodename = 'PHARMACY1'",
        "select applicationkey from application,node where node.nodekey = application.nodekey "
        "and application.apptypekey = 10 and nodename = 'PHARMACY1'",
        "update application set versionnumber = '4.2.1' where applicationkey = 1",
        "insert into node (nodekey,nodename,departmentkey,ipaddress) values(7,'PHARMACY1',null,"
        "'10.0.0.9')",
        "insert into application (applicationkey,nodekey,apptypekey,applicationname,"
        "versionnumber,sessionid) values(3,7,10,'PHARMACY1Report ','4.2',NULL)",
    };
    for (const char* sql : lookups) {
        SCOPED_TRACE(sql);
        // Selects, the update and both inserts all go through query the same way; the inserts run
        // on tables that start empty.
        EXPECT_NO_THROW(db_.query(sql));
    }
}

// Every step of every plan must find its rows through a key or an index; a SCAN of any table
// would make the cost per discrepancy grow with the installation.
TEST_F(SqliteSchema, PlansEveryReportStatementOnIndexes) {
    // Only the list, the detail, the cabinet lookup and the previous-access slices are planned;
    // the facility and clock statements are not checked here.
    std::vector<std::pair<std::string, std::string>> statements{
        {"discrepancy list", discrepancy_list},
        {"resolution detail", resolution_detail},
        {"cabinet of a position", cabinet_of_position}};
    for (const auto& s : previous_access) {
        statements.emplace_back(s.name, s.sql);
    }
    for (const auto& [name, sql] : statements) {
        SCOPED_TRACE(name);
        const auto plan = db_.plan(sql, any_keys);
        ASSERT_FALSE(plan.empty());
        for (const auto& step : plan) {
            // rfind from position 0 tests whether the step starts with SCAN; SEARCH steps, which
            // use a key or an index, pass.
            EXPECT_EQ(step.rfind("SCAN", 0), std::string::npos) << step;
        }
    }
}

TEST_F(SqliteSchema, ClockViewGivesTheLocalTimeAsDatetimeText) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // This leaves room for the 19 characters of YYYY-MM-DD HH:MM:SS plus the terminating null.
    char expected[20];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
    const std::string clock = db_.scalar(database_clock);
    // A datetime text is exactly 19 characters, which also makes the 16-character minute prefix
    // taken below valid.
    ASSERT_EQ(clock.size(), 19U) << clock;
    // The two readings may straddle a second (or a minute) boundary; compare to the minute and
    // accept the next minute.
    std::tm later = local;
    later.tm_sec += 60;
    // mktime normalises the 60 extra seconds into the next minute and carries into hour, day or
    // year, so 23:59:30 on 31 December becomes 00:00:30 on 1 January.
    std::mktime(&later);
    char next_minute[20];
    std::strftime(next_minute, sizeof next_minute, "%Y-%m-%d %H:%M", &later);
    const std::string minute = clock.substr(0, 16);
    EXPECT_TRUE(minute == std::string(expected).substr(0, 16) || minute == next_minute)
        << clock << " vs " << expected;
}

} // namespace
} // namespace schema_test
