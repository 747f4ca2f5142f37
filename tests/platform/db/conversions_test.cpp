/*
 * Tests resolve_binds, which takes the output of to_positional and a list of named binds and
 * returns one value per placeholder, converted to its bind's kind. Unknown or missing names raise
 * invalid_argument, and values that cannot be converted raise conversion_error. The helpers at and
 * number dereference their results unchecked, so they take only valid literals.
 */
#include "platform/db/conversions.hpp"

#include <gtest/gtest.h>

namespace platform::db {
namespace {

datetime at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return *make_datetime(y, mo, d, h, mi, s);
}

decimal number(const char* text) {
    return *decimal::parse(text);
}

TEST(resolve_binds, converts_each_value_to_its_kind) {
    struct bind_case {
        const char* name;
        bind given;
        bound_value expected;
    };
    // Numbers stay exact decimals, so "2.33333" is not rounded. Decimal text is trimmed and
    // normalised, so " 12.50 " becomes 12.5. true becomes 1. The date kind drops the time of day,
    // so 23:59:59 becomes midnight of the same day. A null value stays null with the requested
    // kind.
    const bind_case cases[] = {
        {"number stays exact",
         {"v", kind::number, number("2.33333")},
         {kind::number, number("2.33333")}},
        {"number from decimal text",
         {"v", kind::number, " 12.50 "},
         {kind::number, number("12.5")}},
        {"boolean as number", {"v", kind::number, true}, {kind::number, 1}},
        {"text from number keeps every digit",
         {"v", kind::text, number("1234567890.123456")},
         {kind::text, "1234567890.123456"}},
        {"text from datetime",
         {"v", kind::text, at(2012, 6, 19, 7, 3, 7)},
         {kind::text, "2012-06-19 07:03:07"}},
        {"datetime keeps its time",
         {"v", kind::datetime, at(2012, 6, 19, 7, 3, 7)},
         {kind::datetime, at(2012, 6, 19, 7, 3, 7)}},
        {"datetime from text",
         {"v", kind::datetime, "2012-06-19 07:03:07"},
         {kind::datetime, at(2012, 6, 19, 7, 3, 7)}},
        {"date drops the time of day",
         {"v", kind::date, at(2012, 6, 19, 23, 59, 59)},
         {kind::date, at(2012, 6, 19)}},
        {"date from day text", {"v", kind::date, "2012-06-19"}, {kind::date, at(2012, 6, 19)}},
        {"null stays null", {"v", kind::datetime, value()}, {kind::datetime, value()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = resolve_binds(to_positional("X = :v"), {c.given});
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].type, c.expected.type);
        EXPECT_EQ(result[0].v, c.expected.v);
    }
}

TEST(resolve_binds, gives_every_occurrence_its_value_matching_names_without_case) {
    const std::vector<bind> binds = {{"Lo", kind::number, 1}, {"HI", kind::number, 9}};
    // Names match without case, so "Lo" fills both :lo and :LO. The result holds three values, one
    // per occurrence, not one per distinct name.
    const auto result = resolve_binds(to_positional(":lo < X AND X < :hi OR X = :LO"), binds);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].v, value(1));
    EXPECT_EQ(result[1].v, value(9));
    EXPECT_EQ(result[2].v, value(1));
}

TEST(resolve_binds, rejects_what_cannot_be_bound) {
    const auto statement = to_positional("X = :v");
    // A list without the name v and an empty list fail in the same way.
    EXPECT_THROW(resolve_binds(statement, {{"w", kind::number, 1}}), std::invalid_argument);
    EXPECT_THROW(resolve_binds(statement, {}), std::invalid_argument);
    struct bad_case {
        const char* name;
        bind given;
    };
    // Text must parse as the target kind. One date names a day its month lacks, another uses a
    // different field order, and numbers, dates and booleans are not read as one another.
    const bad_case cases[] = {
        {"number from words", {"v", kind::number, "twelve"}},
        {"number from datetime", {"v", kind::number, at(2012, 6, 19)}},
        {"datetime from a number", {"v", kind::datetime, 20120619}},
        {"datetime from bad text", {"v", kind::datetime, "2012-02-30"}},
        {"date from bad text", {"v", kind::date, "19.06.2012"}},
        {"text from boolean", {"v", kind::text, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(resolve_binds(statement, {c.given}), conversion_error);
    }
}

} // namespace
} // namespace platform::db
