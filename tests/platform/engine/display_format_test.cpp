/*
 * Checks format_value, which turns a value into display text under a mask or a bracketed named
 * format, and code_table_display, which maps a stored value to the label of a code table entry.
 * Every case runs even after an earlier one fails, and each failure is tagged with its mask and
 * value.
 */
#include "expression_test_rows.hpp"
#include "platform/engine/display_format.hpp"

#include <gtest/gtest.h>

namespace platform::engine {
namespace {

using test_rows::at;
using test_rows::number;

struct format_case {
    value v;
    const char* format;
    const char* shown;
};

void check(const std::vector<format_case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "format \"" << c.format << "\" value " << ::testing::PrintToString(c.v));
        EXPECT_EQ(format_value(c.v, c.format), c.shown);
    }
}

// Named formats ignore case, and an empty format shows a datetime like [general]. Plain hh is
// 24-hour, but with AM/PM it is 12-hour: 13:05 becomes 01:05 PM, midnight is 12:00:00 AM and noon
// is 12:00:00 PM.
TEST(DisplayFormat, DatetimePatternsAndNamedFormats) {
    const value afternoon = at(2012, 6, 19, 13, 5, 9);
    check({
        {afternoon, "mm/dd/yyyy hh:mm", "06/19/2012 13:05"},
        {afternoon, "mm/dd/yyyy hh:mm:ss AM/PM", "06/19/2012 01:05:09 PM"},
        {afternoon, "[shortdate] [time]", "06/19/2012 01:05:09 PM"},
        {afternoon, "[SHORTDATE] [Time]", "06/19/2012 01:05:09 PM"},
        {afternoon, "[date]", "06/19/2012"},
        {afternoon, "[general]", "06/19/2012 13:05:09"},
        {afternoon, "[GENERAL]", "06/19/2012 13:05:09"},
        {afternoon, "", "06/19/2012 13:05:09"},
        {afternoon, "hh:mm:ss", "13:05:09"},
        {at(2012, 1, 2), "[shortdate] [time]", "01/02/2012 12:00:00 AM"},
        {at(2012, 1, 2, 12), "[shortdate] [time]", "01/02/2012 12:00:00 PM"},
        {at(2012, 12, 31, 23, 59, 59), "mm/dd/yyyy hh:mm", "12/31/2012 23:59"},
    });
}

// General format drops trailing zeros (1.50 becomes 1.5), shows -0.0 as 0, keeps 15 significant
// digits and uses an exponent for 1e20. A datetime mask on a number falls back to general text.
TEST(DisplayFormat, NumbersInGeneralFormatKeepTheirDigits) {
    check({
        {number("2.33333"), "", "2.33333"},
        {number("0.1"), "[general]", "0.1"},
        {number("1.50"), "[GENERAL]", "1.5"},
        {number("-0.0"), "[general]", "0"},
        {number("-12"), "", "-12"},
        {number("1.23456789012345678"), "[general]", "1.23456789012346"},
        {number("1e20"), "[general]", "1e+20"},
        {number("7"), "mm/dd/yyyy", "7"},
    });
}

// Halves round away from zero, so -1234.565 gives -1,234.57 and 999.995 carries into a new group
// as 1,000.00. A # before the point drops the leading zero (.5), and 0 pads (42 under 000 is 042).
// Quoted text keeps its quotes, and a positive value uses the section before the semicolon.
TEST(DisplayFormat, NumberMasksRoundHalfAwayFromZero) {
    check({
        {number("1234.5"), "#,##0.00", "1,234.50"},
        {number("-1234.565"), "#,##0.00", "-1,234.57"},
        {number("1234567"), "$#,##0", "$1,234,567"},
        {number("999.995"), "#,##0.00", "1,000.00"},
        {number("2.5"), "0", "3"},
        {number("-2.5"), "0", "-3"},
        {number("0.5"), "#.##", ".5"},
        {number("0"), "0.00", "0.00"},
        {number("1.2"), "0.0##", "1.2"},
        {number("1.23456"), "0.0##", "1.235"},
        {number("42"), "000", "042"},
        {number("5"), "0 \"units\"", "5 \"units\""},
        {number("3.14159"), "0.00;(0.00)", "3.14"},
    });
}

// Texts ignore every mask, even one they would fit as a number or a date. A boolean shows as true,
// and a null shows empty under any format.
TEST(DisplayFormat, TextsShowAsTheyAreAndNullsShowEmpty) {
    check({
        {"SMITH, ANN", "[GENERAL]", "SMITH, ANN"},
        {"  padded ", "", "  padded "},
        {"06/19/2012", "mm/dd/yyyy hh:mm", "06/19/2012"},
        {"12", "#,##0.00", "12"},
        {true, "", "true"},
        {value(), "", ""},
        {value(), "[general]", ""},
        {value(), "mm/dd/yyyy hh:mm", ""},
        {value(), "[shortdate] [time]", ""},
        {value(), "#,##0.00", ""},
    });
}

// Lookup goes by stored value, not by label, so text "I" finds nothing. Numbers match by value
// (38.0 finds 38), and a number also matches a stored text of the same digits. Texts match
// case-sensitively, and a null matches only an entry stored as null; anything else gives nullopt.
TEST(DisplayFormat, CodeTablesEachHaveTheirOwnDomain) {
    const std::vector<code_entry> resolution_status = {
        {"Pat Cred", 19}, {"Pat Chrg", 29}, {"Dpt Cred", 39}, {"Dpt Chrg", 38}};
    const std::vector<code_entry> dea_schedule = {{"I", 1},       {"II", 2},   {"III", 3},
                                                  {"IV", 4},      {"V", 5},    {"VI", 6},
                                                  {"Legend", 38}, {"OTC", 37}, {"", value()}};
    const std::vector<code_entry> resolved = {{"Yes", "Y"}, {"No", value()}};
    const std::vector<code_entry> stored_as_text = {{"Dpt Chrg", "38"}};

    struct code_case {
        const std::vector<code_entry>* table;
        value stored;
        std::optional<std::string> shown;
    };
    const code_case cases[] = {
        {&resolution_status, 38, "Dpt Chrg"},
        {&dea_schedule, 38, "Legend"},
        {&dea_schedule, number("38.0"), "Legend"},
        {&resolution_status, 19, "Pat Cred"},
        {&resolution_status, value(), std::nullopt},
        {&resolution_status, 7, std::nullopt},
        {&dea_schedule, value(), ""},
        {&resolved, "Y", "Yes"},
        {&resolved, value(), "No"},
        {&resolved, "y", std::nullopt},
        {&stored_as_text, 38, "Dpt Chrg"},
        {&stored_as_text, "38", "Dpt Chrg"},
        {&stored_as_text, 39, std::nullopt},
        {&dea_schedule, "I", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stored));
        EXPECT_EQ(code_table_display(*c.table, c.stored), c.shown);
    }
}

} // namespace
} // namespace platform::engine
