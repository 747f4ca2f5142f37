// The previous-access search on a version 4.1 installation, which has no PHYSICALPOSITION
// table and no EVENT.PHYSICALPOSITIONKEY column.

#include "app/globals.hpp"
#include "prevaccess/w_prevaccess_popup.hpp"
#include "reportdefs/ds_prev_access.hpp"
#include "tests/prevaccess/prevaccess_fixture.hpp"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using pa_fixture::at;

// Every event time below is built from this fixed day.
constexpr platform::date D{std::chrono::year{2026} / 3 / 10};

// Keys 1, 3 and 4 sit on the supply positions of types 1, 11 and 255. Key 5 has status 99 and key
// 6 lies three days before D; neither is found in a search of D alone. The rows go in before the
// drop, so the insert runs against the full schema.
class version_41_installation : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string t = at(D, 9, 0, 0);
        db_.exec(pa_fixture::insert_sql({
            {.key = 1, .date = t, .status = 18, .spkey = "100"},
            {.key = 2, .date = at(D, 10, 0, 0), .status = 37, .spkey = "100"},
            {.key = 3, .date = t, .status = 18, .spkey = "110"},
            {.key = 4, .date = t, .status = 18, .spkey = "120"},
            {.key = 5, .date = t, .status = 99, .spkey = "100"},
            {.key = 6, .date = at(platform::add_days(D, -3), 9, 0, 0), .spkey = "100"},
        }));
        // What a 4.1 schema lacks.
        db_.exec("DROP INDEX EVENT_PHYSPOS_DATE; ALTER TABLE EVENT DROP COLUMN "
                 "PHYSICALPOSITIONKEY; DROP TABLE PHYSICALPOSITION;");
    }
    // The version is cleared so that later tests get the main definition again.
    void TearDown() override { gs_dbversion.clear(); }

    pa_fixture::connected_installation db_;
};

TEST_F(version_41_installation, variant_answers_every_supply_position_statement) {
    // The version is set before ds is built, because the assertion just after construction shows
    // that the data object has already been chosen by then.
    gs_dbversion = "4.1.3";
    ds_prev_access ds;
    ASSERT_EQ(ds.dataobject(), "dtb_prevaccess_w_hdr_41");
    ds.settransobject(sqlca);
    const struct {
        const char* name;
        pa_fixture::position_keys keys;
        std::vector<long> expected;
    } cases[] = {
        {"type 1", pa_fixture::type1, {1, 2}},
        {"type 11", pa_fixture::type11, {3}},
        {"type 255", pa_fixture::type255, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each statement searches from 12:00 on D back to the start of D; retrieve returns the
        // number of rows.
        EXPECT_EQ(ds.retrieve(c.keys.logpos, c.keys.contkey, c.keys.spkey, c.keys.physpos,
                              platform::datetime{D} + 12h, D),
                  static_cast<long>(c.expected.size()));
        std::vector<long> keys = pa_fixture::event_keys(ds);
        // The query fixes no order, so the keys are sorted before comparing.
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, c.expected);
        for (long row = 1; row <= ds.rowcount(); ++row) {
            // The variant returns no physical position description, but it does fill the supply
            // position one.
            EXPECT_FALSE(ds.getitemstring(row, "ppdescription"));
            EXPECT_TRUE(ds.getitemstring(row, "cspdescription"));
        }
    }
}

// Version "5.0" chooses the main definition, and on this schema its retrieve fails with -1.
TEST_F(version_41_installation, main_definition_cannot_run_there) {
    gs_dbversion = "5.0";
    ds_prev_access ds;
    ASSERT_EQ(ds.dataobject(), "dtb_prevaccess_w_hdr");
    ds.settransobject(sqlca);
    EXPECT_EQ(ds.retrieve(pa_fixture::type1.logpos, pa_fixture::type1.contkey,
                          pa_fixture::type1.spkey, pa_fixture::type1.physpos,
                          platform::datetime{D} + 12h, D),
              -1);
}

// The window's report view always holds the main definition; rows of the variant must move
// into it whole.
TEST_F(version_41_installation, window_search_moves_variant_rows_into_the_report_view) {
    gs_dbversion = "4.1";
    w_prevaccess_popup popup;
    popup.il_logpos = pa_fixture::type1.logpos;
    popup.il_controllerkey = pa_fixture::type1.contkey;
    popup.il_spkey = pa_fixture::type1.spkey;
    popup.il_physpos = pa_fixture::type1.physpos;
    popup.idtt_event_date = platform::datetime{D} + 12h;
    // A limit of 10 is above the three matches, so the search runs back to day 13. It finds keys 1
    // and 2 on D and then key 6 in an older slice, which is why key 6 comes last.
    popup.ii_previous_accesses = 10;
    popup.ii_earliest_query_day = 13;
    EXPECT_EQ(popup.ue_retrieve(), 3);
    ASSERT_TRUE(popup.ids_pa);
    EXPECT_EQ(popup.ids_pa->dataobject(), "dtb_prevaccess_w_hdr_41");
    EXPECT_EQ(popup.dw_1.dataobject(), "dtb_prevaccess_w_hdr");
    ASSERT_EQ(popup.dw_1.rowcount(), 3);
    std::vector<long> today = pa_fixture::event_keys(popup.dw_1);
    EXPECT_EQ(today.back(), 6);
    today.pop_back();
    std::sort(today.begin(), today.end());
    EXPECT_EQ(today, (std::vector<long>{1, 2}));
    // Row 3 keeps its event field and its supply position description after the move.
    EXPECT_EQ(popup.dw_1.getitemstring(3, "cf_event_field"), "2.5 mL");
    EXPECT_EQ(popup.dw_1.getitemstring(3, "cspdescription"), "Pocket 3");
}

} // namespace
