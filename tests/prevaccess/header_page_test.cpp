// The page header lines of the previous-access window (count line, department, subtitle) and
// what its opening takes over from the report run window.

#include "app/globals.hpp"
#include "platform/events/event_loop.hpp"
#include "prevaccess/w_prevaccess_popup.hpp"
#include "run/w_autorpt.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// SetUp and TearDown both put the short name back to "KTO", because the subtitle test writes other
// names into that global and later tests must not see them.
class page_header : public ::testing::Test {
protected:
    void SetUp() override { gs_app_short_name = "KTO"; }
    void TearDown() override { gs_app_short_name = "KTO"; }

    // An opened window whose header lines hold something a call must replace.
    w_prevaccess_popup& opened(const std::string& mode) {
        popup_.open(mode);
        // Each header object gets the text 'stale', and modify must return an empty string for
        // that to count as done, so a case expecting "" proves that ue_set_cntvar_hdr cleared the
        // text rather than left it.
        for (const char* object : {"st_cntvar_count", "st_department_name", "st_subtitle"}) {
            EXPECT_EQ(popup_.dw_1.modify(std::string(object) + ".text='stale'"), "");
        }
        return popup_;
    }

    platform::events::event_loop loop_;
    // main_ takes loop_ by reference, so loop_ must be declared first and is then built before
    // main_ and destroyed after it; the opening test sets its limits and reads them back through
    // the popup.
    w_autorpt main_{loop_};
    w_prevaccess_popup popup_;
};

// Only the exact mode "printmultiple" fills the count line, so "PrintMultiple" gets "". The
// department is trimmed, and a blank or null one becomes a single space; 40000 lies past the
// 16-bit range and still prints whole.
TEST_F(page_header, count_line_and_department_follow_mode_and_arguments) {
    const struct {
        const char* mode;
        long count;
        long total;
        std::optional<std::string> department;
        const char* count_line;
        const char* department_line;
    } cases[] = {
        {"printmultiple", 3, 12, "", "Discrepancy 3 of 12", " "},
        {"printmultiple", 0, 0, "", "Discrepancy 0 of 0", " "},
        {"printmultiple", 40000, 40000, "", "Discrepancy 40000 of 40000", " "},
        {"printmultiple", 1, 2, "O'Hara", "Discrepancy 1 of 2", "Department:  O'Hara"},
        {"printmultiple", 1, 2, "  Pharmacy  ", "Discrepancy 1 of 2", "Department:  Pharmacy"},
        {"printmultiple", 1, 2, "   ", "Discrepancy 1 of 2", " "},
        {"printmultiple", 1, 2, std::nullopt, "Discrepancy 1 of 2", " "},
        {"print1", 3, 12, "", "", " "},
        {"print1", 3, 12, "ICU", "", "Department:  ICU"},
        {"display", 3, 12, "", "", " "},
        {"PrintMultiple", 3, 12, "", "", " "},
        {"preview", 3, 12, "", "", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.count) + " of " +
                     std::to_string(c.total) + " [" + c.department.value_or("null") + "]");
        // The same popup_ is reopened for every case, and opened() makes its header stale again
        // first.
        w_prevaccess_popup& popup = opened(c.mode);
        popup.ue_set_cntvar_hdr(c.count, c.total, c.department);
        EXPECT_EQ(popup.dw_1.object_text("st_cntvar_count"), c.count_line);
        EXPECT_EQ(popup.dw_1.object_text("st_department_name"), c.department_line);
    }
}

// The name is cut to three letters, so "KTOX" gives "KTO", a shorter name stays whole, and an
// empty one leaves only the prefix and its trailing space.
TEST_F(page_header, subtitle_carries_the_first_three_letters_of_the_short_name) {
    const std::pair<const char*, const char*> cases[] = {
        {"KTO", "Fwgqcgffu KTO"},
        {"KT", "Fwgqcgffu KT"},
        {"KTOX", "Fwgqcgffu KTO"},
        {"", "Fwgqcgffu "},
    };
    for (const auto& [short_name, subtitle] : cases) {
        SCOPED_TRACE(short_name);
        gs_app_short_name = short_name;
        w_prevaccess_popup& popup = opened("printmultiple");
        popup.ue_set_cntvar_hdr(1, 1, "");
        EXPECT_EQ(popup.dw_1.object_text("st_subtitle"), subtitle);
    }
}

// Opening copies the mode into is_open_param, takes both limits from main_ and gives dw_1 its data
// object; 32767 is the largest 16-bit day count.
TEST_F(page_header, opening_takes_the_mode_and_limits_of_the_run) {
    const struct {
        const char* mode;
        std::int16_t accesses;
        std::int16_t days;
    } cases[] = {{"printmultiple", 12, 0}, {"print1", 5, 13}, {"display", 1, 32767}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        main_.ii_prev_accesses = c.accesses;
        main_.ii_earliest_query_day = c.days;
        // A fresh popup for each case keeps one opening from carrying over into the next.
        w_prevaccess_popup popup;
        popup.open(c.mode);
        EXPECT_EQ(popup.is_open_param, c.mode);
        EXPECT_EQ(popup.ii_previous_accesses, c.accesses);
        EXPECT_EQ(popup.ii_earliest_query_day, c.days);
        EXPECT_EQ(popup.dw_1.dataobject(), "dtb_prevaccess_w_hdr");
    }
}

// Whatever orientation 0, 1 or 2 the view had, opening keeps it as text and leaves the view at 1.
TEST_F(page_header, opening_forces_landscape_and_remembers_what_it_found) {
    const struct {
        int before;
        const char* remembered;
    } cases[] = {{0, "0"}, {1, "1"}, {2, "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        w_prevaccess_popup popup;
        popup.dw_1.set_print_orientation(c.before);
        popup.open("printmultiple");
        EXPECT_EQ(popup.is_print_orientation, c.remembered);
        EXPECT_EQ(popup.dw_1.print_orientation(), 1);
    }
}

} // namespace
