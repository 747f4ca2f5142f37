/*
 * Tests how f_get_rpt_crit computes the start of a report window from day, hour and minute counts
 * taken back from the database clock, and how f_getsystemdate reads that clock. The fixture points
 * the global sqlca session at a fresh SQLite installation before each test and disconnects it
 * after, so all calls share that one global connection. The case table checks both the returned
 * start and how the counts, passed by reference, come back normalised. The last test drops the
 * DUAL view to show that the workstation clock takes over.
 */
#include "app/globals.hpp"
#include "lookups/f_get_rpt_crit.hpp"
#include "lookups/f_getsystemdate.hpp"
#include "tests/support/sqlite_installation.hpp"

#include <gtest/gtest.h>

namespace {

using platform::datetime;
using opt16 = std::optional<std::int16_t>;

// The parse result is dereferenced unchecked, so only well-formed literals may be passed.
datetime at(const char* text) {
    return *platform::parse_datetime(text);
}

class ReportCriteria : public ::testing::Test {
protected:
    // The installation member is already built when SetUp runs. A failed connect stops the test at
    // the ASSERT.
    void SetUp() override {
        sqlca.DBMS = "SQLite";
        sqlca.Database = installation.file().string();
        ASSERT_EQ(sqlca.connect(), 0);
    }
    void TearDown() override { sqlca.disconnect(); }
    test_support::sqlite_installation installation;
};

TEST_F(ReportCriteria, DeductsFieldByFieldWithCarriesAndBorrows) {
    struct Case {
        const char* name;
        const char* clock;
        opt16 days, hours, minutes;
        std::optional<bool> hour_precision;
        const char* expected;
        opt16 days_after, hours_after, minutes_after;
    };
    // Worked case "30 hours carry a day": 30 hours become 1 day and 6 hours, and 07:03:07 less 1
    // day and 6 hours is 01:03:07 the day before. With hour precision false or null, the result is
    // cut to midnight. Negative hours are kept as given and take nothing off.
    const Case cases[] = {
        {"one day", "2012-06-20 07:03:07", 1, 0, 0, true, "2012-06-19 07:03:07", 1, 0, 0},
        {"one day at midnight", "2012-06-20 07:03:07", 1, 0, 0, false, "2012-06-19 00:00:00", 1, 0,
         0},
        {"null precision is midnight", "2012-06-20 07:03:07", 1, 0, 0, std::nullopt,
         "2012-06-19 00:00:00", 1, 0, 0},
        {"30 hours carry a day", "2012-06-20 07:03:07", 0, 30, 0, true, "2012-06-19 01:03:07", 1, 6,
         0},
        {"125 minutes carry two hours", "2012-06-20 07:03:07", 0, 0, 125, true,
         "2012-06-20 04:58:07", 0, 2, 5},
        {"minute borrow crosses midnight", "2012-06-20 00:10:00", 0, 0, 15, true,
         "2012-06-19 23:55:00", 0, 0, 15},
        {"hour borrow after minute step", "2012-06-20 05:10:00", 0, 5, 15, true,
         "2012-06-19 23:55:00", 0, 5, 15},
        {"two borrows one day", "2012-06-20 00:10:00", 0, 1, 15, true, "2012-06-19 22:55:00", 0, 1,
         15},
        {"leap day", "2012-03-01 00:10:00", 0, 0, 15, true, "2012-02-29 23:55:00", 0, 0, 15},
        {"across the year", "2012-01-03 08:00:00", 5, 0, 0, true, "2011-12-29 08:00:00", 5, 0, 0},
        {"all zero keeps the clock", "2012-06-20 07:03:09", 0, 0, 0, true, "2012-06-20 07:03:09", 0,
         0, 0},
        {"all null keeps the clock", "2012-06-20 07:03:09", std::nullopt, std::nullopt,
         std::nullopt, true, "2012-06-20 07:03:09", std::nullopt, std::nullopt, std::nullopt},
        {"negative hours deduct nothing", "2012-06-20 07:03:07", 0, -5, 0, true,
         "2012-06-20 07:03:07", 0, -5, 0},
        {"null hours stay null through a carry", "2012-06-20 07:03:07", 0, std::nullopt, 125, true,
         "2012-06-20 06:58:07", 0, std::nullopt, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sqlca.commit(); // ends the session's read transaction, so the clock can be changed
        installation.set_clock(c.clock);
        // These are copies because f_get_rpt_crit rewrites its count arguments in place.
        opt16 days = c.days, hours = c.hours, minutes = c.minutes;
        std::optional<datetime> result;
        EXPECT_EQ(f_get_rpt_crit(days, hours, minutes, c.hour_precision, result), 1);
        EXPECT_EQ(result, at(c.expected));
        EXPECT_EQ(days, c.days_after);
        EXPECT_EQ(hours, c.hours_after);
        EXPECT_EQ(minutes, c.minutes_after);
    }
}

// 47 hours carry one day, which would take days past 32767. Days instead stay at 32767 while hours
// still drop to 23 (47 less 24). 32767 days is about 89.7 years, so the start lands before the
// asserted bound under the installation's default clock.
TEST_F(ReportCriteria, CountsNearTheSixteenBitLimitSaturateInsteadOfWrapping) {
    opt16 days = 32767, hours = 47, minutes = 0;
    std::optional<datetime> result;
    f_get_rpt_crit(days, hours, minutes, true, result);
    EXPECT_EQ(days, 32767);
    EXPECT_EQ(hours, 23);
    ASSERT_TRUE(result.has_value());
    EXPECT_LT(*result, at("1923-01-01 00:00:00"));
}

TEST_F(ReportCriteria, DatabaseClockIsTheClock) {
    sqlca.commit();
    installation.set_clock("2012-06-20 07:03:07");
    // The value matches the DUAL view's SYSDATE, and sqlcode 0 shows the query succeeded.
    EXPECT_EQ(f_getsystemdate(), at("2012-06-20 07:03:07"));
    EXPECT_EQ(sqlca.sqlcode(), 0);
}

TEST_F(ReportCriteria, UnreadableDatabaseClockFallsBackToTheWorkstation) {
    sqlca.commit();
    // Without DUAL the clock query fails. f_getsystemdate then sets sqlcode to -1 and returns a
    // time between the two workstation readings.
    installation.exec("DROP VIEW DUAL;");
    const auto before = workstation_now();
    const auto clock = f_getsystemdate();
    const auto after = workstation_now();
    EXPECT_EQ(sqlca.sqlcode(), -1);
    ASSERT_TRUE(clock.has_value());
    EXPECT_GE(*clock, before);
    EXPECT_LE(*clock, after);

    // With the workstation clock in use, one day at midnight precision gives midnight of the day
    // before the first reading.
    opt16 days = 1, hours = 0, minutes = 0;
    std::optional<datetime> result;
    f_get_rpt_crit(days, hours, minutes, false, result);
    EXPECT_EQ(result, datetime{platform::add_days(platform::date_of(before), -1)});
}

} // namespace
