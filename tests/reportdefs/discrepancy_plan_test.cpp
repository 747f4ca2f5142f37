// The list and detail queries must ride on the schema's indexes: per-discrepancy cost may not
// grow with the event table. SQLite's plan shows a full pass over a table as "SCAN".

#include "reportdefs/dff_discrp_resolution.hpp"
#include "reportdefs/dtb_discrepancy.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An in-memory SQLite database with the schema and no rows. Plans here depend only on the schema's
// tables and indexes, not on data.
class query_plan : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        std::ifstream in(std::filesystem::path(CNTVAR_SOURCE_DIR) / "schema" / "sqlite.sql");
        std::stringstream schema;
        schema << in.rdbuf();
        ASSERT_EQ(sqlite3_exec(db_, schema.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
    }
    void TearDown() override { sqlite3_close(db_); }

    /// The detail lines of the plan of a query.
    std::vector<std::string> plan(const std::string& sql) const {
        sqlite3_stmt* stmt = nullptr;
        const std::string explain = "EXPLAIN QUERY PLAN " + sql;
        // If prepare fails, stmt stays null and the loop is skipped. The empty result then fails
        // the callers' ASSERT_FALSE(lines.empty()).
        EXPECT_EQ(sqlite3_prepare_v2(db_, explain.c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
        std::vector<std::string> lines;
        while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
            // Column 3 of EXPLAIN QUERY PLAN output is the detail text, such as "SEARCH EVENT_A
            // USING INDEX …".
            lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
        }
        sqlite3_finalize(stmt);
        return lines;
    }

    sqlite3* db_ = nullptr;
};

TEST_F(query_plan, list_and_detail_search_every_table_through_a_key_or_index) {
    const std::pair<const char*, std::string> queries[] = {
        {"dtb_discrepancy", dtb_discrepancy_definition().sql},
        {"dff_discrp_resolution", dff_discrp_resolution_definition().sql},
    };
    for (const auto& [name, sql] : queries) {
        SCOPED_TRACE(name);
        const auto lines = plan(sql);
        ASSERT_FALSE(lines.empty());
        for (const auto& line : lines) {
            // rfind with position 0 tests for a prefix. Any plan line that does not start with
            // "SEARCH ", including a "SCAN" line, fails the test.
            EXPECT_EQ(line.rfind("SEARCH ", 0), 0U) << line;
        }
    }
}

TEST_F(query_plan, list_starts_from_the_flagged_events_of_the_window) {
    const auto lines = plan(dtb_discrepancy_definition().sql);
    ASSERT_FALSE(lines.empty());
    // The first plan line is the outermost loop of the join, so the list must be driven from
    // EVENT_A through the EVENT_DISCREPANCY_DATE index.
    EXPECT_NE(lines.front().find("EVENT_A USING INDEX EVENT_DISCREPANCY_DATE"), std::string::npos)
        << lines.front();
}

} // namespace
