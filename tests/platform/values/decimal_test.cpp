/*
 * Tests decimal, a base-ten number type. The cases cover parsing, the general text form, and
 * rounding and truncation to decimal places. They also cover exact arithmetic with explicit
 * division precision, overflow, and conversion from and to binary numbers.
 */
#include "platform/values/decimal.hpp"

#include <gtest/gtest.h>

namespace {

using platform::decimal;

// A failed parse is recorded as a test failure but still returns a default decimal, so one bad
// input does not stop the remaining cases.
decimal d(const char* text) {
    auto parsed = decimal::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(decimal());
}

TEST(Decimal, ParseAndGeneralFormat) {
    struct Case {
        const char* input;
        const char* general;
    };
    // to_string keeps at most 15 significant digits and drops trailing zeros. So 999999999999999.9
    // rounds to 1000000000000000 and is shown as 1e+15, and negative zero prints as 0.
    const Case cases[] = {
        {"0", "0"},           {"2.33333", "2.33333"}, {"0.1", "0.1"},      {"-1.50", "-1.5"},
        {"+12", "12"},        {"12.", "12"},          {".5", "0.5"},       {"1e3", "1000"},
        {"2.5E-2", "0.025"},  {"007", "7"},           {"-0.0", "0"},
        {"123456.789", "123456.789"},
        {"1.23456789012345678", "1.23456789012346"},
        {"999999999999999.9", "1e+15"},
        {"12345678901234567890", "1.23456789012346e+19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(d(c.input).to_string(), c.general);
    }
}

TEST(Decimal, RejectsWhatIsNoNumber) {
    // Blanks on either side are refused, and so is a comma used as the decimal point.
    for (const char* text : {"", "-", ".", "abc", "1.2.3", " 1", "1 ", "1e", "1,5", "--1"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decimal::parse(text).has_value());
    }
}

TEST(Decimal, RoundsHalfAwayFromZeroOnDecimalDigits) {
    struct Case {
        const char* input;
        int places;
        const char* rounded;
        const char* truncated;
    };
    // Ties go away from zero, so -2.5 rounds to -3. 1.005 to two places gives 1.01 because the
    // digits are held in base ten. Truncation drops digits toward zero. A negative place count
    // works on tens, so 155 gives 160 when rounded and 150 when truncated.
    const Case cases[] = {
        {"3.14159", 4, "3.1416", "3.1415"}, {"-1.23456", 2, "-1.23", "-1.23"},
        {"9.999", 2, "10", "9.99"},         {"1.23455", 4, "1.2346", "1.2345"},
        {"-2.5", 0, "-3", "-2"},            {"2.5", 0, "3", "2"},
        {"1.005", 2, "1.01", "1"},          {"12", 2, "12", "12"},
        {"155", -1, "160", "150"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(d(c.input).round(c.places).to_string(), c.rounded);
        EXPECT_EQ(d(c.input).truncate(c.places).to_string(), c.truncated);
    }
}

TEST(Decimal, ArithmeticIsExact) {
    EXPECT_EQ((d("0.1") + d("0.2")).to_string(), "0.3");
    EXPECT_EQ((d("3") * d("2.5")).to_string(), "7.5");
    EXPECT_EQ((d("-2") - d("3")).abs().to_string(), "5");
    EXPECT_EQ((d("123456.789") - d("0.000001")).to_exact_string(), "123456.788999");
    // divide rounds its quotient to the given places, so 2/3 to four places is 0.6667 rather than
    // 0.6666.
    EXPECT_EQ(decimal::divide(d("1"), d("3"), 5).to_string(), "0.33333");
    EXPECT_EQ(decimal::divide(d("2"), d("3"), 4).to_string(), "0.6667");
    EXPECT_THROW(decimal::divide(d("1"), d("0")), std::domain_error);
    EXPECT_LT(d("-0.5"), d("0.25"));
    EXPECT_EQ(d("2.50"), d("2.5"));
}

TEST(Decimal, WideOperandsGiveUpFractionDigitsNotTheIntegerPart) {
    const decimal big = d("12345678901234567890.123456789012345678");
    // Twice the wide operand exceeds the 64-bit range, so to_int64 gives nothing.
    EXPECT_EQ((big * d("2")).to_int64(), std::nullopt);
    // Adding a digit 18 places down leaves the integer part intact, and the general form still
    // shows only 15 digits.
    EXPECT_EQ((big + d("0.000000000000000001")).to_string(), "1.23456789012346e+19");
    EXPECT_THROW(d("99999999999999999999999999999999999999") * d("10"),
                 platform::decimal_overflow);
}

TEST(Decimal, FromDoubleKeepsFifteenDigits) {
    // from_double keeps 15 significant digits, so the binary value nearest 0.1 comes back as
    // exactly 0.1.
    EXPECT_EQ(decimal::from_double(0.1).to_string(), "0.1");
    EXPECT_EQ(decimal::from_double(2.33333).to_string(), "2.33333");
    // to_int64 drops the fraction toward zero, so -7.9 gives -7.
    EXPECT_EQ(d("-7.9").to_int64(), -7);
}

} // namespace
