/*
 * Runs the expression language through fake_row: each case text is evaluated against one sample
 * row and compared with the expected value. The cases cover arithmetic, text joining, comparison,
 * three-valued logic, functions and syntax. Data-dependent failures must surface on evaluation as
 * std::runtime_error. Malformed text must fail at parse as expression_error, carrying a position,
 * definition and field. Names are resolved once through a name_resolver at parse, so a parsed
 * expression can be evaluated again as the row's values change.
 */
#include "expression_test_rows.hpp"

#include <gtest/gtest.h>
#include <string>

namespace platform::engine {
namespace {

using test_rows::at;
using test_rows::fake_row;
using test_rows::number;

struct language_case {
    const char* text;
    value expected;
};

// A row with one value of each kind, and nulls of the kinds columns have.
fake_row sample_row() {
    // u and un are null, and d and d2 fall on different dates so that datetime comparisons have an
    // order to test.
    fake_row row({
        {"n", number("2.5")},
        {"m", -3},
        {"z", 0},
        {"s", " ab "},
        {"t", "abc"},
        {"u", value()},  // a null text column
        {"un", value()}, // a null number column
        {"d", at(2012, 6, 19, 13, 5, 9)},
        {"d2", at(2012, 6, 20)},
    });
    // These members feed page(), pageCount() and today().
    row.page_ = 2;
    row.page_count_ = 5;
    row.today_ = at(2012, 6, 19, 23, 59, 58);
    return row;
}

void check_cases(const std::vector<language_case>& cases) {
    // A fresh const row per call, so no case can affect another.
    const fake_row row = sample_row();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(row.eval(c.text), c.expected);
    }
}

// Decimals are exact, so 0.1 + 0.2 is exactly 0.3. * and / bind tighter than + and -, and all four
// group left to right: 12 / 2 / 3 is 2.
TEST(ExpressionArithmetic, NumbersAreExactDecimalsWithUsualPrecedence) {
    check_cases({
        {"1 + 2", 3},
        {"n + 1", number("3.5")},
        {"0.1 + 0.2", number("0.3")},
        {"2.33333", number("2.33333")},
        {"7 - 10", -3},
        {"2 * 3.5", 7},
        {"7 / 2", number("3.5")},
        {"-n", number("-2.5")},
        {"- -2", 2},
        {"-(1 + 2)", -3},
        {"2 * -3", -6},
        {"+4", 4},
        {"2 + 3 * 4", 14},
        {"(2 + 3) * 4", 20},
        {"10 - 2 - 3", 5},
        {"12 / 2 / 3", 2},
        {"-2 * 3 + 1", -5},
        {"1e3 + .5", number("1000.5")},
    });
}

// With a text on either side, + joins, and numbers become general text, trimmed of trailing zeros
// and cut to 15 significant digits. Evaluation runs left to right, so 'x' + 1 + 2 is x12 while 1 +
// 2 + 'x' is 3x.
TEST(ExpressionArithmetic, PlusJoinsTextsAndTurnsNumbersIntoGeneralText) {
    check_cases({
        {"'a' + 'b'", "ab"},
        {"'Page ' + 2", "Page 2"},
        {"n + ' kg'", "2.5 kg"},
        {"2.50 + ''", "2.5"},
        {"'x' + 1 + 2", "x12"},
        {"1 + 2 + 'x'", "3x"},
        {"'' + 1 / 3", "0.333333333333333"},
    });
}

// Texts compare character by character and case-sensitively, so '2' < '10' is false. Numbers
// compare by value, so 1 = 1.0.
TEST(ExpressionComparison, ComparesNumbersTextsAndDatetimesByKind) {
    check_cases({
        {"1 = 1", true},           {"1 = 1.0", true},
        {"0.1 + 0.2 = 0.3", true}, {"1 <> 2", true},
        {"1 <> 1", false},         {"2 < 10", true},
        {"'2' < '10'", false},     {"'a' = 'A'", false},
        {"'abc' < 'abd'", true},   {"3 <= 3", true},
        {"4 <= 3", false},         {"3 >= 4", false},
        {"3 > 2", true},           {"m < z", true},
        {"d < d2", true},          {"d2 <= d", false},
        {"d = d", true},           {"1 + 1 = 2", true},
        {"2 * 2 > 3 + 0", true},   {"(1 = 1) = (2 = 2)", true},
    });
}

// not 1 = 2 and 1 = 2 gives false: not negates only the comparison, and its result then meets and.
TEST(ExpressionLogic, NotBindsLooserThanComparisonsAndAndTighterThanOr) {
    check_cases({
        {"1 = 1 and 2 = 2", true},
        {"1 = 1 and 1 = 2", false},
        {"1 = 2 or 2 = 2", true},
        {"1 = 2 or 2 = 3", false},
        {"not 1 = 2", true},
        {"1 = 1 or 1 = 2 and 1 = 2", true},
        {"not 1 = 2 and 1 = 2", false},
        {"not not 1 = 1", true},
        {"(Not isNull( t )) and (Not isNull( n ))", true},
    });
}

// False and null is false, true or null is true; anything else with a null is null. The side
// that decides is enough, so the other one is not even evaluated.
TEST(ExpressionLogic, ThreeValuedWithNullsAndShortCircuit) {
    // The last two cases would divide by zero if their right side ran.
    check_cases({
        {"u = 'x' and 1 = 2", false},
        {"1 = 2 and u = 'x'", false},
        {"u = 'x' and 1 = 1", value()},
        {"1 = 1 and u = 'x'", value()},
        {"u = 'x' or 1 = 1", true},
        {"1 = 1 or u = 'x'", true},
        {"u = 'x' or 1 = 2", value()},
        {"u = 'x' or un = 1", value()},
        {"not (u = 'x')", value()},
        {"1 = 2 and 1 / z = 1", false},
        {"1 = 1 or 1 / z = 1", true},
    });
}

TEST(ExpressionNulls, EveryOperatorPassesNullOn) {
    check_cases({
        {"u + 'x'", value()},
        {"'x' + u", value()},
        {"un + 1", value()},
        {"un + 'x'", value()},
        {"un - 1", value()},
        {"2 * un", value()},
        {"un / 2", value()},
        {"-un", value()},
        {"un = 1", value()},
        {"un <> 1", value()},
        {"un < 1", value()},
        {"un <= 1", value()},
        {"un > 1", value()},
        {"un >= 1", value()},
        {"u = u", value()},
        {"isNull( u ) and isNull( un )", true},
    });
}

// A null or zero condition takes the else branch, and any other number takes the then branch. A
// division by zero in the untaken branch never runs.
TEST(ExpressionFunctions, IfEvaluatesOnlyTheTakenBranch) {
    check_cases({
        {"if( 1 = 1, 'a', 'b' )", "a"},
        {"if( 1 = 2, 'a', 'b' )", "b"},
        {"if( u = 'x', 'a', 'b' )", "b"},
        {"if( un, 'a', 'b' )", "b"},
        {"if( 1, 'a', 'b' )", "a"},
        {"if( 0, 'a', 'b' )", "b"},
        {"if( 1 = 1, 'a', 1 / z )", "a"},
        {"if( 1 = 2, 1 / z, 'b' )", "b"},
        {"if( 1 = 1, un, 'b' )", value()},
        {"if( n > 2, if( n > 3, 'big', 'mid' ), 'small' )", "mid"},
        {"if( n > 3, 'big', if( n > 2, 'mid', 'small' ) )", "mid"},
        {"if( isNull( u ), if( isNull( un ), 'both', 'u' ), 'none' )", "both"},
    });
}

// pos and mid count from 1, and pos is case-sensitive. pos returns 0 for no match, an empty search
// text or a start past the end. Counting is by character, so the two-byte sequence counts once:
// len gives 5 and pos finds l at 3. A null argument gives null.
TEST(ExpressionFunctions, TextFunctionsCountCharactersFromOne) {
    check_cases({
        {"isNull( u )", true},
        {"isNull( t )", false},
        {"isNull( '' )", false},
        {"isNull( un + 1 )", true},
        {"Trim( s )", "ab"},
        {"Trim( '   ' )", ""},
        {"Trim( ' a  b ' )", "a  b"},
        {"Trim( u )", value()},
        {"pos( 'abcabc', 'c', 1 )", 3},
        {"pos( 'abcabc', 'c', 4 )", 6},
        {"pos( 'abcabc', 'bc', 3 )", 5},
        {"pos( 'abc', 'x', 1 )", 0},
        {"pos( 'abc', 'C', 1 )", 0},
        {"pos( 'abc', 'c' )", 3},
        {"pos( 'abc', 'c', 9 )", 0},
        {"pos( 'abc', '', 1 )", 0},
        {"pos( 'h\xC3\xA9llo', 'l', 1 )", 3},
        {"pos( u, 'c', 1 )", value()},
        {"pos( t, u, 1 )", value()},
        {"pos( t, 'c', un )", value()},
        {"mid( 'abcdef', 3 )", "cdef"},
        {"mid( 'abcdef', 3, 2 )", "cd"},
        {"mid( 'abcdef', 1 )", "abcdef"},
        {"mid( 'abc', 2, 99 )", "bc"},
        {"mid( 'abc', 4 )", ""},
        {"mid( 'abc', 0 )", ""},
        {"mid( 'abc', 2, 0 )", ""},
        {"mid( 'h\xC3\xA9llo', 2, 2 )", "\xC3\xA9l"},
        {"mid( u, 1 )", value()},
        {"mid( t, un )", value()},
        {"len( 'abc' )", 3},
        {"len( '' )", 0},
        {"len( s )", 4},
        {"len( 'h\xC3\xA9llo' )", 5},
        {"len( u )", value()},
    });
}

// round works half away from zero on exact decimals, so 1.005 to 2 places is 1.01. Negative places
// round left of the point, so 155 to -1 is 160. real trims blanks and gives null for a text that
// is not a number.
TEST(ExpressionFunctions, NumberFunctionsWorkOnDecimalDigits) {
    check_cases({
        {"string( 2.50 )", "2.5"},
        {"string( -0.1 )", "-0.1"},
        {"string( 1 / 3 )", "0.333333333333333"},
        {"string( 123456789012345678 )", "1.23456789012346e+17"},
        {"string( t )", "abc"},
        {"string( d )", "06/19/2012 13:05:09"},
        {"string( d, 'yyyy-mm-dd' )", "2012-06-19"},
        {"string( 1234.5, '#,##0.00' )", "1,234.50"},
        {"string( un )", value()},
        {"string( n, u )", value()},
        {"round( 1.23456, 4 )", number("1.2346")},
        {"round( 1.005, 2 )", number("1.01")},
        {"round( 2.5, 0 )", 3},
        {"round( -2.5, 0 )", -3},
        {"round( 155, -1 )", 160},
        {"round( 1.5, 99 )", number("1.5")},
        {"round( un, 2 )", value()},
        {"round( n, un )", value()},
        {"abs( -2.5 )", number("2.5")},
        {"abs( m )", 3},
        {"abs( n )", number("2.5")},
        {"abs( un )", value()},
        {"real( '2.5' )", number("2.5")},
        {"real( ' 2.5 ' )", number("2.5")},
        {"real( '-1e3' )", -1000},
        {"real( 'abc' )", value()},
        {"real( '' )", value()},
        {"real( n )", number("2.5")},
        {"real( u )", value()},
        {"isNumber( '2.5' )", true},
        {"isNumber( 'abc' )", false},
        {"isNumber( n )", true},
        {"isNumber( u )", value()},
    });
}

TEST(ExpressionFunctions, PageAndTodayComeFromTheRow) {
    check_cases({
        {"page()", 2},
        {"pageCount()", 5},
        {"today()", at(2012, 6, 19, 23, 59, 58)},
        {"'Page ' + page() + ' of ' + pageCount()", "Page 2 of 5"},
    });
}

TEST(ExpressionSyntax, KeywordsAndFunctionNamesIgnoreCase) {
    check_cases({
        {"IF( ISNULL( u ), 'a', 'b' )", "a"},
        {"If( IsNull( u ), 'a', 'b' )", "a"},
        {"iF( isnull( t ), 'a', 'b' )", "b"},
        {"TRIM( s ) + trim( s )", "abab"},
        {"Not isNull( t ) AND 1 = 1 Or 1 = 2", true},
        {"NOT 1 = 1", false},
        {"LEN( MID( 'abc', POS( 'abc', 'b', 1 ) ) )", 2},
        {"STRING( ROUND( ABS( -1.23456 ), 4 ) )", "1.2346"},
        {"ISNUMBER( ' 7 ' ) and Real( '7' ) = 7", true},
        {"PAGE() + PageCount()", 7},
        {"isNull( TODAY() )", false},
    });
}

// The tilde escapes the next character: ~' and ~" give the quote, ~~ gives a tilde and ~t gives a
// tab.
TEST(ExpressionSyntax, StringsTakeEitherQuoteAndTildeEscapes) {
    check_cases({
        {"\"a\" + 'b'", "ab"},
        {"\"it's\"", "it's"},
        {"'say \"hi\"'", "say \"hi\""},
        {"'O~'Brien'", "O'Brien"},
        {"\"~\"x~\"\"", "\"x\""},
        {"'a~~b'", "a~b"},
        {"'a~tb'", "a\tb"},
        {"''", ""},
        {"if( isNull( t ), '', \", \" + Trim( t ) )", ", abc"},
    });
}

// What fails on a row: a type clash in the data, not in the text. The message says where.
TEST(ExpressionEvaluation, WrongKindsAreRuntimeErrorsNamingThePosition) {
    struct error_case {
        const char* text;
        const char* message_part;
    };
    // Positions count from 1 and point at the operator: in 'a' - 1 the minus is the fifth
    // character. Each message must also quote the whole expression text.
    const error_case cases[] = {
        {"'a' - 1", "position 5"},
        {"1 + 'a' - 2", "position 9"},
        {"t * 2", "'*' to a text and a number"},
        {"1 = 'a'", "'=' to a number and a text"},
        {"d < 1", "datetime and a number"},
        {"d + 1", "'+'"},
        {"d + ' at'", "'+'"},
        {"(1 = 1) < (1 = 2)", "'<'"},
        {"-t", "negate a text"},
        {"not t", "'not' needs a condition, not a text"},
        {"if( t, 1, 2 )", "'if' needs a condition"},
        {"t and 1 = 1", "'and' needs a condition"},
        {"Trim( 1 )", "Trim: argument 1 must be a text"},
        {"len( n )", "len"},
        {"pos( 'a', 1, 1 )", "argument 2"},
        {"mid( 'abc', 'x' )", "mid"},
        {"abs( 'x' )", "abs"},
        {"round( 'x', 1 )", "round"},
        {"round( 1, 'x' )", "round"},
        {"real( d )", "real"},
        {"isNumber( d )", "isNumber"},
        {"1 / z", "division by zero"},
        {"n / (1 - 1)", "position 3"},
        {"99999999999999999999999999999999999999 * 10", "out of range"},
    };
    const fake_row row = sample_row();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A parse error fails the case, since every text here must parse and fail only on
        // evaluation.
        try {
            row.eval(c.text);
            ADD_FAILURE() << "no error";
        } catch (const expression_error& e) {
            ADD_FAILURE() << "a parse error: " << e.what();
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

// test treats null and zero as false and 1 as true, but a text condition throws.
TEST(ExpressionEvaluation, TestTakesNullAndZeroAsFalse) {
    const fake_row row = sample_row();
    EXPECT_TRUE(row.parse("1 = 1").test(row));
    EXPECT_FALSE(row.parse("1 = 2").test(row));
    EXPECT_FALSE(row.parse("un = 1").test(row));
    EXPECT_FALSE(row.parse("u").test(row));
    EXPECT_TRUE(row.parse("if( isNull( u ), 1, 0 )").test(row));
    EXPECT_FALSE(row.parse("if( isNull( u ), 0, 1 )").test(row));
    EXPECT_THROW(row.parse("t").test(row), std::runtime_error);
}

// Parsing is where names are looked up; rows are evaluated from the indexes alone.
TEST(ExpressionEvaluation, NamesAreResolvedOnceAtParseTime) {
    fake_row row = sample_row();
    int lookups = 0;
    const name_resolver resolver = row.resolver();
    // Wraps the row's own resolver and counts every name passed to it.
    const name_resolver counting = [&](std::string_view name) {
        ++lookups;
        return resolver(name);
    };
    const expression e = expression::parse("if( isNull( U ), T + '!', n + m )", counting, {});
    // One lookup each for U, T, n and m. U finds column u, and isNull is not looked up through the
    // resolver.
    EXPECT_EQ(lookups, 4);
    EXPECT_EQ(e.evaluate(row), value("abc!"));
    row.set("t", "xyz");
    // New column values change the result without any further lookups. With u set, the else branch
    // gives 2.5 + -3 = -0.5.
    EXPECT_EQ(e.evaluate(row), value("xyz!"));
    row.set("u", "now set");
    EXPECT_EQ(e.evaluate(row), value(number("-0.5")));
    EXPECT_EQ(lookups, 4);
    EXPECT_EQ(e.text(), "if( isNull( U ), T + '!', n + m )");
}

struct parse_error_case {
    std::string text;
    std::size_t position;
    const char* message_part;
};

TEST(ExpressionSyntax, MalformedTextIsAnErrorWithDefinitionFieldAndPosition) {
    // Positions count characters from 1 and may be one past the end, as 1 + fails at 4. A position
    // of 0 means the case checks none. The quoted two-byte sequence counts once, putting x at 7.
    const parse_error_case cases[] = {
        {"", 1, "empty"},
        {"   ", 1, "empty"},
        {"1 +", 4, "end of expression"},
        {"foo + 1", 1, "unknown name 'foo'"},
        {"1 + bar", 5, "unknown name 'bar'"},
        {"isNull( user_nmae )", 9, "unknown name 'user_nmae'"},
        {"frob( 1 )", 1, "unknown function 'frob'"},
        {"if( 1 = 1, 2 )", 1, "if takes 3 arguments, not 2"},
        {"isNull( u, t )", 1, "isNull takes 1 argument, not 2"},
        {"1 + pos( 'a' )", 5, "pos takes 2 to 3 arguments, not 1"},
        {"mid( 'abc' )", 1, "mid takes 2 to 3"},
        {"round( 1 )", 1, "round takes 2"},
        {"page( 1 )", 1, "page takes 0"},
        {"today( 1 )", 1, "today takes 0"},
        {"Trim()", 1, "Trim takes 1"},
        {"(1 + 2", 7, "expected ')'"},
        {"1 + 2)", 6, "unexpected ')'"},
        {"1 2", 3, "unexpected number 2"},
        {"if( 1 = 1, 'a' 'b' )", 16, "expected ',' or ')'"},
        {"'abc", 1, "closing quote"},
        {"t + \"abc", 5, "closing quote"},
        {"1 # 2", 3, "unexpected character '#'"},
        {"and 1", 1, "'and'"},
        {"1 = = 2", 5, "unexpected '='"},
        {"if( 1, , 2 )", 8, "unexpected ','"},
        {"'\xC3\xA9' + x", 7, "unknown name 'x'"},
        {"1 + 1e999", 5, "number out of range"},
        {std::string(1000, '(') + "1" + std::string(1000, ')'), 0, "nested too deeply"},
        {std::string(1000, '-') + "1", 0, "nested too deeply"},
        {"not " + std::string(300, 'x'), 5, "unknown name"},
    };
    const fake_row row = sample_row();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        try {
            // The definition and field names passed here must show up both in the error's
            // accessors and in its message.
            expression::parse(c.text, row.resolver(), {"dtb_sample", "cf_sample"});
            ADD_FAILURE() << "parsed";
        } catch (const expression_error& e) {
            if (c.position != 0) {
                EXPECT_EQ(e.position(), c.position);
                EXPECT_NE(std::string(e.what()).find("position " + std::to_string(c.position)),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_EQ(e.definition(), "dtb_sample");
            EXPECT_EQ(e.field(), "cf_sample");
            EXPECT_NE(std::string(e.what()).find("dtb_sample"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("cf_sample"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

// is_number_text, isNumber and real must agree. Accepted texts are an optional sign, digits with
// at most one point and at least one digit, and an optional exponent, with blanks trimmed.
// Out-of-range values such as 1e999 are rejected.
TEST(ExpressionSyntax, IsNumberTextAcceptsPlainDecimalsOnly) {
    struct number_text_case {
        const char* text;
        bool is_number;
    };
    const number_text_case cases[] = {
        {"12", true},   {"-1.5", true},  {"+3", true},     {" 2.5 ", true},  {"2.", true},
        {".5", true},   {"1e3", true},   {"1E-2", true},   {"007", true},    {"", false},
        {"   ", false}, {"abc", false},  {"1.2.3", false}, {"1,5", false},   {"1 2", false},
        {"-", false},   {".", false},    {"e5", false},    {"1e", false},    {"--1", false},
        {"$5", false},  {"0x10", false}, {"- 5", false},   {"1e999", false}, {"2.5 ML", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(is_number_text(c.text), c.is_number);
        // A row whose only column holds the case text and which has no computed fields.
        const fake_row row({{"x", value(c.text)}}, {});
        EXPECT_EQ(row.eval("isNumber( x )"), value(c.is_number));
        EXPECT_EQ(row.eval("isNull( real( x ) )"), value(!c.is_number));
    }
}

} // namespace
} // namespace platform::engine
