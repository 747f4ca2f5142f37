// The slice query rides on indexes: no statement reads the event table from end to end,
// whether or not the planner has statistics about the installation.

#include "platform/db/bind_text.hpp"
#include "reportdefs/dtb_prevaccess_w_hdr.hpp"
#include "reportdefs/dtb_prevaccess_w_hdr_41.hpp"
#include "tests/support/sqlite_installation.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The query plan lines SQLite chooses for a definition's query with typical arguments.
std::vector<std::string> plan(const std::filesystem::path& file, const std::string& sql) {
    // The named arguments are rewritten as positional ones and bound by position: the two dates
    // get fixed timestamps and every other argument gets 3, so the plan matches a realistic call.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const auto positional = platform::db::to_positional(sql);
    const std::string text = "EXPLAIN QUERY PLAN " + positional.text;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, text.c_str(), -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    for (std::size_t i = 0; i < positional.names.size(); ++i) {
        const std::string& name = positional.names[i];
        // SQLite numbers its parameters from 1.
        const int index = static_cast<int>(i) + 1;
        if (name == "adt_event") {
            sqlite3_bind_text(stmt, index, "2026-03-10 14:30:00", -1, SQLITE_STATIC);
        } else if (name == "adt_end_date") {
            sqlite3_bind_text(stmt, index, "2026-03-10 00:00:00", -1, SQLITE_STATIC);
        } else {
            sqlite3_bind_int(stmt, index, 3);
        }
    }
    std::vector<std::string> lines;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // Column 3 of an EXPLAIN QUERY PLAN row is its detail text, for example "SCAN EVENT" or
        // "SEARCH EVENT USING INDEX …".
        lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return lines;
}

// Passes only when the plan is non-empty, no line starts with "SCAN EVENT", and at least one line
// searches EVENT through an index; rfind at position 0 tests for a prefix.
void expect_no_event_scan(const std::vector<std::string>& lines) {
    ASSERT_FALSE(lines.empty());
    std::size_t event_searches = 0;
    for (const std::string& line : lines) {
        EXPECT_NE(line.rfind("SCAN EVENT", 0), 0u) << line;
        if (line.rfind("SEARCH EVENT USING INDEX", 0) == 0) {
            ++event_searches;
        }
    }
    EXPECT_GT(event_searches, 0u);
}

// Cabinets with controllers of each type, supply and physical positions, and accesses spread
// over 60 days, so that the planner's statistics describe a busy installation.
std::string busy_installation() {
    // Wrapped in one transaction so that tens of thousands of inserts commit together.
    std::string sql = "BEGIN;";
    const int types[] = {1, 11, 255, 7, 9};
    for (int c = 1; c <= 50; ++c) {
        // Controller types cycle by c mod 5, so c 1 is type 11 and c 5 is type 1; every five
        // controllers share a cabinet.
        const int type = types[c % 5];
        sql += "INSERT INTO CTRLR VALUES (" + std::to_string(c) + ", " + std::to_string(type) +
               ", " + std::to_string(c / 5 + 1) + ", " + std::to_string(c / 5 + 1) + ", NULL);";
        for (int p = 1; p <= 20; ++p) {
            // Keys are c×100+p with p at most 20, so they never collide; c 3, p 7 gives 307.
            const int key = c * 100 + p;
            sql += "INSERT INTO SUPPLYPO VALUES (" + std::to_string(key) + ", " +
                   std::to_string(c) + ", " + std::to_string(c / 5 + 1) + ", " + std::to_string(p) +
                   ", " + std::to_string(p) + ", 'P', 1, 1);";
            sql += "INSERT INTO PHYSICALPOSITION VALUES (" + std::to_string(key) + ", " +
                   std::to_string(c) + ", " + std::to_string(p) + ", 'PP');";
        }
    }
    sql += "INSERT INTO STATUS VALUES (18, 'Dispense'); INSERT INTO STATUS VALUES (37, 'Access');";
    sql += "INSERT INTO USERS VALUES (1, 'U', 'A', 'B');";
    for (int e = 1; e <= 30000; ++e) {
        // Spreads events over existing positions: for e 1, 7919 mod 5000 is 2919, giving
        // (29+1)×100 + 19+1 = 3020, which is controller 30, position 20.
        const int position = (e * 7919) % 5000;
        const int key = (position / 100 + 1) * 100 + position % 20 + 1;
        char date[32];
        // e mod 60 gives a month 1 to 3 and a day 1 to 28, so 60 distinct days; e mod 60 of 59
        // gives 2026-03-04.
        std::snprintf(date, sizeof date, "2026-%02d-%02d %02d:%02d:00", 1 + (e % 60) / 28,
                      1 + (e % 60) % 28, e % 24, e % 60);
        // Every tenth event is a bare access with status 37 and no supply position, so both
        // position paths have data.
        const bool bare = e % 10 == 0;
        sql += "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
               "SUPPLYPOSITIONKEY, PHYSICALPOSITIONKEY, QUANTITY) VALUES (" +
               std::to_string(e) + ", '" + date + "', " + (bare ? "37" : "18") + ", 1, 1, " +
               (bare ? "NULL" : std::to_string(key)) + ", " + std::to_string(key) + ", 1);";
    }
    return sql + "COMMIT;";
}

TEST(prevaccess_plan, no_statement_scans_the_event_table) {
    // With no data, with data but no statistics, and with ANALYZE statistics, the planner may
    // choose differently, so all three are checked.
    test_support::sqlite_installation empty;
    test_support::sqlite_installation busy;
    busy.exec(busy_installation());
    test_support::sqlite_installation analysed;
    analysed.exec(busy_installation() + "ANALYZE;");

    const struct {
        const char* name;
        const test_support::sqlite_installation& db;
    } installations[] = {{"empty", empty}, {"busy", busy}, {"busy, analysed", analysed}};
    for (const auto& i : installations) {
        SCOPED_TRACE(i.name);
        expect_no_event_scan(plan(i.db.file(), dtb_prevaccess_w_hdr_definition().sql));
    }
}

TEST(prevaccess_plan, variant_scans_no_event_table_on_a_41_schema) {
    test_support::sqlite_installation db;
    // Turns the schema into a 4.1 one; the index goes first because SQLite refuses to drop a
    // column that an index still uses.
    db.exec(busy_installation() + "DROP INDEX EVENT_PHYSPOS_DATE; ALTER TABLE EVENT DROP COLUMN "
                                  "PHYSICALPOSITIONKEY; DROP TABLE PHYSICALPOSITION; ANALYZE;");
    expect_no_event_scan(plan(db.file(), dtb_prevaccess_w_hdr_41_definition().sql));
}

} // namespace
