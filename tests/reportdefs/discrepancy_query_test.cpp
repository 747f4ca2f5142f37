// The discrepancy list and the resolution detail retrieved from real installations: SQLite and,
// with the test server, MariaDB in Oracle mode. Each case runs on both.

#include "platform/engine/datastore.hpp"
#include "reportdefs/ds_discrepancy.hpp"
#include "reportdefs/ds_discrp_resolution.hpp"
#include "tests/reportdefs/discrepancy_installation.hpp"
#include "tests/support/servers.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::decimal;
using platform::make_datetime;
using platform::engine::print_context;

// make_datetime returns an optional and is dereferenced directly. These two bounds are the window
// that the installation's rows are built around.
const auto window_begin = *make_datetime(2012, 6, 19, 8, 0, 0);
const auto window_end = *make_datetime(2012, 6, 19, 17, 0, 0);

// Each case runs once per backend name. "mariadb" builds the MariaDB installation; any other name
// uses SQLite. Every test gets a new installation, so a test that drops a table affects no other
// test.
class discrepancy_query : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "mariadb") {
            CNTVAR_REQUIRE_MARIADB(admin);
            db_ = discrepancy_test::make_mariadb_installation(admin);
        } else {
            db_ = discrepancy_test::make_sqlite_installation();
        }
        db_->configure(session_);
        // connect returns 0 on success. On failure, sqlerrtext gives the reason.
        ASSERT_EQ(session_.connect(), 0) << session_.sqlerrtext();
        // Both datastores share the one session and so see the same database.
        list_.settransobject(session_);
        detail_.settransobject(session_);
    }
    void TearDown() override { session_.disconnect(); }

    /// Event keys of the list, sorted: the query has no order of its own.
    std::vector<long> listed() const {
        std::vector<long> keys;
        for (long row = 1; row <= list_.rowcount(); ++row) {
            // Rows are numbered from 1. to_int64 gives an optional that is dereferenced, so a
            // missing key cannot be turned into a number.
            keys.push_back(static_cast<long>(*list_.getitemdecimal(row, "event_key")->to_int64()));
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // Returns 0 when the key is not listed, which no real row can be because rows start at 1. The
    // callers assert a nonzero result.
    long row_of(long event_key) const {
        for (long row = 1; row <= list_.rowcount(); ++row) {
            if (list_.getitemdecimal(row, "event_key") == decimal(event_key)) {
                return row;
            }
        }
        return 0;
    }

    /// The list's layout object that shows a field (not its caption).
    const platform::engine::layout_object& value_object(const std::string& name) const {
        for (const auto& o : list_.layout().objects) {
            // A caption text object can share a column's name, so text objects are skipped. It
            // throws when no other object has the name.
            if (o.name == name && o.kind != platform::engine::object_kind::text) {
                return o;
            }
        }
        throw std::runtime_error("no value object " + name);
    }

    /// The text the list's layout shows for a column object in a row.
    std::string shown(long row, const std::string& object) const {
        return list_.display_text(row, value_object(object), print_context{});
    }

    // Members are destroyed in reverse order, so the datastores and session go before db_, and the
    // installation outlives the session.
    std::unique_ptr<discrepancy_test::installation> db_;
    platform::db::session session_;
    ds_discrepancy list_;
    ds_discrp_resolution detail_;
};

TEST_P(discrepancy_query, list_holds_flagged_events_of_the_window_with_every_required_row) {
    // Both bounds are inclusive (101 at the start, 102 at the end); 103/104 lie a second
    // outside; 105/106 are not flagged 'Y'; 108-116 each miss one joined row.
    EXPECT_EQ(list_.retrieve({window_begin, window_end}), 3);
    EXPECT_EQ(listed(), (std::vector<long>{101, 102, 117}));
}

TEST_P(discrepancy_query, list_window_can_exclude_either_bound_by_one_second) {
    // Moving each bound one second inward drops 101 at 08:00:00 and 102 at 17:00:00, leaving only
    // 117 at 12:30:00.
    EXPECT_EQ(list_.retrieve(
                  {*make_datetime(2012, 6, 19, 8, 0, 1), *make_datetime(2012, 6, 19, 16, 59, 59)}),
              1);
    EXPECT_EQ(listed(), (std::vector<long>{117}));
}

TEST_P(discrepancy_query, list_columns_read_in_their_kinds) {
    ASSERT_EQ(list_.retrieve({window_begin, window_end}), 3);
    const long row = row_of(101);
    ASSERT_NE(row, 0);
    EXPECT_EQ(list_.getitemdatetime(row, "event_date"), window_begin);
    EXPECT_EQ(list_.getitemstring(row, "status_description"), "Dispense");
    // Stored leading and trailing spaces come back unchanged. The computed user_name trims them:
    // 'SMITH  ' and ' ANN' give "SMITH, ANN".
    EXPECT_EQ(list_.getitemstring(row, "user_first_name"), " ANN");
    EXPECT_EQ(list_.getitemstring(row, "user_last_name"), "SMITH  ");
    EXPECT_EQ(list_.getitemstring(row, "supply_generic_name"), "Morphine");
    EXPECT_EQ(list_.getitemstring(row, "resolution_flag"), "Y");
    EXPECT_EQ(list_.getitemdecimal(row, "resolutioneventkey"), decimal(901));
    EXPECT_EQ(list_.getitemnumber(row, "resolution_event_status"), decimal(19));
    EXPECT_EQ(list_.getitemstring(row, "dt"), "DT-EAST");
    EXPECT_EQ(list_.getitemnumber(row, "cntvar_event_userkey"), decimal(1));
    EXPECT_EQ(list_.getitemnumber(row, "dea_schedule"), decimal(2));
    EXPECT_EQ(list_.getitemstring(row, "user_name"), "SMITH, ANN");
    EXPECT_EQ(list_.getitemstring(row, "cf_resolution_flag"), "Yes");
}

TEST_P(discrepancy_query, list_code_tables_are_separate_domains) {
    ASSERT_EQ(list_.retrieve({window_begin, window_end}), 3);
    struct display_case {
        long event_key;
        const char* object;
        const char* expected;
    };
    // The same stored number maps differently per column. For example, 38 shows "Dpt Chrg" as a
    // resolution status but "Legend" as a DEA schedule, and a NULL schedule shows "". Bob's NULL
    // last name gives ", BOB".
    const display_case cases[] = {
        {101, "resolution_event_status", "Pat Cred"},
        {101, "dea_schedule", "II"},
        {101, "resolution_flag", "Yes"},
        {101, "event_date", "06/19/2012 08:00"},
        {102, "resolution_event_status", "Dpt Chrg"},
        {102, "dea_schedule", "Legend"},
        {102, "resolution_flag", "No"},
        {102, "user_name", ", BOB"},
        {117, "dea_schedule", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.event_key) + " " + c.object);
        const long row = row_of(c.event_key);
        ASSERT_NE(row, 0);
        EXPECT_EQ(shown(row, c.object), c.expected);
    }
    // The list's own copy of the resolution text is laid out but never shown.
    for (long row = 1; row <= list_.rowcount(); ++row) {
        EXPECT_FALSE(list_.visible(row, value_object("cf_resolution_flag"), print_context{}));
        EXPECT_TRUE(list_.visible(row, value_object("resolution_flag"), print_context{}));
    }
    // The program reads stored values, never the display.
    EXPECT_EQ(list_.getitemstring(row_of(102), "resolution_flag"), std::nullopt);
    EXPECT_EQ(list_.getitemstring(row_of(102), "cf_resolution_flag"), "No");
}

TEST_P(discrepancy_query, find_picks_the_first_unresolved_row) {
    ASSERT_EQ(list_.retrieve({window_begin, window_end}), 3);
    long first_unresolved = 0;
    // The loop walks backwards, so the last assignment is the lowest row number whose flag is
    // NULL. find over 101's row alone gives 0 because 101 is flagged 'Y'.
    for (long row = list_.rowcount(); row >= 1; --row) {
        if (!list_.getitemstring(row, "resolution_flag")) {
            first_unresolved = row;
        }
    }
    ASSERT_NE(first_unresolved, 0);
    EXPECT_EQ(list_.find("IsNull(resolution_flag)", 1, list_.rowcount()), first_unresolved);
    EXPECT_EQ(list_.find("IsNull(resolution_flag)", row_of(101), row_of(101)), 0);
}

TEST_P(discrepancy_query, detail_of_a_full_discrepancy) {
    ASSERT_EQ(detail_.retrieve({decimal(101)}), 1);
    EXPECT_EQ(detail_.getitemstring(1, "discrepancy_resolution"), "Counted again");
    EXPECT_EQ(detail_.getitemnumber(1, "supply_position_quantity"), *decimal::parse("12.5"));
    EXPECT_EQ(detail_.getitemdecimal(1, "cdiscrepancyeventkey"), decimal(101));
    EXPECT_EQ(detail_.getitemstring(1, "cresolutionflag"), "Y");
    EXPECT_EQ(detail_.getitemstring(1, "supply_trade_name"), "MS Contin");
    EXPECT_EQ(detail_.getitemstring(1, "supply_generic_name"), "Morphine");
    EXPECT_EQ(detail_.getitemstring(1, "supply_strength"), "10 mg");
    EXPECT_EQ(detail_.getitemstring(1, "spdescription"), "Drawer 1 Pocket 3");
    EXPECT_EQ(detail_.getitemnumber(1, "quantity"), *decimal::parse("-2.5"));
    EXPECT_EQ(detail_.getitemnumber(1, "user_dispense_count"), *decimal::parse("1.23456"));
    EXPECT_EQ(detail_.getitemdecimal(1, "resolution_userkey"), decimal(2));
    EXPECT_EQ(detail_.getitemdecimal(1, "controllerkey"), decimal(1));
    EXPECT_EQ(detail_.getitemdecimal(1, "logicalposition"), decimal(3));
    EXPECT_EQ(detail_.getitemdecimal(1, "physicalposition"), decimal(4));
    EXPECT_EQ(detail_.getitemdecimal(1, "supplypositionkey"), decimal(1));
    EXPECT_EQ(detail_.getitemdecimal(1, "deaschedule"), decimal(2));
    EXPECT_EQ(detail_.getitemdatetime(1, "eventpostdate"), make_datetime(2012, 6, 19, 8, 5, 9));
    EXPECT_EQ(detail_.getitemstring(1, "customerdefinedclassdescription"), "Narcotics");

    struct text_case {
        const char* field;
        const char* expected;
    };
    // Worked examples: size " 2.5 " with units "mg" gives "2.5 mg"; ' 4 West ' with bed B2 gives
    // "4 West/B2". A quantity of -2.5 shows as "2.5", a user count remaining of -1.5 keeps its
    // sign, and 1.23456 shows to four places as "1.2346".
    const text_case computed[] = {
        {"patient_name", "DOE, JANE - 123"},
        {"location", "4 West/B2"},
        {"size_and_units", "2.5 mg"},
        {"cf_quantity", "2.5"},
        {"cf_ucr", "-1.5"},
        {"cf_udc", "1.2346"},
        {"cf_scr", "3"},
        {"cf_sdc", "2"},
    };
    for (const auto& c : computed) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(detail_.getitemstring(1, c.field), c.expected);
    }
}

TEST_P(discrepancy_query, detail_keeps_events_without_their_optional_rows) {
    struct optional_case {
        long event_key;
        const char* what;
        std::optional<std::string> bed, patient_last_name, location_number, class_description;
        const char* patient_name;
        const char* location;
        const char* size_and_units;
    };
    // A missing patient gives an empty name, and missing location parts still leave the "/"
    // separator. For 117, size "vial" with NULL units keeps a trailing space: "vial ".
    const optional_case cases[] = {
        {102, "no visit", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", "/", "tab"},
        {117, "visit without patient or location, supply whose class is missing", "B7",
         std::nullopt, std::nullopt, std::nullopt, "", "/B7", "vial "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(detail_.retrieve({decimal(c.event_key)}), 1);
        EXPECT_EQ(detail_.getitemstring(1, "bed_number"), c.bed);
        EXPECT_EQ(detail_.getitemstring(1, "patient_last_name"), c.patient_last_name);
        EXPECT_EQ(detail_.getitemstring(1, "patient_first_name"), std::nullopt);
        EXPECT_EQ(detail_.getitemstring(1, "patient_id_number"), std::nullopt);
        EXPECT_EQ(detail_.getitemstring(1, "location_number"), c.location_number);
        EXPECT_EQ(detail_.getitemstring(1, "customerdefinedclassdescription"), c.class_description);
        EXPECT_EQ(detail_.getitemstring(1, "patient_name"), c.patient_name);
        EXPECT_EQ(detail_.getitemstring(1, "location"), c.location);
        EXPECT_EQ(detail_.getitemstring(1, "size_and_units"), c.size_and_units);
        EXPECT_EQ(detail_.getitemstring(1, "cresolutionflag"), std::nullopt);
    }
}

TEST_P(discrepancy_query, detail_needs_log_row_supply_and_supply_position_only) {
    struct required_case {
        long event_key;
        const char* what;
        long rows;
    };
    const required_case cases[] = {
        {110, "no discrepancy log row", 0},
        {116, "supply missing", 0},
        {111, "supply position missing", 0},
        {999, "no such event", 0},
        {108, "no resolving event: not needed here", 1},
        {113, "display terminal missing: not needed here", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting before each retrieve makes rowcount reflect only this case and not rows left
        // from the previous one.
        detail_.reset();
        EXPECT_EQ(detail_.retrieve({decimal(c.event_key)}), c.rows);
        EXPECT_EQ(detail_.rowcount(), c.rows);
    }
}

TEST_P(discrepancy_query, a_failing_list_query_gives_minus_one_and_no_rows) {
    ASSERT_EQ(list_.retrieve({window_begin, window_end}), 3);
    // Ending the session's transaction first lets the installation's separate connection drop the
    // table.
    session_.commit();
    db_->execute("DROP TABLE DT");
    // After a failed retrieve, the three rows from the earlier retrieve are gone as well.
    EXPECT_EQ(list_.retrieve({window_begin, window_end}), -1);
    EXPECT_EQ(list_.rowcount(), 0);
}

// The name generator adds the backend name to each test name, for example
// "backends/discrepancy_query.x/sqlite".
INSTANTIATE_TEST_SUITE_P(backends, discrepancy_query, testing::Values("sqlite", "mariadb"),
                         [](const auto& param_info) { return param_info.param; });

} // namespace
