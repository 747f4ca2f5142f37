// The slice query of the previous-access report on SQLite: which statement answers for which
// controller type, the strict slice bounds, and the optional and required joins.

#include "app/globals.hpp"
#include "reportdefs/ds_prev_access.hpp"
#include "tests/prevaccess/prevaccess_fixture.hpp"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using pa_fixture::at;
using pa_fixture::event;
using pa_fixture::position_keys;

constexpr platform::date day{std::chrono::year{2026} / 3 / 10};

std::vector<long> sorted(std::vector<long> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

long retrieve_slice(ds_prev_access& ds, const position_keys& keys, platform::datetime later,
                    platform::date earlier) {
    return ds.retrieve(keys.logpos, keys.contkey, keys.spkey, keys.physpos, later, earlier);
}

class prevaccess_query : public ::testing::Test {
protected:
    void SetUp() override {
        gs_dbversion.clear();
        ds_ = std::make_unique<ds_prev_access>();
        ds_->settransobject(sqlca);
    }
    pa_fixture::connected_installation db_;
    std::unique_ptr<ds_prev_access> ds_;
};

// Accesses of every kind on day D; each controller type's keys must pick out exactly its own.
// A statement that answered for the wrong type would add rows, a missing type filter would
// repeat a row through a second statement.
TEST_F(prevaccess_query, each_controller_type_is_answered_by_its_own_statements) {
    const std::string t = at(day, 9, 0, 0);
    db_.exec(pa_fixture::insert_sql({
        {.key = 1, .date = t, .status = 18, .spkey = "100"},
        {.key = 2, .date = t, .status = 18, .spkey = "101"},
        {.key = 3, .date = t, .status = 99, .spkey = "100"},
        {.key = 4, .date = t, .status = 37, .ppkey = "200"},
        {.key = 5, .date = t, .status = 37, .spkey = "100", .ppkey = "200"},
        {.key = 6, .date = t, .status = 18, .spkey = "110"},
        {.key = 7, .date = t, .status = 37, .ppkey = "203"},
        {.key = 8, .date = t, .status = 18, .spkey = "120"},
        {.key = 9, .date = t, .status = 37, .ppkey = "201"},
        {.key = 10, .date = t, .status = 37, .ppkey = "202"},
        {.key = 11, .date = t, .status = 18, .ppkey = "201"},
        {.key = 12, .date = t, .status = 22, .spkey = "130"},
        {.key = 13, .date = t, .status = 37, .ppkey = "204"},
        {.key = 14, .date = t, .status = 37, .ppkey = "205"},
        {.key = 15, .date = t, .status = 18, .spkey = "190"},
        {.key = 16, .date = t, .status = 122, .spkey = "100"},
        {.key = 17, .date = t, .status = 12, .spkey = "160"},
        {.key = 18, .date = t, .status = 37, .spkey = "110", .ppkey = "203"},
    }));

    struct case_t {
        const char* name;
        position_keys keys;
        std::vector<long> expected;
    };
    const case_t cases[] = {
        // statement 1 by logical position (statuses in the list only), statement 2 for the
        // status-37 access on the bare physical position, not for the one with a supply position
        {"type 1", pa_fixture::type1, {1, 4, 5, 16}},
        // statement 5 by physical position; the bare physical position of a type-11
        // controller is not read, and statement 1 does not repeat its rows
        {"type 11", pa_fixture::type11, {6, 18}},
        // statement 4 by supply position key, once
        {"type 255", pa_fixture::type255, {8}},
        // statement 1 for its own supply position, statement 3 for status 37 on the type-9
        // sibling of the same terminal and cabinet only
        {"type 7", pa_fixture::type7, {9, 12}},
        {"type 8", pa_fixture::type8, {13, 17}},
        // a type-9 neighbour counts only beside types 7 and 8
        {"type 1 beside a type 9", pa_fixture::type1_beside_type9, {15}},
        {"null keys", {}, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const long rows = retrieve_slice(*ds_, c.keys, platform::datetime{day} + 12h, day);
        EXPECT_EQ(rows, static_cast<long>(c.expected.size()));
        EXPECT_EQ(sorted(pa_fixture::event_keys(*ds_)), c.expected);
    }
}

TEST_F(prevaccess_query, both_slice_bounds_are_strict) {
    // Slice: after 00:00:00 of D, before D 12:00:00.
    db_.exec(pa_fixture::insert_sql({
        {.key = 1, .date = at(day, 12, 0, 0), .spkey = "100"},
        {.key = 2, .date = at(day, 11, 59, 59), .spkey = "100"},
        {.key = 3, .date = at(day, 0, 0, 0), .spkey = "100"},
        {.key = 4, .date = at(day, 0, 0, 1), .spkey = "100"},
        {.key = 5, .date = at(platform::add_days(day, -1), 23, 59, 59), .spkey = "100"},
        {.key = 6, .date = at(day, 12, 0, 0), .status = 37, .ppkey = "200"},
        {.key = 7, .date = at(day, 0, 0, 0), .status = 37, .ppkey = "201"},
        {.key = 8, .date = at(day, 6, 0, 0), .status = 37, .ppkey = "201"},
    }));
    EXPECT_EQ(retrieve_slice(*ds_, pa_fixture::type1, platform::datetime{day} + 12h, day), 2);
    EXPECT_EQ(sorted(pa_fixture::event_keys(*ds_)), (std::vector<long>{2, 4}));
    EXPECT_EQ(retrieve_slice(*ds_, pa_fixture::type7, platform::datetime{day} + 12h, day), 1);
    EXPECT_EQ(pa_fixture::event_keys(*ds_), (std::vector<long>{8}));
}

TEST_F(prevaccess_query, optional_rows_keep_the_access_and_required_rows_drop_it) {
    const std::string t = at(day, 9, 0, 0);
    db_.exec(pa_fixture::insert_sql({
        {.key = 1, .date = t, .spkey = "100", .supplykey = "NULL"},
        {.key = 2, .date = t, .spkey = "100", .supplykey = "999"},
        {.key = 3, .date = t, .spkey = "100", .visitkey = "3"},
        {.key = 4, .date = t, .spkey = "100", .visitkey = "4"},
        {.key = 5, .date = t, .spkey = "100", .visitkey = "999"},
        {.key = 6, .date = t, .spkey = "100", .userkey = "999"},
        {.key = 7, .date = t, .spkey = "100", .userkey = "NULL"},
        {.key = 8, .date = t, .status = 13, .spkey = "100"},
        {.key = 9, .date = t, .spkey = "100", .visitkey = "1"},
        {.key = 10, .date = t, .spkey = "999"},
    }));
    db_.exec("INSERT INTO DSCRPLOG (DSCRPLOGKEY, DISCREPANCYEVENTKEY, RESOLUTIONEVENTKEY, "
             "RESOLUTIONFLAG) VALUES (1, 9, 2, 'Y');");
    ASSERT_EQ(retrieve_slice(*ds_, pa_fixture::type1, platform::datetime{day} + 12h, day), 6);
    // 6, 7: no user; 8: a status without its STATUS row; 10: no supply position
    EXPECT_EQ(sorted(pa_fixture::event_keys(*ds_)), (std::vector<long>{1, 2, 3, 4, 5, 9}));

    const auto& ds = *ds_;
    EXPECT_FALSE(ds.getitemstring(pa_fixture::row_of(ds, 1), "supply_generic_name"));
    EXPECT_FALSE(ds.getitemstring(pa_fixture::row_of(ds, 2), "supply_trade_name"));
    // visit 3 names a patient that does not exist but a location that does
    EXPECT_FALSE(ds.getitemstring(pa_fixture::row_of(ds, 3), "patient_last_name"));
    EXPECT_EQ(ds.getitemstring(pa_fixture::row_of(ds, 3), "location_number"), " 4 West ");
    // visit 4 has a patient but its location does not exist
    EXPECT_EQ(ds.getitemstring(pa_fixture::row_of(ds, 4), "patient_first_name"), "JANE");
    EXPECT_FALSE(ds.getitemstring(pa_fixture::row_of(ds, 4), "location_number"));
    EXPECT_FALSE(ds.getitemstring(pa_fixture::row_of(ds, 5), "bed_number"));
    EXPECT_EQ(ds.getitemstring(pa_fixture::row_of(ds, 9), "resolutionflag"), "Y");
    EXPECT_FALSE(ds.getitemstring(pa_fixture::row_of(ds, 1), "resolutionflag"));
}

// Rows are filled by position: one access with a distinct value in every column shows each
// one under its own name.
TEST_F(prevaccess_query, every_column_holds_its_own_select_item) {
    db_.exec(pa_fixture::insert_sql(event{.key = 41,
                                          .date = at(day, 9, 1, 2),
                                          .status = 18,
                                          .spkey = "100",
                                          .ppkey = "200",
                                          .visitkey = "1",
                                          .quantity = "3",
                                          .user_count = "11",
                                          .system_count = "12",
                                          .user_dispense = "13",
                                          .system_dispense = "14",
                                          .postdate = "'" + at(day, 9, 3, 4) + "'"}));
    db_.exec("INSERT INTO DSCRPLOG (DSCRPLOGKEY, DISCREPANCYEVENTKEY, RESOLUTIONFLAG) VALUES "
             "(1, 41, 'Y');");
    ASSERT_EQ(retrieve_slice(*ds_, pa_fixture::type1, platform::datetime{day} + 12h, day), 1);
    const auto& ds = *ds_;
    const struct {
        const char* column;
        const char* text;
    } texts[] = {
        {"cspdescription", "Pocket 3"},     {"patient_first_name", " JANE "},
        {"patient_id_number", " 123"},      {"patient_last_name", "DOE "},
        {"location_number", " 4 West "},    {"bed_number", " B2 "},
        {"status_description", "Dispense"}, {"user_first_name", "ANN"},
        {"user_last_name", "SMITH"},        {"supply_size", "2.5"},
        {"supply_size_units", "mL"},        {"supply_generic_name", "morphine"},
        {"supply_trade_name", "Morphex"},   {"resolutionflag", "Y"},
        {"ppdescription", "Bare 4"},
    };
    for (const auto& c : texts) {
        EXPECT_EQ(ds.getitemstring(1, c.column), c.text) << c.column;
    }
    const struct {
        const char* column;
        long number;
    } numbers[] = {
        {"ceventkey", 41},
        {"system_count_remaining", 12},
        {"user_count_remaining", 11},
        {"event_status", 18},
        {"quantity", 3},
        {"systemdispensecount", 14},
        {"userdispensecount", 13},
    };
    for (const auto& c : numbers) {
        const auto v = ds.getitemnumber(1, c.column);
        ASSERT_TRUE(v) << c.column;
        EXPECT_EQ(v->to_int64(), c.number) << c.column;
    }
    EXPECT_EQ(ds.getitemdatetime(1, "eventdate"), platform::datetime{day} + 9h + 1min + 2s);
    EXPECT_EQ(ds.getitemdatetime(1, "eventpostdate"), platform::datetime{day} + 9h + 3min + 4s);
}

} // namespace
