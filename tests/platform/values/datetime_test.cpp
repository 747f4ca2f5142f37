/*
 * Checks the date-time helpers: parsing database texts, formatting with display patterns, and day
 * and time-of-day arithmetic.
 */
#include "platform/values/datetime.hpp"

#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(Datetime, ParsesDatabaseTexts) {
    EXPECT_EQ(parse_datetime("2012-06-20 07:03:07"), make_datetime(2012, 6, 20, 7, 3, 7));
    // Fractional seconds are accepted and dropped, so the result compares equal to the whole
    // second.
    EXPECT_EQ(parse_datetime("2012-06-20T07:03:07.250"), make_datetime(2012, 6, 20, 7, 3, 7));
    EXPECT_EQ(parse_datetime("2012-06-20"), make_datetime(2012, 6, 20));
    // Each of these must be refused: an empty text, a month without its leading zero, a day the
    // month lacks, hour 24, a time without seconds, trailing text, and digits without separators.
    for (const char* bad : {"", "2012-6-20", "2012-02-30", "2012-06-20 24:00:00",
                            "2012-06-20 07:03", "2012-06-20 07:03:07x", "20120620"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_datetime(bad).has_value());
    }
}

TEST(Datetime, FormatsDisplayPatterns) {
    const auto morning = *make_datetime(2012, 6, 9, 9, 5, 3);
    const auto evening = *make_datetime(2012, 12, 31, 23, 59, 1);
    const auto midnight = *make_datetime(2012, 1, 1, 0, 0, 0);
    const auto noon = *make_datetime(2012, 1, 1, 12, 30, 0);
    struct Case {
        datetime moment;
        const char* pattern;
        const char* text;
    };
    // mm means month before hh and minutes after it. A single h, m or d drops the leading zero,
    // and yy keeps two year digits. am/pm in either case prints uppercase, with hour 0 shown as 12
    // AM and hour 12 as 12 PM.
    const Case cases[] = {
        {morning, "mm/dd/yyyy hh:mm", "06/09/2012 09:05"},
        {morning, "mm/dd/yyyy hh:mm:ss AM/PM", "06/09/2012 09:05:03 AM"},
        {evening, "mm/dd/yyyy hh:mm:ss AM/PM", "12/31/2012 11:59:01 PM"},
        {midnight, "mm/dd/yyyy hh:mm:ss AM/PM", "01/01/2012 12:00:00 AM"},
        {noon, "hh:mm:ss am/pm", "12:30:00 PM"},
        {evening, "hh:mm:ss", "23:59:01"},
        {morning, "yyyy-mm-dd", "2012-06-09"},
        {morning, "m/d/yy h:mm", "6/9/12 9:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(format_datetime(c.moment, c.pattern), c.text);
    }
}

TEST(Datetime, CalendarArithmeticCrossesMonthsYearsAndLeapDays) {
    // Stepping back one day from the first of March lands on the 29th in a leap year and on the
    // 28th otherwise. Stepping back five days from the third of January crosses into the previous
    // year.
    EXPECT_EQ(add_days(date_of(*make_datetime(2012, 3, 1)), -1), date_of(*make_datetime(2012, 2, 29)));
    EXPECT_EQ(add_days(date_of(*make_datetime(2012, 1, 3)), -5), date_of(*make_datetime(2011, 12, 29)));
    EXPECT_EQ(add_days(date_of(*make_datetime(2011, 3, 1)), -1), date_of(*make_datetime(2011, 2, 28)));
    // time_of_day counts seconds since midnight: 1 h 2 min 3 s is 3600 + 120 + 3 = 3723.
    EXPECT_EQ(time_of_day(*make_datetime(2012, 3, 1, 1, 2, 3)).count(), 3723);
}

} // namespace
