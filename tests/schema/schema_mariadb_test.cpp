/*
 * Checks that the MariaDB schema matches the SQLite one and serves the report program, by driving
 * the mariadb command-line client against a fresh database for each test. The fixture's SetUp
 * creates a uniquely named database and loads the schema. run feeds SQL through a scratch file and
 * reads back tab-separated rows. TearDown drops the database only if SetUp got as far as creating
 * it. The client has no bind variables, so with_literals and literal turn each :name into a quoted
 * literal before a statement is sent, and plain_number evens out decimal texts so sums from both
 * engines compare equal.
 */
#include "tests/schema/contract.hpp"
#include "tests/schema/generator_run.hpp"
#include "tests/schema/report_queries.hpp"
#include "tests/schema/test_db.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace schema_test {
namespace {

namespace fs = std::filesystem;

/// Writes `value` as an SQL literal; MariaDB converts quoted numbers and datetimes itself.
std::string literal(const cell& value) {
    // An empty cell is SQL null; anything else is quoted, numbers included, and MariaDB converts
    // the quoted text itself.
    if (!value) {
        return "NULL";
    }
    std::string quoted = "'";
    for (char c : *value) {
        // A single quote is doubled, and a backslash is doubled because MariaDB treats backslash
        // as an escape inside quoted strings; for example it's becomes 'it''s'.
        quoted += c == '\''   ? std::string("''")
                  : c == '\\' ? std::string("\\\\")
                              : std::string(1, c);
    }
    return quoted + "'";
}

/// Puts literals in place of the :name bind variables, which the command-line client lacks.
std::string with_literals(const std::string& sql, const std::map<std::string, cell>& params) {
    std::string out;
    for (std::size_t i = 0; i < sql.size();) {
        // A bind variable is a colon followed by a letter or underscore, so a colon followed by a
        // digit, a space or the end of the text is copied as it stands.
        if (sql[i] == ':' && i + 1 < sql.size() &&
            (std::isalpha(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '_')) {
            std::size_t end = i + 1;
            while (end < sql.size() &&
                   (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_')) {
                ++end;
            }
            // The name runs up to the first character that is not alphanumeric or underscore, so
            // ':spkey )' with spkey 5 becomes '5' followed by ' )'. params.at throws
            // std::out_of_range for a name the map lacks, so every map passed in must cover all of
            // the statement's variables.
            out += literal(params.at(sql.substr(i + 1, end - i - 1)));
            i = end;
        } else {
            out += sql[i++];
        }
    }
    return out;
}

/// Removes trailing zeros of a decimal text ("2.500000" -> "2.5", "3.000000" -> "3").
std::string plain_number(std::string text) {
    // Text without a decimal point is a whole number whose zeros are significant, so 100 is
    // returned unchanged.
    if (text.find('.') == std::string::npos) {
        return text;
    }
    while (text.back() == '0') {
        text.pop_back();
    }
    // Reaching the point means every decimal was zero, as when 3.000000 becomes 3.
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

class MariadbSchema : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a socket the test is skipped, unless CNTVAR_TEST_REQUIRE_SERVERS is 1, in which
        // case the missing server fails it.
        const char* socket = std::getenv("MARIADB_TEST_SOCKET");
        if (!socket || !*socket) {
            const char* require = std::getenv("CNTVAR_TEST_REQUIRE_SERVERS");
            if (require && std::string(require) == "1") {
                FAIL() << "MARIADB_TEST_SOCKET is not set but the servers are required";
            }
            GTEST_SKIP() << "no MariaDB test server (MARIADB_TEST_SOCKET)";
        }
        socket_ = socket;
        static int counter = 0;
        // The process id plus a per-process counter gives each test its own database name, so
        // tests in one run, or in runs side by side, never share tables.
        database_ = "sc_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        // This runs outside any database because the database does not exist yet; dropping first
        // clears one left by an earlier process with the same id.
        ASSERT_NO_FATAL_FAILURE(
            run("DROP DATABASE IF EXISTS " + database_ + "; CREATE DATABASE " + database_, false));
        // This is set only after creation succeeded, so TearDown never drops a database this test
        // did not create.
        created_ = true;
        std::ifstream schema(CNTVAR_SOURCE_DIR "/schema/mariadb.sql");
        std::stringstream text;
        text << schema.rdbuf();
        // The whole schema file goes through the client in one call.
        ASSERT_NO_FATAL_FAILURE(run(text.str()));
    }

    void TearDown() override {
        if (created_) {
            // The returned rows are ignored; a failure to drop is still reported by the
            // expectation inside run.
            run("DROP DATABASE " + database_, false);
        }
    }

    /// Runs SQL through the command-line client (in the test database unless `in_database` is
    /// false) and returns its rows, tab-separated, with NULL for null. A failure fails the test.
    std::vector<std::string> run(const std::string& sql, bool in_database = true) {
        // Every call reuses the same three files in the fixture's scratch directory, so calls must
        // not overlap.
        const auto input = scratch_.path() / "input.sql";
        // The appended semicolon ends the last statement, so callers can leave it off.
        std::ofstream(input) << sql << ";\n";
        const auto output = scratch_.path() / "output.txt";
        const auto errors = scratch_.path() / "errors.txt";
        // --no-defaults keeps option files from changing the connection, -N drops the header line,
        // and -B gives tab-separated batch output in which null prints as NULL. The paths are
        // shell-quoted because the command goes through the shell.
        const std::string command =
            "mariadb --no-defaults -S " + shell_quote(socket_) + " -u root -N -B " +
            (in_database ? database_ : "") + " <" + shell_quote(input.string()) + " >" +
            shell_quote(output.string()) + " 2>" + shell_quote(errors.string());
        const int status = std::system(command.c_str());
        // A nonzero status is a non-fatal failure that shows the client's errors and the first 300
        // characters of the statement; the rows are still read and returned.
        EXPECT_EQ(status, 0) << slurp(errors) << "\nin: " << sql.substr(0, 300);
        std::vector<std::string> lines;
        std::istringstream rows(slurp(output));
        for (std::string line; std::getline(rows, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::string socket_;
    std::string database_;
    bool created_ = false;
    scratch_dir scratch_{"sc_mariadb_"};
};

TEST_F(MariadbSchema, HasTheColumnsOfTheSqliteSchemaInTheirOrderAndKinds) {
    test_db sqlite(":memory:");
    std::ifstream schema(CNTVAR_SOURCE_DIR "/schema/sqlite.sql");
    std::stringstream text;
    text << schema.rdbuf();
    sqlite.exec(text.str());

    // The expected set is every table and column of the SQLite schema, held as "TABLE COLUMN"
    // strings and sorted for comparison with the MariaDB set.
    std::vector<std::string> expected;
    for (const auto& c : sqlite.columns()) {
        expected.push_back(c.table + " " + c.name);
    }
    std::sort(expected.begin(), expected.end());
    // Only base tables count, so views are left out. Table names are upper-cased to match SQLite,
    // and a null numeric scale reads as -1 so that non-numeric columns still give five fields.
    const auto actual_rows =
        run("SELECT upper(c.table_name), c.column_name, c.data_type, ifnull(c.numeric_scale, -1), "
            "c.ordinal_position FROM information_schema.columns c JOIN information_schema.tables t "
            "ON t.table_schema = c.table_schema AND t.table_name = c.table_name WHERE "
            "t.table_type = 'BASE TABLE' AND c.table_schema = '" +
            database_ + "' ORDER BY c.table_name, c.ordinal_position");
    std::vector<std::string> actual;
    std::map<std::string, int> ordinal_in_sqlite;
    {
        // Columns are counted per table in the order SQLite lists them, giving each a 1-based
        // position, the same numbering as ordinal_position.
        std::map<std::string, int> next;
        for (const auto& c : sqlite.columns()) {
            ordinal_in_sqlite[c.table + " " + c.name] = ++next[c.table];
        }
    }
    for (const auto& line : actual_rows) {
        std::istringstream fields(line);
        std::string table, column, type, scale, ordinal;
        std::getline(fields, table, '\t');
        std::getline(fields, column, '\t');
        std::getline(fields, type, '\t');
        std::getline(fields, scale, '\t');
        std::getline(fields, ordinal, '\t');
        const std::string name = table + " " + column;
        actual.push_back(name);
        SCOPED_TRACE(name);
        // A column missing from SQLite gets 0 from the map, which no ordinal_position equals, so
        // it fails here as well as in the final set comparison.
        EXPECT_EQ(ordinal_in_sqlite[name], std::stoi(ordinal));
        switch (kind_of(column)) {
        case column_kind::key_or_whole_number:
            // Keys and whole numbers must be decimals with no fraction digits, which reads as
            // decimal/0.
            EXPECT_EQ(type + "/" + scale, "decimal/0");
            break;
        case column_kind::quantity:
            EXPECT_EQ(type, "decimal");
            // Any scale of 4 or more passes.
            EXPECT_GE(std::stoi(scale), 4) << "fractions of a unit must be kept";
            break;
        case column_kind::datetime:
            EXPECT_EQ(type, "datetime");
            break;
        case column_kind::text:
            EXPECT_TRUE(type == "varchar" || type == "char") << type;
            break;
        }
    }
    std::sort(actual.begin(), actual.end());
    // Equal sorted lists mean that neither schema has a column the other lacks.
    EXPECT_EQ(actual, expected);
}

TEST_F(MariadbSchema, AnswersEveryStatementOfTheReportProgram) {
    const std::map<std::string, cell> keys{{"dtt_begin", "2026-03-14 00:00:00"},
                                           {"dtt_end", "2026-03-15 09:30:00"},
                                           {"adt_event", "2026-03-15 09:00:00"},
                                           {"adt_end_date", "2026-03-15 00:00:00"},
                                           {"al_contkey", "2"},
                                           {"al_logpos", "3"},
                                           {"al_physpos", "103"},
                                           {"al_spkey", "5"},
                                           {"l_cntvar_key", "5"},
                                           {"spkey", "5"}};
    // Besides these four, each previous-access slice runs alone, and then all five slices run
    // joined again with UNION ALL.
    std::vector<std::pair<std::string, std::string>> statements{
        {"discrepancy list", discrepancy_list},
        {"resolution detail", resolution_detail},
        {"cabinet of a position", cabinet_of_position},
        {"facility", facility}};
    std::string all_previous_access;
    for (const auto& s : previous_access) {
        statements.emplace_back(s.name, s.sql);
        all_previous_access += (all_previous_access.empty() ? "" : " UNION ALL ") + s.sql;
    }
    statements.emplace_back("previous accesses, all five", all_previous_access);
    for (const auto& [name, sql] : statements) {
        SCOPED_TRACE(name);
        // The schema is empty, so each statement must succeed and return no rows; a syntax or name
        // error shows up as a nonzero status in run.
        EXPECT_TRUE(run(with_literals(sql, keys)).empty());
    }
    // The clock query reads no table and must give exactly one row.
    EXPECT_EQ(run(database_clock).size(), 1U);
}

TEST_F(MariadbSchema, DrawsTheVersionToolsKeysFromItsSequences) {
    // Seeds the rows the version tools look up: application type 10 and department 1.
    run("insert into apptype values (10, 'Report Server'); insert into department values (1, "
        "'Pharmacy', null)");
    EXPECT_EQ(run("select apptypedescription from apptype where apptypekey = 10"),
              (std::vector<std::string>{"Report Server"}));
    EXPECT_EQ(run("select departmentkey from department where productfilter is null order by "
                  "departmentkey"),
              (std::vector<std::string>{"1"}));
    // Both nodes draw from nextnodekey, so on a fresh database the second gets 2.
    run("insert into node (nodekey,nodename,departmentkey,ipaddress) "
        "values(nextnodekey.nextval,'PHARMACY1',1,'10.20.0.15')");
    run("insert into node (nodekey,nodename,departmentkey,ipaddress) "
        "values(nextnodekey.nextval,'PHARMACY2',null,'10.20.0.16')");
    EXPECT_EQ(run("select nodekey from node where nodename = 'PHARMACY2'"),
              (std::vector<std::string>{"2"}));
    // The application key comes from its own sequence, nextdtkey, so it is 1 although its node is
    // 2; the update below relies on that key.
    run("insert into application (applicationkey,nodekey,apptypekey,applicationname,"
        "versionnumber,sessionid) values(nextdtkey.nextval,2,10,'PHARMACY2Report ','4.2',NULL)");
    run("update application set versionnumber = '4.2.1' where applicationkey = 1");
    // The trailing space of the name must survive, and the null session id prints as NULL.
    EXPECT_EQ(run("select applicationkey, applicationname, versionnumber, sessionid from "
                  "application,node where node.nodekey = application.nodekey and "
                  "application.apptypekey = 10 and nodename = 'PHARMACY2'"),
              (std::vector<std::string>{"1\tPHARMACY2Report \t4.2.1\tNULL"}));
}

// A generated installation copied row by row into MariaDB gives the same discrepancy list and
// the same exact amounts: the two schemas hold the same data.
TEST_F(MariadbSchema, HoldsAGeneratedInstallationAndListsTheSameDiscrepancies) {
    // The generator writes an SQLite installation of 4000 events over 5 days up to the given
    // clock, with 6 unresolved and 9 resolved discrepancies.
    const auto file = scratch_.path() / "installation.db";
    const auto generated =
        run_generator({"--out", file.string(), "--events", "4000", "--days", "5", "--clock",
                       "2026-03-15 09:30:00", "--unresolved", "6", "--resolved", "9"},
                      scratch_.path());
    ASSERT_EQ(generated.status, 0) << generated.err;
    test_db sqlite(file.string());

    std::string inserts;
    // Columns are grouped per table in SQLite's order, and one list names both the SELECT and the
    // INSERT, so values line up with columns.
    std::map<std::string, std::vector<std::string>> columns_of;
    for (const auto& c : sqlite.columns()) {
        columns_of[c.table].push_back(c.name);
    }
    for (const auto& [table, columns] : columns_of) {
        std::string names;
        for (const auto& c : columns) {
            names += (names.empty() ? "" : ", ") + c;
        }
        const auto rows = sqlite.query("SELECT " + names + " FROM " + table + " ORDER BY rowid");
        // Rows go in batches of at most 500 per INSERT; for example 1200 rows give statements of
        // 500, 500 and 200.
        for (std::size_t start = 0; start < rows.size(); start += 500) {
            inserts += "INSERT INTO " + table + " (" + names + ") VALUES ";
            for (std::size_t i = start; i < std::min(rows.size(), start + 500); ++i) {
                inserts += i == start ? "(" : ", (";
                for (std::size_t c = 0; c < rows[i].size(); ++c) {
                    inserts += (c ? ", " : "") + literal(rows[i][c]);
                }
                inserts += ")";
            }
            inserts += ";\n";
        }
    }
    ASSERT_NO_FATAL_FAILURE(run(inserts));

    // The window covers the five generated days up to the generator's clock.
    const std::map<std::string, cell> window{{"dtt_begin", "2026-03-10 09:30:00"},
                                             {"dtt_end", "2026-03-15 09:30:00"}};
    std::vector<std::string> from_sqlite;
    for (const auto& r : sqlite.query(discrepancy_list, window)) {
        std::string line;
        for (std::size_t c = 0; c < r.size(); ++c) {
            // Null becomes the text NULL, as the client prints it, so rows from both engines have
            // the same form.
            line += (c ? "\t" : "") + r[c].value_or("NULL");
        }
        from_sqlite.push_back(line);
    }
    auto from_mariadb = run(with_literals(discrepancy_list, window));
    // Sorting makes the comparison independent of the order in which each engine returns rows.
    std::sort(from_sqlite.begin(), from_sqlite.end());
    std::sort(from_mariadb.begin(), from_mariadb.end());
    // The 6 unresolved plus the 9 resolved discrepancies give 15 rows.
    EXPECT_EQ(from_sqlite.size(), 15U);
    EXPECT_EQ(from_mariadb, from_sqlite);

    for (const char* column : {"QUANTITY", "USERCOUNTREMAINING", "SYSTEMCOUNTREMAINING",
                               "USERDISPENSECOUNT", "SYSTEMDISPENSECOUNT"}) {
        SCOPED_TRACE(column);
        const std::string sum = "SELECT sum(" + std::string(column) + ") FROM EVENT";
        const auto in_mariadb = run(sum);
        ASSERT_EQ(in_mariadb.size(), 1U);
        // MariaDB prints a decimal with its full scale, such as 12.500000, where SQLite may give
        // 12.5; plain_number brings both to the same text.
        EXPECT_EQ(plain_number(in_mariadb[0]), plain_number(sqlite.scalar(sum)));
    }
}

} // namespace
} // namespace schema_test
