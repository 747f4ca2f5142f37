/*
 * Embeds report computed fields as raw expression strings and checks what each yields on a
 * fake_row, built from named columns plus named computed fields that may read one another. Each
 * test builds its row once. For every case it sets the columns the field reads and then calls get,
 * so one case's values never leak into a field the next case reads. In the case tables, nullptr
 * stands for a null column. The previous-access row also derives extra fields from the base texts
 * by substring replacement.
 */
#include "expression_test_rows.hpp"

#include <gtest/gtest.h>
#include <string>

// The computed fields and attribute expressions of the three report definitions, exactly as the
// definitions write them, over rows with the values that matter: trimming, nulls, signs, the
// fourth decimal and scaling by the supply size.
namespace platform::engine {
namespace {

using test_rows::at;
using test_rows::fake_row;
using test_rows::number;

// Each part is trimmed, and a missing part is dropped together with its separator. An empty text
// is not null, so two empty names still give ", ".
constexpr const char* user_name =
    R"x(if( isNull( user_last_name ), '', Trim( user_last_name ) ) + if( isNull( user_first_name ), '', ', ' + Trim( user_first_name ) ))x";

constexpr const char* cf_resolution_flag = R"x(if( isNull( resolution_flag ), 'No', 'Yes' ))x";

constexpr const char* patient_name =
    R"x(if( isNull( patient_last_name ), '', Trim( patient_last_name ) ) + if( isNull( patient_first_name ), '', ', ' + Trim( patient_first_name ) ) + if( isNull( patient_id_number ), '', ' - ' + Trim( patient_id_number ) ))x";

// The slash is joined unconditionally, so two nulls give "/". A location of blanks trims to an
// empty text, which isNull does not treat as null, so "  " with bed 12 gives "/12".
constexpr const char* location =
    R"x(if( isNull(trim( location_number )), '', Trim( location_number ) ) + '/' + if( isNull( bed_number ), '', Trim( bed_number ) ))x";

constexpr const char* size_and_units =
    R"x(if( isNull( supply_size ), '', Trim( supply_size ) + ' ' ) + if( isNull( supply_size_units ), '', Trim( supply_size_units ) ))x";

constexpr const char* cf_quantity =
    R"x(if( pos( string( abs( quantity ) ),'.',1) > 0, if( len( mid( string( abs( quantity ) ), pos( string( abs( quantity) ), '.', 1) ) ) > 4, string( round( abs( quantity ), 4) ), string( abs( quantity ) ) ), string( abs( quantity ) ) ))x";

// Same rule as cf_quantity but without abs, so the sign stays: -1.23456 gives -1.2346. Meanwhile
// -0.00004 rounds to zero and shows as 0.
constexpr const char* cf_ucr =
    R"x(if( pos( string( user_count_remaining ),'.',1) > 0, if( len( mid( string( user_count_remaining ), pos( string( user_count_remaining ), '.', 1) ) ) > 4, string( round( user_count_remaining , 4) ), string( user_count_remaining ) ), string( user_count_remaining ) ))x";

constexpr const char* cf_udc =
    R"x(if( pos( string( abs( user_dispense_count ) ),'.',1) > 0, if( len( mid( string( abs( user_dispense_count ) ), pos( string( abs( user_dispense_count ) ), '.', 1) ) ) > 4, string( round( abs( user_dispense_count ), 4) ), string( abs( user_dispense_count ) ) ), string( abs( user_dispense_count ) ) ))x";

constexpr const char* cf_scr =
    R"x(if( pos( string( system_count_remaining ),'.',1) > 0, if( len( mid( string( system_count_remaining ), pos( string( system_count_remaining ), '.', 1) ) ) > 4, string( round( system_count_remaining , 4) ), string( system_count_remaining ) ), string( system_count_remaining ) ))x";

constexpr const char* cf_sdc =
    R"x(if( pos( string( abs( system_dispense_count ) ),'.',1) > 0, if( len( mid( string( abs( system_dispense_count ) ), pos( string( abs( system_dispense_count ) ), '.', 1) ) ) > 4, string( round( abs( system_dispense_count ), 4) ), string( abs( system_dispense_count ) ) ), string( abs( system_dispense_count ) ) ))x";

// Statuses 18, 14 and 22 multiply by a numeric supply size: 3 with size 2.5 gives 7.5, and -3 with
// " 2 " gives 6 because real trims blanks. A size that is not a number, empty or null keeps the
// plain absolute quantity. So does a null status, because its null comparisons make the condition
// null and if takes the else branch.
constexpr const char* cf_event_amount =
    R"x( if( ( event_status = 18  or event_status = 14 or event_status = 22) and (not isNull( supply_size )) and isNumber( supply_size ), abs(quantity * real( supply_size )), abs( quantity ) ))x";

constexpr const char* cf_user_amount =
    R"x( if( ( event_status = 18  or event_status = 14 or event_status = 22) and (not isNull( supply_size )) and isNumber( supply_size ),  abs(user_count_remaining * real( supply_size )),  abs(user_count_remaining ) ))x";

constexpr const char* cf_system_amount =
    R"x( if( ( event_status = 18  or event_status = 14 or event_status = 22) and (not isNull( supply_size )) and isNumber( supply_size ), abs(system_count_remaining * real( supply_size )), abs(system_count_remaining) ) )x";

// Reads cf_event_amount, so that field must exist on the row. Worked example: 0.333333 times 3 is
// 0.999999, which has six decimals, rounds to 1.0000 and shows as "1".
constexpr const char* cf_fmt_event_qty =
    R"x(if( pos( string( cf_event_amount ),'.',1) > 0, if( len( mid( string( cf_event_amount ), pos( string( cf_event_amount ),'.',1) ) ) > 4, string(abs( round(  cf_event_amount, 4)) ), string( abs( cf_event_amount ) )), string( abs(cf_event_amount ) )))x";

constexpr const char* cf_fmt_user_qty =
    R"x(if( pos( string( cf_user_amount ),'.',1) > 0, if( len( mid( string(  cf_user_amount ), pos( string( cf_user_amount ),'.',1) ) ) > 4, string( round( cf_user_amount , 4) ), string( cf_user_amount ) ), string(  cf_user_amount ) ))x";

// The space is always added. A status other than 18, 14 or 22 therefore shows "3 " with its units
// dropped. A null amount makes the whole field null because + passes null on.
constexpr const char* cf_event_field =
    R"x( cf_fmt_event_qty + ' ' + if( event_status = 18 or event_status = 14 or event_status = 22, if( isNull( supply_size_units ), '', supply_size_units ) , '' ) )x";

constexpr const char* cf_user_count_field =
    R"x(cf_fmt_user_qty + ' ' + if( event_status = 18 or event_status = 14 or event_status = 22, if( isNull( supply_size_units ), '', supply_size_units ) , '' ) )x";

// cf_fmt_system_qty is built in previous_access_row by pointing cf_fmt_user_qty at
// cf_system_amount.
constexpr const char* cf_system_count_field =
    R"x(cf_fmt_system_qty + ' ' + if( event_status = 18 or event_status = 14 or event_status = 22, if( isNull( supply_size_units ), '', supply_size_units ) , '' ) )x";

// Unlike patient_name, the id follows ' / ', and the comma text is double-quoted, which the
// language reads like single quotes.
constexpr const char* patient =
    R"x(if( isNull( patient_last_name ), '', Trim( patient_last_name ) ) + if( isNull( patient_first_name ), '', ", " + Trim( patient_first_name ) ) + if( isNull( patient_id_number ), '', ' / ' + Trim( patient_id_number ) ))x";

constexpr const char* user =
    R"x(If( IsNull( user_last_name ),'', Trim( user_last_name )) + If( IsNull( user_first_name ),'', ", " + Trim( user_first_name ) ))x";

// Both parts null give an empty text. Otherwise a missing part is left out, and only the bed
// brings the ' / ', so a bed alone gives " / 4".
constexpr const char* room =
    R"x(if( isNull(  bed_number  ) and isNull( location_number ), '' ,if( isNull( location_number ), '', Trim( location_number ) )  +  if( isNull( bed_number ), '', ' / ' + Trim( bed_number ) )))x";

constexpr const char* compute_1 = R"x(today())x";

// + turns the page numbers into general text, so page 3 of 7 gives "Page 3 of 7".
constexpr const char* cf_page = R"x('Page ' + page() + ' of ' + pageCount())x";

// Both visibility flags test only cspdescription, so exactly one of the two is 1 whatever
// ppdescription holds.
constexpr const char* cspdescription_visible = R"x(if( isNull( cspdescription ), 0, 1 ))x";

constexpr const char* ppdescription_visible = R"x(if( isNull( cspdescription ), 1, 0 ))x";

// A dispense count present on only one side, or two counts that differ, gives 1. When both counts
// are missing or they are equal, the remaining counts decide: 1 if both are present and differ,
// otherwise 0. So a single missing remaining count gives 0.
constexpr const char* discrepant_flag =
    R"x(if( isNull( userdispensecount ), if( isNull( systemdispensecount ), if( (Not isNull( user_count_remaining )) and (Not isNull( system_count_remaining )), if( user_count_remaining = system_count_remaining, 0, 1 ), 0 ), 1 ), if( isNull( systemdispensecount ), 1, if( userdispensecount = systemdispensecount, if( (Not isNull( user_count_remaining )) and (Not isNull( system_count_remaining )), if( user_count_remaining = system_count_remaining, 0, 1 ), 0 ), 1 ) ) ))x";

// Replaces every occurrence and resumes the search after the inserted text, so the new text is
// never rescanned. For example, replacing "a" by "ab" in "a a" gives "ab ab".
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Lets case tables write nullptr for a null column and a string for a text one.
value text_or_null(const char* text) {
    return text ? value(text) : value();
}

// --- discrepancy list --------------------------------------------------------------------

fake_row discrepancy_row() {
    // Holds only the columns the two computed fields read, plus event_date.
    return fake_row({{"event_date", at(2012, 6, 19, 8, 30)},
                     {"user_first_name", value()},
                     {"user_last_name", value()},
                     {"resolution_flag", value()}},
                    {{"user_name", user_name}, {"cf_resolution_flag", cf_resolution_flag}});
}

struct name_case {
    const char* last;
    const char* first;
    value expected;
};

TEST(DiscrepancyListFields, UserNameTrimsAndDropsMissingParts) {
    const name_case cases[] = {
        {"SMITH  ", " ANN", "SMITH, ANN"},
        {nullptr, "ANN", ", ANN"},
        {"SMITH", nullptr, "SMITH"},
        {nullptr, nullptr, ""},
        {"", "", ", "},
    };
    fake_row row = discrepancy_row();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.last ? c.last : "null") + "|" + (c.first ? c.first : "null"));
        row.set("user_last_name", text_or_null(c.last));
        row.set("user_first_name", text_or_null(c.first));
        EXPECT_EQ(row.get("user_name"), c.expected);
    }
}

TEST(DiscrepancyListFields, ResolutionFlagAndTheUnresolvedSearch) {
    struct flag_case {
        const char* flag;
        const char* shown;
        bool unresolved;
    };
    // Any non-null flag reads Yes, even "N"; only null counts as unresolved.
    const flag_case cases[] = {{nullptr, "No", true}, {"Y", "Yes", false}, {"N", "Yes", false}};
    fake_row row = discrepancy_row();
    // Parsed once against the row's names and re-tested after each set; test turns the condition
    // into a bool.
    const expression unresolved = row.parse("IsNull(resolution_flag)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag ? c.flag : "null");
        row.set("resolution_flag", text_or_null(c.flag));
        EXPECT_EQ(row.get("cf_resolution_flag"), value(c.shown));
        EXPECT_EQ(unresolved.test(row), c.unresolved);
    }
}

// --- resolution detail -------------------------------------------------------------------

fake_row detail_row() {
    // All columns start null. Each test sets only the columns its field reads, and fields are
    // evaluated on get.
    return fake_row(
        {
            {"patient_last_name", value()},
            {"patient_first_name", value()},
            {"patient_id_number", value()},
            {"location_number", value()},
            {"bed_number", value()},
            {"supply_size", value()},
            {"supply_size_units", value()},
            {"quantity", value()},
            {"user_count_remaining", value()},
            {"system_count_remaining", value()},
            {"user_dispense_count", value()},
            {"system_dispense_count", value()},
        },
        {
            {"patient_name", patient_name},
            {"location", location},
            {"size_and_units", size_and_units},
            {"cf_quantity", cf_quantity},
            {"cf_ucr", cf_ucr},
            {"cf_udc", cf_udc},
            {"cf_scr", cf_scr},
            {"cf_sdc", cf_sdc},
        });
}

struct three_part_case {
    const char* a;
    const char* b;
    const char* c;
    value expected;
};

TEST(ResolutionDetailFields, PatientNameOmitsEachMissingPartWithItsSeparator) {
    // A missing last name keeps the comma before the first name, while a missing first name drops
    // its own comma. So DOE with id 123 gives "DOE - 123".
    const three_part_case cases[] = {
        {"DOE", "JANE", "123", "DOE, JANE - 123"},      {"DOE", "JANE", nullptr, "DOE, JANE"},
        {" DOE ", "  JANE", "123 ", "DOE, JANE - 123"}, {nullptr, "JANE", "123", ", JANE - 123"},
        {"DOE", nullptr, "123", "DOE - 123"},           {nullptr, nullptr, nullptr, ""},
    };
    fake_row row = detail_row();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << "|" << c.b << "|" << c.c);
        row.set("patient_last_name", text_or_null(c.a));
        row.set("patient_first_name", text_or_null(c.b));
        row.set("patient_id_number", text_or_null(c.c));
        EXPECT_EQ(row.get("patient_name"), c.expected);
    }
}

TEST(ResolutionDetailFields, LocationAlwaysHasItsSlashAndSizeItsSpace) {
    const three_part_case locations[] = {
        {nullptr, nullptr, nullptr, "/"}, {" 3W ", " 12 ", nullptr, "3W/12"},
        {"3W", nullptr, nullptr, "3W/"},  {nullptr, "12", nullptr, "/12"},
        {"  ", "12", nullptr, "/12"},
    };
    fake_row row = detail_row();
    for (const auto& c : locations) {
        SCOPED_TRACE(::testing::Message() << "location " << c.a << "|" << c.b);
        row.set("location_number", text_or_null(c.a));
        row.set("bed_number", text_or_null(c.b));
        EXPECT_EQ(row.get("location"), c.expected);
    }
    // The space after the size belongs to the size branch, so a size alone gives "10 " and units
    // alone give "ML".
    const three_part_case sizes[] = {
        {"2.5 ", " ML", nullptr, "2.5 ML"},
        {nullptr, "ML", nullptr, "ML"},
        {"10", nullptr, nullptr, "10 "},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(::testing::Message() << "size " << c.a << "|" << c.b);
        row.set("supply_size", text_or_null(c.a));
        row.set("supply_size_units", text_or_null(c.b));
        EXPECT_EQ(row.get("size_and_units"), c.expected);
    }
}

struct amount_case {
    value amount;
    value unsigned_text; ///< fields that show the absolute value
    value signed_text;   ///< fields that keep the sign
};

// Four or more decimals are rounded to four; fewer are shown as they are.
TEST(ResolutionDetailFields, QuantitiesShowAtMostFourDecimals) {
    // Trace for 9.99995: five decimals round to 10.0000, which shows as "10". A null amount stays
    // null through all five fields.
    const amount_case cases[] = {
        {number("-2.5"), "2.5", "-2.5"},
        {number("1.23456"), "1.2346", "1.2346"},
        {3, "3", "3"},
        {number("-1.5"), "1.5", "-1.5"},
        {number("1.234"), "1.234", "1.234"},
        {number("1.2345"), "1.2345", "1.2345"},
        {number("-1.23456"), "1.2346", "-1.2346"},
        {number("2.33333"), "2.3333", "2.3333"},
        {number("0.1"), "0.1", "0.1"},
        {number("9.99995"), "10", "10"},
        {number("0.00005"), "0.0001", "0.0001"},
        {number("-0.00004"), "0", "0"},
        {number("1234567.123456"), "1234567.1235", "1234567.1235"},
        {0, "0", "0"},
        {value(), value(), value()},
    };
    fake_row row = detail_row();
    for (const auto& c : cases) {
        SCOPED_TRACE(general_text(c.amount));
        // All five amount columns get the same value so that one case checks every quantity field.
        for (const char* column : {"quantity", "user_dispense_count", "system_dispense_count",
                                   "user_count_remaining", "system_count_remaining"}) {
            row.set(column, c.amount);
        }
        EXPECT_EQ(row.get("cf_quantity"), c.unsigned_text);
        EXPECT_EQ(row.get("cf_udc"), c.unsigned_text);
        EXPECT_EQ(row.get("cf_sdc"), c.unsigned_text);
        EXPECT_EQ(row.get("cf_ucr"), c.signed_text);
        EXPECT_EQ(row.get("cf_scr"), c.signed_text);
    }
}

// --- previous accesses -------------------------------------------------------------------

fake_row previous_access_row() {
    // cf_user_amount pointed at userdispensecount; the same text is registered below under two
    // field names.
    const std::string dispense_amount =
        replaced(cf_user_amount, "user_count_remaining", "userdispensecount");
    // Builds a formatting field by pointing cf_fmt_user_qty at another amount field.
    const auto formatted = [](const char* amount) {
        return replaced(cf_fmt_user_qty, "cf_user_amount", amount);
    };
    // Builds a count-with-units field by pointing cf_user_count_field at another formatted field.
    const auto with_units = [](const char* formatted_amount) {
        return replaced(cf_user_count_field, "cf_fmt_user_qty", formatted_amount);
    };
    // Fields read each other by name: cf_event_field reads cf_fmt_event_qty, which reads
    // cf_event_amount. Every name a field text uses must therefore be a column or another field in
    // this list.
    return fake_row(
        {
            {"cspdescription", value()},
            {"patient_first_name", value()},
            {"patient_id_number", value()},
            {"patient_last_name", value()},
            {"location_number", value()},
            {"bed_number", value()},
            {"system_count_remaining", value()},
            {"user_count_remaining", value()},
            {"user_first_name", value()},
            {"user_last_name", value()},
            {"event_status", value()},
            {"supply_size", value()},
            {"supply_size_units", value()},
            {"quantity", value()},
            {"systemdispensecount", value()},
            {"userdispensecount", value()},
            {"ppdescription", value()},
        },
        {
            {"cf_event_amount", cf_event_amount},
            {"cf_user_amount", cf_user_amount},
            {"cf_system_amount", cf_system_amount},
            {"cf_user_dispense_amt2", dispense_amount},
            {"cf_user_dispense_amt", dispense_amount},
            {"cf_sys_dispense_amt",
             replaced(cf_system_amount, "system_count_remaining", "systemdispensecount")},
            {"cf_fmt_event_qty", cf_fmt_event_qty},
            {"cf_fmt_user_qty", cf_fmt_user_qty},
            {"cf_fmt_system_qty", formatted("cf_system_amount")},
            {"cf_fmt_user_dispense_qty", formatted("cf_user_dispense_amt2")},
            {"cf_fmt_sys_dispense_qty", formatted("cf_sys_dispense_amt")},
            {"cf_event_field", cf_event_field},
            {"cf_user_count_field", cf_user_count_field},
            {"cf_system_count_field", cf_system_count_field},
            {"cf_user_dispense_field", with_units("cf_fmt_user_dispense_qty")},
            {"cf_sys_dispense_field", with_units("cf_fmt_sys_dispense_qty")},
            {"patient", patient},
            {"user", user},
            {"room", room},
            {"compute_1", compute_1},
            {"cf_page", cf_page},
            {"cspdescription_visible", cspdescription_visible},
            {"ppdescription_visible", ppdescription_visible},
            {"discrepant_flag", discrepant_flag},
        });
}

struct scaled_case {
    value status;
    const char* size;
    const char* units;
    value amount;
    value shown;
};

// Statuses 18, 14 and 22 count in units of the supply size when the size is a number.
TEST(PreviousAccessFields, AmountsScaleBySupplySizeForSomeStatuses) {
    // Trace for 1.2345 with size 1.5: the product 1.85175 has five decimals and rounds half away
    // from zero to 1.8518. Size "1e1" gives real 10, so 0.25 becomes 2.5. Status 13 drops the
    // units but keeps the space.
    const scaled_case cases[] = {
        {18, "2.5", "ML", 3, "7.5 ML"},
        {14, "2.5", "ML", 3, "7.5 ML"},
        {22, " 2 ", "TAB", -3, "6 TAB"},
        {18, "2.5", nullptr, 3, "7.5 "},
        {18, "abc", nullptr, 3, "3 "},
        {18, "abc", "ML", 3, "3 ML"},
        {18, nullptr, "ML", 3, "3 ML"},
        {18, "", "ML", 3, "3 ML"},
        {13, "2.5", "ML", 3, "3 "},
        {value(), "2.5", "ML", 3, "3 "},
        {13, nullptr, nullptr, number("1.23456"), "1.2346 "},
        {13, nullptr, nullptr, number("1.234"), "1.234 "},
        {13, nullptr, nullptr, -2, "2 "},
        {18, "0.333333", "ML", 3, "1 ML"},
        {18, "1.5", "ML", number("1.2345"), "1.8518 ML"},
        {18, "1e1", "ML", number("0.25"), "2.5 ML"},
        {18, "2.5", "ML", value(), value()},
    };
    fake_row row = previous_access_row();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << general_text(c.status) << "|" << c.size << "|"
                                          << c.units << "|" << general_text(c.amount));
        row.set("event_status", c.status);
        row.set("supply_size", text_or_null(c.size));
        row.set("supply_size_units", text_or_null(c.units));
        // The five count fields differ only in the column they read, so setting every column lets
        // one expected text serve them all.
        for (const char* column : {"quantity", "user_count_remaining", "system_count_remaining",
                                   "userdispensecount", "systemdispensecount"}) {
            row.set(column, c.amount);
        }
        for (const char* field : {"cf_event_field", "cf_user_count_field", "cf_system_count_field",
                                  "cf_user_dispense_field", "cf_sys_dispense_field"}) {
            SCOPED_TRACE(field);
            EXPECT_EQ(row.get(field), c.shown);
        }
    }
}

// A previous access is flagged when its dispense counts disagree (one missing counts as
// disagreeing); when they agree or both are missing, its remaining counts decide.
TEST(PreviousAccessFields, DiscrepantFlag) {
    struct flag_case {
        value user_dispense, system_dispense, user_remaining, system_remaining;
        int flag;
    };
    // Trace for {3, 3, null, 4}: the dispense counts agree, so the remaining counts decide, and
    // with one of them null the flag is 0. Also, 1.5 and 1.50 compare equal as numbers.
    const flag_case cases[] = {
        {2, value(), 5, 5, 1},
        {value(), 2, 5, 5, 1},
        {value(), value(), 5, 5, 0},
        {value(), value(), 5, 4, 1},
        {value(), value(), 5, value(), 0},
        {value(), value(), value(), value(), 0},
        {3, 3, value(), 4, 0},
        {3, 3, 5, 4, 1},
        {3, 3, 5, 5, 0},
        {3, 4, 5, 5, 1},
        {number("1.5"), number("1.50"), 2, 2, 0},
    };
    fake_row row = previous_access_row();
    // Parsed separately so the test can check that test reads the 1 as true and the 0 as false.
    const expression shown = row.parse(discrepant_flag);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << general_text(c.user_dispense) << "|" << general_text(c.system_dispense)
                     << "|" << general_text(c.user_remaining) << "|"
                     << general_text(c.system_remaining));
        row.set("userdispensecount", c.user_dispense);
        row.set("systemdispensecount", c.system_dispense);
        row.set("user_count_remaining", c.user_remaining);
        row.set("system_count_remaining", c.system_remaining);
        EXPECT_EQ(row.get("discrepant_flag"), value(c.flag));
        EXPECT_EQ(shown.test(row), c.flag == 1);
    }
}

TEST(PreviousAccessFields, PatientUserAndRoom) {
    const three_part_case patients[] = {
        {"DOE", nullptr, "123", "DOE / 123"},
        {"DOE", "JANE", "123", "DOE, JANE / 123"},
        {" DOE ", " JANE ", " 123 ", "DOE, JANE / 123"},
        {nullptr, "JANE", nullptr, ", JANE"},
        {nullptr, nullptr, nullptr, ""},
    };
    fake_row row = previous_access_row();
    for (const auto& c : patients) {
        SCOPED_TRACE(::testing::Message() << "patient " << c.a << "|" << c.b << "|" << c.c);
        row.set("patient_last_name", text_or_null(c.a));
        row.set("patient_first_name", text_or_null(c.b));
        row.set("patient_id_number", text_or_null(c.c));
        EXPECT_EQ(row.get("patient"), c.expected);
    }
    const name_case users[] = {
        {"SMITH  ", " ANN", "SMITH, ANN"},
        {nullptr, "ANN", ", ANN"},
        {"SMITH", nullptr, "SMITH"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : users) {
        SCOPED_TRACE(::testing::Message() << "user " << c.last << "|" << c.first);
        row.set("user_last_name", text_or_null(c.last));
        row.set("user_first_name", text_or_null(c.first));
        EXPECT_EQ(row.get("user"), c.expected);
    }
    const three_part_case rooms[] = {
        {nullptr, "4", nullptr, " / 4"},
        {nullptr, nullptr, nullptr, ""},
        {"3W", nullptr, nullptr, "3W"},
        {" 3W ", " 4 ", nullptr, "3W / 4"},
    };
    for (const auto& c : rooms) {
        SCOPED_TRACE(::testing::Message() << "room " << c.a << "|" << c.b);
        row.set("location_number", text_or_null(c.a));
        row.set("bed_number", text_or_null(c.b));
        EXPECT_EQ(row.get("room"), c.expected);
    }
}

// Both flags read only cspdescription, so setting ppdescription changes neither.
TEST(PreviousAccessFields, PositionDescriptionsShareOneColumn) {
    fake_row row = previous_access_row();
    row.set("ppdescription", "Bin 4");
    row.set("cspdescription", "Drawer 1 Pocket 2");
    EXPECT_EQ(row.get("cspdescription_visible"), value(1));
    EXPECT_EQ(row.get("ppdescription_visible"), value(0));
    row.set("cspdescription", value());
    EXPECT_EQ(row.get("cspdescription_visible"), value(0));
    EXPECT_EQ(row.get("ppdescription_visible"), value(1));
}

TEST(PreviousAccessFields, PrintDateAndPageLine) {
    fake_row row = previous_access_row();
    // today(), page() and pageCount() read these row members, so setting them fixes the printed
    // date and the page line.
    row.today_ = at(2012, 6, 19, 13, 5, 9);
    row.page_ = 3;
    row.page_count_ = 7;
    EXPECT_EQ(format_value(row.get("compute_1"), "mm/dd/yyyy hh:mm:ss AM/PM"),
              "06/19/2012 01:05:09 PM");
    EXPECT_EQ(format_value(row.get("cf_page"), "[general]"), "Page 3 of 7");
}

} // namespace
} // namespace platform::engine
