/*
 * Table tests for two text helpers. f_replace_chars replaces matches with case taken into account,
 * and the source comes back unchanged when the old text is empty or either the old or new text is
 * null. f_round_or_truncate shortens a decimal string to a number of places. It rounds only when
 * asked, and a null or non-numeric input comes back as given unless a null is to read as zero.
 */
#include "lookups/f_replace_chars.hpp"
#include "lookups/f_round_or_truncate.hpp"

#include <gtest/gtest.h>

namespace {

using text = std::optional<std::string>;

TEST(ReplaceChars, ReplacesLeftToRightWithoutRescanning) {
    struct Case {
        text source, old_text, new_text, expected;
    };
    // In "O'Brien's", each quote becomes ~' and the scan resumes after the inserted text, so the
    // quote inside ~' is not replaced again. For the same reason "aaa" doubles to six letters
    // instead of growing without end.
    const Case cases[] = {
        {"O'Brien's", "'", "~'", "O~'Brien~'s"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"banana", "a", "A", "banana"}, // equal without regard to case: left alone
        {"abcabc", "bc", "", "aa"},
        {"no quote", "'", "~'", "no quote"},
        {"x", "", "y", "x"},
        {std::nullopt, "'", "~'", std::nullopt},
        {"O'Hara", std::nullopt, "~'", "O'Hara"},
        {"O'Hara", "'", std::nullopt, "O'Hara"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.value_or("<null>") + " / " + c.old_text.value_or("<null>"));
        EXPECT_EQ(f_replace_chars(c.source, c.old_text, c.new_text), c.expected);
    }
}

TEST(RoundOrTruncate, ShortensOnTheExactDecimalDigits) {
    struct Case {
        text input;
        std::optional<std::int16_t> places;
        std::optional<bool> round;
        std::optional<bool> null_eq_zero;
        text expected;
    };
    // "9.999" rounded to 2 places is 10.00, returned as "10". "-2.00005" rounds away from zero to
    // "-2.0001". Inputs with no more decimals than the places, like "123456.789", come back
    // unchanged. The 20-digit "12345678901234.567891" rounds to ".5679", a precision a double
    // would not hold. Surrounding blanks are trimmed from a number, but all-blank text comes back
    // as is.
    const Case cases[] = {
        {std::nullopt, 4, true, false, std::nullopt},
        {std::nullopt, 4, true, true, "0"},
        {"12", 4, true, false, "12"},
        {"  12.5  ", 4, true, false, "12.5"},
        {"3.14159", 4, true, false, "3.1416"},
        {"3.14159", 4, false, false, "3.1415"},
        {"3.14159", 4, std::nullopt, false, "3.1415"},
        {"-1.23456", 2, false, false, "-1.23"},
        {"-1.23456", 2, true, false, "-1.23"},
        {"9.999", 2, true, false, "10"},
        {"2.33333", 4, true, false, "2.3333"},
        {"-2.00005", 4, true, false, "-2.0001"},
        {"abc", 4, true, false, "abc"},
        {"   ", 4, true, false, "   "},
        {"", 4, true, false, ""},
        {"2.", 0, true, false, "2."},
        {"1.5", std::nullopt, true, false, "1.5"},
        {"123456.789", 4, true, false, "123456.789"},
        {"12345678901234.567891", 4, true, false, "12345678901234.5679"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.value_or("<null>"));
        EXPECT_EQ(f_round_or_truncate(c.input, c.places, c.round, c.null_eq_zero), c.expected);
    }
}

} // namespace
