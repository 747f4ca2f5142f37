// Retrieval of the report run window: the discrepancy list of the report window's bounds, the
// first row made current, the resolution detail emptied, and the read transaction ended.

#include "app/globals.hpp"
#include "platform/events/event_loop.hpp"
#include "reportdefs/ds_discrepancy.hpp"
#include "reportdefs/ds_discrp_resolution.hpp"
#include "run/w_autorpt.hpp"
#include "tests/support/sqlite_installation.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using platform::datetime;

// Discrepancy n happens at the n-th moment.
const char* const moments[] = {
    "2012-06-19 23:59:59", "2012-06-20 00:00:00", "2012-06-20 03:00:00",
    "2012-06-20 07:03:07", "2012-06-20 07:03:08",
};

// Builds one BEGIN…COMMIT script against an empty installation. It adds the rows a dispense event
// refers to, and event 100, which every log row below names as its resolution event. Then, for
// each moment, it adds a discrepancy event flagged 'Y' and a DSCRPLOG row that share the key.
std::string installation_sql() {
    std::string sql = "BEGIN;\n"
                      "INSERT INTO STATUS VALUES (18, 'Dispense');\n"
                      "INSERT INTO DT (DTKEY, NODENAME) VALUES (1, 'DT1');\n"
                      "INSERT INTO CTRLR (CONTROLLERKEY, CONTROLLERTYPEKEY, DTKEY, CABINETKEY) "
                      "VALUES (1, 1, 1, 1);\n"
                      "INSERT INTO USERS (USERKEY, USERLASTNAME) VALUES (1, 'SMITH');\n"
                      "INSERT INTO SUPPLY (SUPPLYKEY, SUPPLYGENERICNAME) VALUES (1, 'saline');\n"
                      "INSERT INTO SUPPLYPO (SUPPLYPOSITIONKEY, CONTROLLERKEY, LOGICALPOSITION, "
                      "SUPPLYKEY) VALUES (1, 1, 1, 1);\n"
                      "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY) "
                      "VALUES (100, '2012-06-20 07:00:00', 18, 1);\n";
    for (std::size_t i = 0; i < std::size(moments); ++i) {
        // Keys start at 1, so the n-th moment gets event and log key n. For example, moments[2]
        // "2012-06-20 03:00:00" becomes event 3, and the expected key lists below depend on this
        // numbering.
        const std::string n = std::to_string(i + 1);
        sql += "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
               "SUPPLYPOSITIONKEY, DISCREPANCYFLAG) VALUES (" +
               n + ", '" + moments[i] + "', 18, 1, 1, 1, 'Y');\n";
        sql += "INSERT INTO DSCRPLOG (DSCRPLOGKEY, DISCREPANCYEVENTKEY, RESOLUTIONEVENTKEY) "
               "VALUES (" +
               n + ", " + n + ", 100);\n";
    }
    return sql + "COMMIT;\n";
}

// Returns the optional unchanged, so a bound built from text and a missing bound (std::nullopt)
// have the same type in the case table.
std::optional<datetime> at(const char* text) {
    return platform::parse_datetime(text);
}

// Walks rows 1 to rowcount and reads "event_key" from each. A missing value, or one that does not
// convert to a 64-bit integer, becomes -1, so such a row shows up in the compared vector instead
// of being dropped.
std::vector<long> event_keys(const platform::engine::datastore& list) {
    std::vector<long> keys;
    for (long row = 1; row <= list.rowcount(); ++row) {
        keys.push_back(static_cast<long>(
            list.getitemdecimal(row, "event_key").value_or(-1).to_int64().value_or(-1)));
    }
    return keys;
}

class retrieval : public ::testing::Test {
protected:
    // Settings must be written before ue_connect reads them, and ue_init_cntvar runs only after a
    // connection is made. A fatal assertion here stops the test before its body runs.
    void SetUp() override {
        gs_ini_file = "kto.ini";
        db_.exec(installation_sql());
        db_.write_kto_ini(db_.database_section());
        window_.is_report = "discrepancy report";
        window_.is_rpt4 = "disc";
        ASSERT_EQ(window_.ue_connect(), 0);
        window_.ue_init_cntvar();
    }
    void TearDown() override {
        sqlca.disconnect();
        ::unsetenv("KTO_INI");
    }

    // Another program's write to the installation: refused while this session still holds a
    // read transaction on it.
    int write_from_outside() const {
        // This connection sets no busy timeout, so a lock held by the window's session makes the
        // insert fail at once with SQLITE_BUSY instead of waiting. When the insert succeeds, the
        // row stays in the file.
        sqlite3* other = nullptr;
        sqlite3_open(db_.file().c_str(), &other);
        const int rc = sqlite3_exec(other, "INSERT INTO DT (DTKEY, NODENAME) VALUES (99, 'DT99')",
                                    nullptr, nullptr, nullptr);
        sqlite3_close(other);
        return rc;
    }

    // Members are built in declaration order, so the installation and loop_ exist before window_
    // is constructed with a reference to loop_. They are destroyed after it.
    test_support::sqlite_installation db_{"2012-06-20 07:03:07"};
    platform::events::event_loop loop_;
    w_autorpt window_{loop_};
};

TEST_F(retrieval, list_holds_the_discrepancies_between_the_bounds) {
    // Worked case "both bounds inclusive": 00:00:00 to 07:03:07 keeps keys 2, 3 and 4. Moment 1
    // falls one second before the start and moment 5 one second after the end. A missing start
    // yields an empty list, not an unbounded one.
    const struct {
        const char* name;
        std::optional<datetime> start, end;
        std::vector<long> keys;
    } cases[] = {
        {"both bounds inclusive", at("2012-06-20 00:00:00"), at("2012-06-20 07:03:07"), {2, 3, 4}},
        {"a window of one second", at("2012-06-20 03:00:00"), at("2012-06-20 03:00:00"), {3}},
        {"after the clock", at("2012-06-20 07:03:08"), at("2012-06-21 00:00:00"), {5}},
        {"nothing in the window", at("2012-06-20 04:00:00"), at("2012-06-20 06:00:00"), {}},
        {"no start", std::nullopt, at("2012-06-20 07:03:07"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What the previous run of the data sets left: a whole list with its last row current,
        // and a discrepancy's detail.
        ASSERT_EQ(
            window_.ids_cntvars->retrieve({at("2012-06-01 00:00:00"), at("2012-06-30 00:00:00")}),
            5);
        window_.ids_cntvars->setrow(5);
        ASSERT_EQ(window_.ids_detail->retrieve({platform::value(3LL)}), 1);

        // ue_retrieve takes its bounds from these two members, not from arguments.
        window_.idtt_rptcrit = c.start;
        window_.idtt_now = c.end;
        EXPECT_EQ(window_.ue_retrieve(), 0);
        EXPECT_EQ(event_keys(*window_.ids_cntvars), c.keys);
        // After the retrieval, the first row becomes current even though row 5 was current before.
        // An empty list has no current row, which shows as 0.
        EXPECT_EQ(window_.ids_cntvars->getrow(), c.keys.empty() ? 0 : 1);
        EXPECT_EQ(window_.ids_detail->rowcount(), 0);
    }
}

TEST_F(retrieval, the_read_transaction_ends_with_the_retrieval) {
    window_.idtt_rptcrit = at("2012-06-20 00:00:00");
    window_.idtt_now = at("2012-06-20 07:03:07");
    // A retrieval alone keeps the installation locked against writers...
    ASSERT_EQ(window_.ids_cntvars->retrieve({window_.idtt_rptcrit, window_.idtt_now}), 3);
    ASSERT_EQ(write_from_outside(), SQLITE_BUSY);
    // ...the window's retrieval does not.
    window_.ue_retrieve();
    EXPECT_EQ(sqlca.sqlcode(), 0);
    EXPECT_EQ(write_from_outside(), SQLITE_OK);
}

TEST_F(retrieval, another_report_kind_retrieves_nothing_but_still_commits) {
    window_.idtt_rptcrit = at("2012-06-20 00:00:00");
    window_.idtt_now = at("2012-06-20 07:03:07");
    // This five-row retrieval both fills the list and leaves a read transaction open, which the
    // write at the end must find closed.
    ASSERT_EQ(window_.ids_cntvars->retrieve({at("2012-06-01 00:00:00"), at("2012-06-30 00:00:00")}),
              5);
    // "error" is the value ue_init gives an unrecognised report kind. With it, ue_retrieve keeps
    // the five rows already in place, still returns 0, and releases the lock.
    window_.is_rpt4 = "error";
    EXPECT_EQ(window_.ue_retrieve(), 0);
    EXPECT_EQ(window_.ids_cntvars->rowcount(), 5);
    EXPECT_EQ(write_from_outside(), SQLITE_OK);
}

} // namespace
