/*
 * Checks what ue_init sets after a successful ue_connect against an installation whose single
 * facility row gives a look-back of 3 days. It covers the start and end of the report window, the
 * window title, the previous-access limits, and what an unknown report kind leaves behind.
 * run_init writes the settings, sets is_report and its first four characters as is_rpt4, connects,
 * then initialises. Cases that loop disconnect before running again.
 */
#include "app/globals.hpp"
#include "platform/events/event_loop.hpp"
#include "reportdefs/ds_discrepancy.hpp"
#include "run/w_autorpt.hpp"
#include "tests/support/sqlite_installation.hpp"

#include <gtest/gtest.h>

namespace {

using platform::datetime;

// Dereferences the parse result, so only texts that parse may be passed.
datetime at(const char* text) {
    return *platform::parse_datetime(text);
}

class Init : public ::testing::Test {
protected:
    void SetUp() override {
        gs_ini_file = "kto.ini";
        installation.exec("DELETE FROM FACILITY; INSERT INTO FACILITY (FACILITYKEY, "
                          "REPORTDATECRITERIA, DBVERSION) VALUES (1, 3, '4.2');");
    }
    void TearDown() override {
        sqlca.disconnect();
        ::unsetenv("KTO_INI");
    }
    void run_init(const std::string& settings, const std::string& report = "discrepancy report") {
        installation.write_kto_ini(installation.database_section() + settings);
        window.is_report = report;
        window.is_rpt4 = window.is_report.substr(0, 4);
        ASSERT_EQ(window.ue_connect(), 0);
        window.ue_init();
    }
    test_support::sqlite_installation installation{"2012-06-20 07:03:07"};
    platform::events::event_loop loop;
    w_autorpt window{loop};
};

// With the source missing or "f", the start is the facility look-back at the clock's date less 3
// days, 2012-06-17 00:00:00, and rptcriteriadays is ignored. With "S", days and hours are taken
// from the clock: 1 day plus 30 hours is 54 hours before 2012-06-20 07:03:07, which gives
// 2012-06-18 01:03:07. Source "x" does not take the facility start. Its counts "two" and "1.5"
// read as 0, so it starts at the clock.
TEST_F(Init, ReportWindowStartsWhereTheSettingsSay) {
    struct Case {
        const char* name;
        const char* reports;
        const char* start;
    };
    const Case cases[] = {
        {"source missing: facility", "", "2012-06-17 00:00:00"},
        {"source f: facility", "[reports]\nrptcriteriasource=f\nrptcriteriadays=1\n",
         "2012-06-17 00:00:00"},
        {"source S without counts: now", "[reports]\nrptcriteriasource=S\n", "2012-06-20 07:03:07"},
        {"source S with days and hours",
         "[reports]\nrptcriteriasource=S\nrptcriteriadays=1\n"
         "rptcriteriahours=30\n",
         "2012-06-18 01:03:07"},
        {"counts that are no numbers count as 0",
         "[reports]\nrptcriteriasource=x\nrptcriteriadays=two\nrptcriteriahours=1.5\n",
         "2012-06-20 07:03:07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run_init(c.reports);
        EXPECT_EQ(window.idtt_rptcrit, at(c.start));
        EXPECT_EQ(window.idtt_now, at("2012-06-20 07:03:07"));
        EXPECT_EQ(window.is_msg_title, "Discrepancy Auto Report");
        EXPECT_EQ(window.title, "Discrepancy Auto Report");
        sqlca.disconnect();
    }
}

// An absent or negative access count becomes 5, and 0 also becomes 5. An absent or negative day
// count becomes 13, but 0 days is kept. 99999 days is cut to 32767, the largest value of the int16
// field.
TEST_F(Init, PreviousAccessSettingsHaveDefaultsAndFloors) {
    struct Case {
        const char* settings;
        std::int16_t accesses;
        std::int16_t days;
    };
    const Case cases[] = {
        {"", 5, 13},
        {"previousaccesses=0\npreviousaccessdays=0\n", 5, 0},
        {"previousaccesses=-4\npreviousaccessdays=-1\n", 5, 13},
        {"previousaccesses=12\npreviousaccessdays=30\n", 12, 30},
        {"previousaccesses=1\npreviousaccessdays=99999\n", 1, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        run_init(std::string("[discrepancy resolution]\n") + c.settings);
        EXPECT_EQ(window.ii_prev_accesses, c.accesses);
        EXPECT_EQ(window.ii_earliest_query_day, c.days);
        ASSERT_NE(window.ids_cntvars, nullptr);
        EXPECT_EQ(window.ids_cntvars->dataobject(), "dtb_discrepancy");
        sqlca.disconnect();
    }
}

// An unrecognised kind leaves no list data set and no start bound, and sets is_rpt4 to the marker
// value "error".
TEST_F(Init, UnknownReportKindIsMarkedAsError) {
    run_init("", "weekly usage");
    EXPECT_EQ(window.is_rpt4, "error");
    EXPECT_EQ(window.ids_cntvars, nullptr);
    EXPECT_FALSE(window.idtt_rptcrit.has_value());
}

} // namespace
