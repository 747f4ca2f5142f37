// The previous-access definitions as data: the choice between them by database version, the
// variant's agreement with the main definition, and the arrangement of the page.

#include "app/globals.hpp"
#include "reportdefs/ds_prev_access.hpp"
#include "reportdefs/dtb_prevaccess_w_hdr.hpp"
#include "reportdefs/dtb_prevaccess_w_hdr_41.hpp"

#include <gtest/gtest.h>

namespace {

// Checks which definition the datastore picks from the database version text it sees when
// constructed: by these cases "4.1", "4.1.3" and even "4.10" pick the 4.1 variant, while "4",
// "4.2", "5.0.1", "4.", an empty text and " 4.1" with its leading space fall back to the main
// definition.
TEST(prevaccess_definition, version_text_chooses_the_definition) {
    const struct {
        const char* version;
        const char* expected;
    } cases[] = {
        {"4.1.3", "dtb_prevaccess_w_hdr_41"}, {"4.1", "dtb_prevaccess_w_hdr_41"},
        {"4.10", "dtb_prevaccess_w_hdr_41"},  {"4.2", "dtb_prevaccess_w_hdr"},
        {"4", "dtb_prevaccess_w_hdr"},        {"", "dtb_prevaccess_w_hdr"},
        {" 4.1", "dtb_prevaccess_w_hdr"},     {"4.", "dtb_prevaccess_w_hdr"},
        {"5.0.1", "dtb_prevaccess_w_hdr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The choice is made when the datastore is constructed, so the global must be set first
        // and a fresh datastore is built on each pass.
        gs_dbversion = c.version;
        const ds_prev_access ds;
        EXPECT_EQ(ds.dataobject(), c.expected);
    }
    // Cleared so that later tests start from an empty version, which by the cases above selects
    // the main definition; with no version at all the lookup function also returns the main one.
    gs_dbversion.clear();
    EXPECT_EQ(prevaccess_definition_for(std::nullopt), "dtb_prevaccess_w_hdr");
}

// Rows of the variant are moved into a report view of the main definition, which reads them
// by position and evaluates its own fields over them.
TEST(prevaccess_definition, variant_matches_the_main_definition_except_its_query) {
    const auto main = dtb_prevaccess_w_hdr_definition();
    const auto variant = dtb_prevaccess_w_hdr_41_definition();
    // The query is the only part allowed to differ, and the variant's query must not name
    // PHYSICALPOSITION, the table the plan test drops to build a 4.1 schema.
    EXPECT_NE(variant.sql, main.sql);
    EXPECT_EQ(variant.sql.find("PHYSICALPOSITION."), std::string::npos);
    // Retrieval passes the same arguments by position to whichever definition was chosen, so both
    // lists must agree in length and in each name and type, index by index.
    ASSERT_EQ(variant.arguments.size(), main.arguments.size());
    for (std::size_t i = 0; i < main.arguments.size(); ++i) {
        EXPECT_EQ(variant.arguments[i].name, main.arguments[i].name);
        EXPECT_EQ(variant.arguments[i].type, main.arguments[i].type);
    }
    // Both definitions are held to exactly 24 columns, and each index must carry the same name and
    // kind, because the main view reads the variant's rows by position.
    ASSERT_EQ(variant.columns.size(), 24u);
    ASSERT_EQ(main.columns.size(), 24u);
    for (std::size_t i = 0; i < main.columns.size(); ++i) {
        EXPECT_EQ(variant.columns[i].name, main.columns[i].name);
        EXPECT_EQ(variant.columns[i].kind, main.columns[i].kind);
    }
    // Computed fields are evaluated by the main definition over the variant's rows, so each
    // expression must match text for text.
    ASSERT_EQ(variant.computed.size(), main.computed.size());
    for (std::size_t i = 0; i < main.computed.size(); ++i) {
        EXPECT_EQ(variant.computed[i].expression, main.computed[i].expression);
    }
    EXPECT_EQ(variant.objects.size(), main.objects.size());
}

// Every object lies inside its band and the page's width, so nothing is cut off or drawn over
// the next band.
TEST(prevaccess_definition, objects_fit_their_bands) {
    const auto d = dtb_prevaccess_w_hdr_definition();
    for (const auto& o : d.objects) {
        SCOPED_TRACE(o.name);
        // Anything outside the header is measured against the detail height; an object in any
        // other band fails the assertion that follows.
        const int band_height =
            o.in_band == platform::engine::band::header ? d.header_height : d.detail_height;
        ASSERT_TRUE(o.in_band == platform::engine::band::header ||
                    o.in_band == platform::engine::band::detail);
        // A line's extent comes from its two endpoints, either of which may be the lower, so a
        // line from y 10 to y2 4 has bottom 10; other objects use origin plus size.
        const int bottom =
            o.kind == platform::engine::object_kind::line ? std::max(o.y, o.y2) : o.y + o.height;
        const int right =
            o.kind == platform::engine::object_kind::line ? std::max(o.x, o.x2) : o.x + o.width;
        EXPECT_LE(bottom, band_height);
        EXPECT_LE(right, 4375);
        EXPECT_GE(o.x, 0);
    }
}

// Compares the static texts of the main definition as designed, before any window code changes
// them.
TEST(prevaccess_definition, design_time_texts) {
    // An empty version makes the next datastore use the main definition.
    gs_dbversion.clear();
    const ds_prev_access ds;
    const struct {
        const char* object;
        const char* text;
    } texts[] = {
        {"st_subtitle", "Fwgqcgffu KTO"},
        {"t_1", "Discrepancy Report"},
        {"st_cntvar_count", "Discrepancy 0 of 0"},
        {"st_department_name", "Department: "},
        {"st_location_number_label", "Location:"},
        {"st_cabinet_description_label", "Cabinet:"},
        {"st_supply_position_label", "Position:"},
        {"st_event_date_label", "Date"},
        {"t_4", "Posted"},
        {"st_trade_name_label", "Trade Name"},
        {"st_generic_name_label", "Generic Name"},
        {"st_size_label", "Size"},
        {"st_strength_label", "Strength"},
        {"st_dea_schedule_label", "DEA Schedule"},
        {"st_customer_defined_class_label", "Defined Class"},
        {"st_quantity_label", "Quantity"},
        {"st_status_label", "Status"},
        {"st_patient_label", "Patient/ID #"},
        {"st_room_label", "Room/Bed"},
        {"st_user_label", "User:"},
        {"st_resolved_label", "Resolved:"},
        {"st_user_count_label", "User Count Remaining:"},
        {"st_system_count_label", "System Count Remaining:"},
        {"st_discrepant_count_label", "Discrepant Count:"},
        {"st_user_dispense_count_label", "User Dispense Count:"},
        {"st_system_dispense_count_label", "System Dispense Count:"},
        {"st_discrepant_count2_label", "Discrepant Count:"},
        {"st_pa_date", "Date"},
        {"t_2", "Posted"},
        {"t_3", "Res"},
        {"st_pa_user_count", "User Count Rem"},
        {"st_pa_system_count", "System Count Rem"},
        {"userdispensecount_t", "User Disp Count"},
        {"systemdispensecount_t", "System Disp Count"},
        {"st_pa_user", "User"},
        {"supply_trade_name_t", "Trade Name"},
        {"st_pa_generic_name", "Generic Name"},
        {"cspdescription_t", "Position"},
        {"st_pa_quantity", "Quantity"},
        {"st_pa_status", "Status"},
        {"st_pa_room_and_bed", "Room/Bed"},
        {"st_pa_patient", "Patient/ID #"},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(ds.object_text(t.object), t.text) << t.object;
    }
    // The header values that the window fills in exist as text objects.
    for (const char* value : {"st_location_number",
                              "st_cabinet_description",
                              "st_supply_position",
                              "st_event_date",
                              "st_date_posted",
                              "st_trade_name",
                              "st_generic_name",
                              "st_size",
                              "st_strength",
                              "st_dea_schedule",
                              "st_customer_defined_class",
                              "st_quantity",
                              "st_status",
                              "st_patient",
                              "st_room",
                              "st_user",
                              "st_resolved",
                              "st_user_count",
                              "st_system_count",
                              "st_discrepant_count",
                              "st_user_dispense_count",
                              "st_system_dispense_count",
                              "st_discrepant_count2"}) {
        // Only presence is checked for these, since their text is filled in later; any content
        // passes, and only a throw fails.
        EXPECT_NO_THROW(ds.object_text(value)) << value;
    }
}

} // namespace
