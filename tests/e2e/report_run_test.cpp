// Whole runs of cntvar on SQLite installations with a frozen clock, delivered into the PDF
// archive only, and the archived PDF read back.

#include "tests/e2e/e2e_support.hpp"
#include "tests/e2e/ward_scenario.hpp"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <ostream>
#include <regex>
#include <sstream>

namespace {
namespace fs = std::filesystem;
using namespace e2e;

// Binary mode keeps the bytes exact, so a file can be compared byte for byte with a later read.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The event dates of the previous accesses listed in a report (each access takes two lines,
// the first starting with its date).
std::vector<std::string> previous_access_dates(const report_pages& report) {
    // Finds the caption line starting with "Posted" and "Res" and takes each second line after it.
    // The first 22 characters are the date, as in "06/19/2012 06:00:00 AM". A report without the
    // caption line, such as the blank report, gives an empty list.
    std::vector<std::string> dates;
    const long captions = find_line(report.lines, "^Posted\\s+Res\\s");
    if (captions < 0) {
        return dates;
    }
    // Stepping by two skips the second line of each access.
    for (std::size_t i = static_cast<std::size_t>(captions) + 1; i < report.lines.size(); i += 2) {
        dates.push_back(report.lines[i].substr(0, 22));
    }
    return dates;
}

// Each test has a fresh working directory, and SetUp creates its archive before any run.
class report_run : public testing::Test {
protected:
    void SetUp() override { fs::create_directory(archive()); }

    fs::path archive() const { return work_ / "archive"; }

    // Runs cntvar with the archive as its only target; the run must succeed silently.
    void run(const sqlite_file& db, const std::string& more_ini = "",
             const std::vector<std::string>& args = {}) {
        // kto.ini is rewritten on every run, so a second run in the same test can carry different
        // settings. more_ini is appended after the archive-only settings.
        write_file(work_ / "kto.ini",
                   sqlite_kto_ini(db.file(), archive_only(archive()) + "\n" + more_ini));
        const process_result r = run_cntvar(work_.path(), {}, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        // No log, no scratch file: the archive is the only trace a run leaves.
        EXPECT_EQ(file_names(work_.path()), (std::vector<std::string>{"archive", "kto.ini"}));
    }

    // The archive's one PDF; fails the test when there is not exactly one.
    fs::path only_pdf() const {
        // Returns an empty path when the archive holds no PDF, so callers ASSERT_FALSE on it
        // before reading.
        const auto names = file_names(archive());
        EXPECT_EQ(names.size(), 1u) << testing::PrintToString(names);
        return names.empty() ? fs::path() : archive() / names.front();
    }

    temp_dir work_;
};

// The expected first report of the ward installation: count line, header patterns, then the
// previous accesses as pairs of lines, newest first, back to 06/15.
const expected_report morphine_report{
    "Discrepancy 1 of 2",
    {
        "^Fwgqcgffu KTO\\s+Discrepancy 1 of 2$",
        "^Location:\\s+3N$",
        "^Cabinet:\\s+O'Neil Wing$",
        "^Position:\\s+Drawer 2 Pocket 5$",
        "^Date\\s+Generic Name\\s+Size\\s+DEA Schedule\\s+Quantity\\s+Patient/ID #$",
        "^06/19/2012 10:15:30 AM\\s+Morphine\\s+2\\.5 mg\\s+II\\s+2\\s+DOE, JANE / 123456$",
        "^06/19/2012 10:16:02 AM\\s+MS Contin\\s+15 mg\\s+Narcotics\\s+Remove\\s+4W / B2$",
        "^\\s*User Count Remaining:\\s+7\\s.*\\s4\\s+User:\\s+RATCHED, MILDRED$",
        "^\\s*System Count Remaining:\\s+10\\s.*\\s2\\s+Resolved:\\s+No$",
        "^\\s*Discrepant Count:\\s+3\\s+Discrepant Count:\\s+2$",
    },
    {
        // A refill is counted in the supply's unit: 12 and 10 packs of 2.5 mg.
        "^06/19/2012 06:00:00 AM\\s+30 mg\\s+25 mg\\s+Morphine$",
        "^06/19/2012 06:00:02 AM\\s+30 mg\\s+Refill\\s+Drawer 2 Pocket 5\\s+QUINN, OLIVER\\s+"
        "MS Contin$",
        "^06/18/2012 08:00:00 PM\\s+2\\s+1\\s+DOE, JANE / 123456\\s+4W / B2\\s+Morphine$",
        "^06/18/2012 08:00:03 PM\\s+2\\s+Remove\\s+Drawer 2 Pocket 5\\s+RATCHED, MILDRED\\s+"
        "MS Contin$",
        "^06/15/2012 12:00:00 PM\\s+13\\s+1\\s+Morphine$",
        "^06/15/2012 12:00:04 PM\\s+13\\s+Return\\s+Drawer 2 Pocket 5\\s+QUINN, OLIVER\\s+"
        "MS Contin$",
    },
};

// The second report's quantities are fractional (2.25, 1.75, 0.75), so the counts must print with
// their decimals.
const expected_report heparin_report{
    "Discrepancy 2 of 2",
    {
        "^Fwgqcgffu KTO\\s+Discrepancy 2 of 2$",
        "^Location:\\s+ICU$",
        "^Cabinet:\\s+Pharmacy Annex$",
        "^Position:\\s+Bin 7$",
        // No visit: patient and room stay blank.
        "^06/20/2012 08:00:00 AM\\s+Héparine\\s+mL\\s+Legend\\s+0\\.5$",
        "^06/20/2012 08:00:45 AM\\s+Hep-Lock\\s+5000 units/mL\\s+Remove$",
        "^\\s*User Count Remaining:\\s+2\\.25\\s.*\\s1\\s+User:\\s+SMITH,$",
        "^\\s*System Count Remaining:\\s+3\\s.*\\s1\\.75\\s+Resolved:\\s+No$",
        "^\\s*Discrepant Count:\\s+0\\.75\\s+Discrepant Count:\\s+0\\.75$",
    },
    {
        "^06/20/2012 06:30:00 AM\\s+7 mL\\s+4 mL\\s+Héparine$",
        "^06/20/2012 06:30:07 AM\\s+7 mL\\s+Refill\\s+Bin 7\\s+QUINN, OLIVER\\s+Hep-Lock$",
        // The resolved discrepancy is no report of its own, but a previous access here.
        "^06/19/2012 02:00:00 PM\\s+3\\s+1\\s+Héparine$",
        "^06/19/2012 02:00:05 PM\\s+Y\\s+4\\s+Remove\\s+Bin 7\\s+QUINN, OLIVER\\s+Hep-Lock$",
    },
};

// The database's frozen clock, 2012-06-20 09:05:03, names both the file and the PDF title. 792 x
// 612 points is letter in landscape, and each of the two reports fits on one page.
TEST_F(report_run, unresolved_discrepancies_print_one_report_each_in_list_order) {
    const auto db = make_ward_installation();
    run(*db);

    const fs::path pdf = only_pdf();
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(pdf.filename(), "2012-06-20 Discrepancy Report (09:05:03).pdf");
    EXPECT_EQ(pdf_info(pdf, "Title"), "Discrepancy Report (09:05:03)");
    EXPECT_EQ(pdf_info(pdf, "Page size"), "792 x 612 pts (letter)");

    const auto reports = reports_of(pdf_text(pdf));
    ASSERT_EQ(reports.size(), 2u) << pdf_text(pdf);
    expect_report(reports[0], morphine_report);
    expect_report(reports[1], heparin_report);
    EXPECT_EQ(pdf_pages(pdf), 2);
}

TEST_F(report_run, the_outline_leads_to_each_report) {
    const auto db = make_ward_installation();
    run(*db);
    const fs::path pdf = only_pdf();
    ASSERT_FALSE(pdf.empty());

    const auto outline = pdf_outline(pdf);
    ASSERT_EQ(outline.size(), 2u);
    // Each outline entry must start with the report's count line and name its supply and the
    // discrepancy's date to the minute.
    const struct {
        const char* count_line;
        const char* supply;
        const char* date;
    } expected[] = {{"Discrepancy 1 of 2", "Morphine", "06/19/2012 10:15"},
                    {"Discrepancy 2 of 2", "Héparine", "06/20/2012 08:00"}};
    for (std::size_t i = 0; i < outline.size(); ++i) {
        SCOPED_TRACE(outline[i].title);
        // rfind with position 0 tests only the start, so this is a starts-with check.
        EXPECT_EQ(outline[i].title.rfind(expected[i].count_line, 0), 0u);
        EXPECT_NE(outline[i].title.find(expected[i].supply), std::string::npos);
        EXPECT_NE(outline[i].title.find(expected[i].date), std::string::npos);
        // One page per report, so entry i points to page i + 1.
        EXPECT_EQ(outline[i].page, static_cast<int>(i) + 1);
    }
}

// Which discrepancies a run reports, by installation and settings. An empty list means the
// blank report.
struct selection_case {
    const char* name;
    const char* sql;
    const char* ini;
    std::vector<std::string> locations;
};

// Lets gtest print a case by its name instead of the struct's bytes.
void PrintTo(const selection_case& c, std::ostream* os) {
    *os << c.name;
}

class reported_discrepancies : public report_run,
                               public testing::WithParamInterface<selection_case> {};

TEST_P(reported_discrepancies, one_report_each_or_the_blank_report) {
    const selection_case& c = GetParam();
    const auto db = make_ward_installation();
    db->exec(c.sql);
    run(*db, c.ini);
    const fs::path pdf = only_pdf();
    ASSERT_FALSE(pdf.empty());

    const auto reports = reports_of(pdf_text(pdf));
    const std::size_t total = c.locations.size();
    // No discrepancy still prints one blank report, hence at least one.
    ASSERT_EQ(reports.size(), std::max<std::size_t>(total, 1)) << pdf_text(pdf);
    EXPECT_EQ(pdf_pages(pdf), static_cast<int>(reports.size()));
    const auto outline = pdf_outline(pdf);
    ASSERT_EQ(outline.size(), reports.size());

    if (total == 0) {
        EXPECT_EQ(reports[0].count_line, "Discrepancy 0 of 0");
        // The blank report keeps the header as designed: labels without values, no accesses.
        EXPECT_GE(find_line(reports[0].lines, "^Location:$"), 0) << joined(reports[0].lines);
        EXPECT_TRUE(previous_access_dates(reports[0]).empty()) << joined(reports[0].lines);
        // The only date on it is the printing time, from the database clock.
        const long printed = find_line(reports[0].lines, "2012");
        EXPECT_EQ(printed, find_line(reports[0].lines, "^06/20/2012 09:05:03 AM\\s+Page 1 of 1$"))
            << joined(reports[0].lines);
        EXPECT_EQ(find_line(reports[0].lines, "2012", printed + 1), -1) << joined(reports[0].lines);
        EXPECT_EQ(outline[0].title, "Discrepancy 0 of 0");
        EXPECT_EQ(outline[0].page, 1);
        return;
    }
    for (std::size_t i = 0; i < total; ++i) {
        const std::string count_line =
            "Discrepancy " + std::to_string(i + 1) + " of " + std::to_string(total);
        EXPECT_EQ(reports[i].count_line, count_line);
        EXPECT_GE(find_line(reports[i].lines, "^Location:\\s+" + c.locations[i] + "$"), 0)
            << joined(reports[i].lines);
        EXPECT_EQ(outline[i].title.rfind(count_line, 0), 0u) << outline[i].title;
        EXPECT_EQ(outline[i].page, static_cast<int>(i) + 1);
    }
}

// The clock is 2012-06-20 09:05:03. In "on_the_window_bounds", event 1001 at 2012-06-19 00:00:00
// and event 1003 at the clock itself are both reported, so the facility window includes midnight
// of the day before and its end. One second beyond either bound, neither is reported. A two-hour
// settings window reaches back to 07:05:03 and keeps only the ICU discrepancy at 08:00; a one-day
// window also keeps 3N from 06/19.
INSTANTIATE_TEST_SUITE_P(
    e2e, reported_discrepancies,
    testing::Values(
        selection_case{"facility_window", "", "", {"3N", "ICU"}},
        selection_case{
            "facility_source_in_lower_case", "", "[reports]\nrptcriteriasource=f\n", {"3N", "ICU"}},
        selection_case{"facility_look_back_of_no_day",
                       "UPDATE FACILITY SET REPORTDATECRITERIA = 0;",
                       "",
                       {"ICU"}},
        selection_case{"settings_window_of_two_hours",
                       "",
                       "[reports]\nrptcriteriasource=S\nrptcriteriahours=2\n",
                       {"ICU"}},
        selection_case{"settings_window_of_one_day",
                       "",
                       "[reports]\nrptcriteriasource=S\nrptcriteriadays=1\n",
                       {"3N", "ICU"}},
        selection_case{"only_the_last_row_unresolved",
                       "UPDATE DSCRPLOG SET RESOLUTIONFLAG = 'Y' WHERE DISCREPANCYEVENTKEY = 1001;",
                       "",
                       {"ICU"}},
        selection_case{"settings_window_of_no_length", "", "[reports]\nrptcriteriasource=S\n", {}},
        selection_case{"no_discrepancy_at_all", "DELETE FROM DSCRPLOG; DELETE FROM EVENT;", "", {}},
        selection_case{"all_resolved", "UPDATE DSCRPLOG SET RESOLUTIONFLAG = 'Y';", "", {}},
        selection_case{"unresolved_ones_on_the_window_bounds",
                       "UPDATE EVENT SET EVENTDATE = '2012-06-19 00:00:00' WHERE EVENTKEY = 1001;"
                       "UPDATE EVENT SET EVENTDATE = '2012-06-20 09:05:03' WHERE EVENTKEY = 1003;",
                       "",
                       {"3N", "ICU"}},
        selection_case{"unresolved_ones_just_outside_the_window",
                       "UPDATE EVENT SET EVENTDATE = '2012-06-18 23:59:59' WHERE EVENTKEY = 1001;"
                       "UPDATE EVENT SET EVENTDATE = '2012-06-20 09:05:04' WHERE EVENTKEY = 1003;",
                       "",
                       {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The previous-access settings of kto.ini reach the search.
struct limit_case {
    // ini is appended to kto.ini. dates are the expected previous-access dates of the first
    // report, newest first.
    const char* name;
    const char* ini;
    std::vector<std::string> dates;
};

void PrintTo(const limit_case& c, std::ostream* os) {
    *os << c.name;
}

class previous_access_limits : public report_run, public testing::WithParamInterface<limit_case> {};

TEST_P(previous_access_limits, bound_the_list_of_the_first_report) {
    const limit_case& c = GetParam();
    const auto db = make_ward_installation();
    run(*db, c.ini);
    const fs::path pdf = only_pdf();
    ASSERT_FALSE(pdf.empty());
    const auto reports = reports_of(pdf_text(pdf));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(previous_access_dates(reports[0]), c.dates) << joined(reports[0].lines);
}

// Days count back from the discrepancy's day, 06/19: zero keeps only 06:00 that day, and one
// reaches 06/18 20:00. A negative value gives the same three dates as the defaults, back to 06/15.
INSTANTIATE_TEST_SUITE_P(
    e2e, previous_access_limits,
    testing::Values(
        limit_case{"defaults",
                   "",
                   {"06/19/2012 06:00:00 AM", "06/18/2012 08:00:00 PM", "06/15/2012 12:00:00 PM"}},
        limit_case{"two_accesses",
                   "[discrepancy resolution]\npreviousaccesses=2\n",
                   {"06/19/2012 06:00:00 AM", "06/18/2012 08:00:00 PM"}},
        limit_case{"the_discrepancy_day_only",
                   "[discrepancy resolution]\npreviousaccessdays=0\n",
                   {"06/19/2012 06:00:00 AM"}},
        limit_case{"one_day_back",
                   "[discrepancy resolution]\npreviousaccessdays=1\n",
                   {"06/19/2012 06:00:00 AM", "06/18/2012 08:00:00 PM"}},
        limit_case{"negative_days_mean_thirteen",
                   "[discrepancy resolution]\npreviousaccessdays=-4\n",
                   {"06/19/2012 06:00:00 AM", "06/18/2012 08:00:00 PM", "06/15/2012 12:00:00 PM"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The accesses a pharmacist needs are the ones just before the discrepancy: with more on its
// day than the list holds, the newest are kept, newest first.
TEST_F(report_run, a_full_list_keeps_the_accesses_nearest_the_discrepancy_newest_first) {
    const auto db = make_ward_installation();
    // Five more accesses at the same position between 07:30 and 10:00 on 06/19, all before the
    // discrepancy at 10:15:30. With the three from the installation there are eight candidates;
    // the list keeps these five and drops the three older ones that the defaults show.
    db->exec("INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
             "SUPPLYPOSITIONKEY, QUANTITY, USERCOUNTREMAINING, SYSTEMCOUNTREMAINING) VALUES "
             "(921, '2012-06-19 07:30:00', 13, 1, 1, 1, -1, 11, 11), "
             "(922, '2012-06-19 08:30:00', 13, 1, 1, 1, -1, 10, 10), "
             "(923, '2012-06-19 09:00:00', 13, 1, 1, 1, -1, 9, 9), "
             "(924, '2012-06-19 09:30:00', 13, 1, 1, 1, -1, 8, 8), "
             "(925, '2012-06-19 10:00:00', 13, 1, 1, 1, -1, 7, 7)");
    run(*db);
    const fs::path pdf = only_pdf();
    ASSERT_FALSE(pdf.empty());
    const auto reports = reports_of(pdf_text(pdf));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(previous_access_dates(reports[0]),
              (std::vector<std::string>{"06/19/2012 10:00:00 AM", "06/19/2012 09:30:00 AM",
                                        "06/19/2012 09:00:00 AM", "06/19/2012 08:30:00 AM",
                                        "06/19/2012 07:30:00 AM"}))
        << joined(reports[0].lines);
}

// The job is named after the database's time of day, 24-hour clock, and archived under the
// database's date.
struct clock_case {
    // clock is the installation's frozen database clock; file and title are the expected file name
    // and PDF title.
    const char* name;
    const char* clock;
    const char* file;
    const char* title;
};

void PrintTo(const clock_case& c, std::ostream* os) {
    *os << c.name;
}

class job_name : public report_run, public testing::WithParamInterface<clock_case> {};

TEST_P(job_name, follows_the_database_clock) {
    const clock_case& c = GetParam();
    const auto db = make_ward_installation(c.clock);
    run(*db);
    const fs::path pdf = only_pdf();
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(pdf.filename(), c.file);
    EXPECT_EQ(pdf_info(pdf, "Title"), c.title);
}

// 21:47:13 shows that the name uses the 24-hour clock, and the 2013-12-31 date shows that the
// archive date follows the clock.
INSTANTIATE_TEST_SUITE_P(e2e, job_name,
                         testing::Values(clock_case{"morning", "2012-06-20 09:05:03",
                                                    "2012-06-20 Discrepancy Report (09:05:03).pdf",
                                                    "Discrepancy Report (09:05:03)"},
                                         clock_case{"evening", "2013-12-31 21:47:13",
                                                    "2013-12-31 Discrepancy Report (21:47:13).pdf",
                                                    "Discrepancy Report (21:47:13)"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(report_run, reads_a_settings_file_as_the_administrative_application_writes_it) {
    const auto db = make_ward_installation();
    // A UTF-8 byte order mark, a ';' comment, CRLF line ends, section and key names in mixed case,
    // blanks around " dbms = sqlite " and a quoted directory must all be accepted.
    write_file(work_ / "kto.ini", "\xEF\xBB\xBF; written by the administrative application\r\n"
                                  "[DATABASE]\r\n dbms = sqlite \r\nDATABASE=" +
                                      db->file().string() +
                                      "\r\n\r\n[Printing]\r\nDestination=none\r\n"
                                      "PDFDirectory=\"" +
                                      archive().string() + "\"\r\n");
    const process_result r = run_cntvar(work_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path pdf = only_pdf();
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(reports_of(pdf_text(pdf)).size(), 2u);
}

// 70 more accesses at the position of the first discrepancy, one every 7 minutes back from
// 09:00 the same day.
const char* const busy_position =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70) "
    "INSERT INTO EVENT SELECT 5000 + i, datetime('2012-06-19 09:00:00', '-' || (i * 7) || "
    "' minutes'), NULL, 13, 1, 1, 1, NULL, NULL, NULL, -1, i, i, NULL, NULL, NULL FROM n";

TEST_F(report_run, a_report_longer_than_a_page_repeats_its_header_and_counts_its_own_pages) {
    const auto db = make_ward_installation();
    db->exec(busy_position);
    // With up to 60 accesses listed, the first report runs over several pages, while the second
    // report stays on one.
    run(*db, "[discrepancy resolution]\npreviousaccesses=60\n");
    const fs::path pdf = only_pdf();
    ASSERT_FALSE(pdf.empty());

    const auto reports = reports_of(pdf_text(pdf));
    ASSERT_EQ(reports.size(), 2u);
    const auto& long_report = reports[0];
    ASSERT_GT(long_report.pages, 1);
    // The document has the long report's pages plus the second report's single page.
    EXPECT_EQ(pdf_pages(pdf), long_report.pages + 1);
    const std::string of_pages = " of " + std::to_string(long_report.pages) + "$";
    long at = -1;
    for (int page = 1; page <= long_report.pages; ++page) {
        SCOPED_TRACE(page);
        // Searching from the line after the previous footer forces "Page n of N" to appear in page
        // order. The Location line must follow each footer, because the header repeats on every
        // page.
        at = find_line(long_report.lines, "Page " + std::to_string(page) + of_pages, at + 1);
        ASSERT_GE(at, 0) << joined(long_report.lines);
        EXPECT_GE(find_line(long_report.lines, "^Location:\\s+3N$", at), 0);
    }
    // The first line of each listed access ends with the supply's generic name.
    const auto accesses =
        std::count_if(long_report.lines.begin(), long_report.lines.end(),
                      [](const std::string& line) { return line.ends_with(" Morphine"); });
    // Exactly the limit of 60, out of more than 60 candidates.
    EXPECT_EQ(accesses, 60);
    EXPECT_GE(find_line(reports[1].lines, "Page 1 of 1$"), 0);

    const auto outline = pdf_outline(pdf);
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_EQ(outline[0].page, 1);
    // The second report's outline entry points to the page after the long report.
    EXPECT_EQ(outline[1].page, long_report.pages + 1);
}

// Four runs start together with the same kto.ini and the same frozen clock, so they all want the
// same file name. Each must get a distinct numbered name and a complete two-report PDF.
TEST_F(report_run, runs_at_the_same_moment_never_overwrite_each_other) {
    const auto db = make_ward_installation();
    write_file(work_ / "kto.ini", sqlite_kto_ini(db->file(), archive_only(archive())));
    std::vector<std::future<process_result>> runs;
    for (int i = 0; i < 4; ++i) {
        // Captures this to reach work_; each future yields its run's process_result.
        runs.push_back(std::async(std::launch::async, [this] { return run_cntvar(work_.path()); }));
    }
    for (auto& run_result : runs) {
        EXPECT_EQ(run_result.get().status, 0);
    }
    // The listing is in text order: " (2)" sorts before ".pdf" because a space sorts before a dot.
    EXPECT_EQ(file_names(archive()),
              (std::vector<std::string>{"2012-06-20 Discrepancy Report (09:05:03) (2).pdf",
                                        "2012-06-20 Discrepancy Report (09:05:03) (3).pdf",
                                        "2012-06-20 Discrepancy Report (09:05:03) (4).pdf",
                                        "2012-06-20 Discrepancy Report (09:05:03).pdf"}));
    for (const auto& name : file_names(archive())) {
        EXPECT_EQ(reports_of(pdf_text(archive() / name)).size(), 2u) << name;
    }
}

// The workstation's local time in the same format as a job name, used to bracket the name.
// localtime_r is the POSIX re-entrant form.
std::string local_clock_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

TEST_F(report_run, without_a_database_clock_the_workstation_clock_names_the_job) {
    const auto db = make_ward_installation();
    // Without the DUAL view the database clock is unavailable, so cntvar must fall back to the
    // workstation clock.
    db->exec("DROP VIEW DUAL");
    const std::string before = local_clock_text();
    run(*db);
    const std::string after = local_clock_text();
    const fs::path pdf = only_pdf();
    ASSERT_FALSE(pdf.empty());
    std::smatch m;
    const std::string name = pdf.filename().string();
    ASSERT_TRUE(std::regex_match(name, m,
                                 std::regex("(\\d{4}-\\d{2}-\\d{2}) Discrepancy Report "
                                            "\\((\\d{2}:\\d{2}:\\d{2})\\)\\.pdf")))
        << name;
    EXPECT_GE(m.str(1) + " " + m.str(2), before);
    EXPECT_LE(m.str(1) + " " + m.str(2), after);
    // The report window ends at that clock too, years after the installation's discrepancies.
    const auto reports = reports_of(pdf_text(pdf));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].count_line, "Discrepancy 0 of 0");
}

// The second run gets command-line arguments and must still print the discrepancy report. It
// writes a "(2)" file and leaves the first file's bytes untouched.
TEST_F(report_run, a_second_run_keeps_the_first_file_and_ignores_the_command_line) {
    const auto db = make_ward_installation();
    run(*db);
    const fs::path first = only_pdf();
    ASSERT_FALSE(first.empty());
    const std::string first_bytes = slurp(first);

    run(*db, "", {"Inventory Report", "print1"});
    const auto names = file_names(archive());
    ASSERT_EQ(names, (std::vector<std::string>{"2012-06-20 Discrepancy Report (09:05:03) (2).pdf",
                                               "2012-06-20 Discrepancy Report (09:05:03).pdf"}));
    EXPECT_EQ(slurp(first), first_bytes);
    // names.front() is the "(2)" file, the second run's output.
    const auto reports = reports_of(pdf_text(archive() / names.front()));
    ASSERT_EQ(reports.size(), 2u);
    expect_report(reports[0], morphine_report);
    expect_report(reports[1], heparin_report);
}

// "mm/dd/yyyy hh:mm:ss AM" as "yyyy-mm-dd hh:mm:ss" (24-hour), so that text order is time order.
std::string sortable(const std::string& us) {
    // The fixed offsets take "06/18/2012 08:00:03 PM" apart: hour "08" at 11, "PM" at 20, year at
    // 6, month at 0, day at 3, ":00:03" at 13. The result is "2012-06-18 20:00:03". "% 12" turns
    // 12 AM into 00 and keeps 12 PM at 12.
    int hour = std::stoi(us.substr(11, 2)) % 12;
    if (us.substr(20, 2) == "PM") {
        hour += 12;
    }
    const std::string hh = (hour < 10 ? "0" : "") + std::to_string(hour);
    return us.substr(6, 4) + "-" + us.substr(0, 2) + "-" + us.substr(3, 2) + " " + hh +
           us.substr(13, 6);
}

TEST_F(report_run, a_generated_installation_reports_each_unresolved_discrepancy_of_the_window) {
    const temp_dir scratch;
    const fs::path file = scratch / "generated.db";
    // The generator writes a SQLite installation with 4 unresolved and 6 resolved discrepancies
    // among 3000 events. The seed fixes the data, and the clock is frozen at ward_clock.
    const process_result generated =
        run_process(CNTVAR_GENINSTALL_BIN,
                    {"--out", file.string(), "--events", "3000", "--unresolved", "4", "--resolved",
                     "6", "--seed", "11", "--clock", ward_clock, "--freeze-clock"},
                    scratch.path());
    ASSERT_EQ(generated.status, 0) << generated.err;
    write_file(work_ / "kto.ini", sqlite_kto_ini(file, archive_only(archive())));
    const process_result r = run_cntvar(work_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path pdf = only_pdf();
    ASSERT_FALSE(pdf.empty());

    const auto reports = reports_of(pdf_text(pdf));
    ASSERT_EQ(reports.size(), 4u);
    const auto outline = pdf_outline(pdf);
    ASSERT_EQ(outline.size(), 4u);
    int first_page = 1;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const std::string count_line = "Discrepancy " + std::to_string(i + 1) + " of 4";
        SCOPED_TRACE(count_line);
        EXPECT_EQ(reports[i].count_line, count_line);
        // Reports can span several pages, so each outline entry must point to the first page after
        // all earlier reports' pages.
        EXPECT_EQ(outline[i].page, first_page);
        first_page += reports[i].pages;
        for (const char* label : {"Location", "Cabinet", "Position"}) {
            EXPECT_GE(find_line(reports[i].lines, std::string("^") + label + ":\\s+\\S"), 0)
                << joined(reports[i].lines);
        }
        const long captions = find_line(reports[i].lines, "^Date\\s+Generic Name");
        ASSERT_GE(captions, 0);
        // The discrepancy's date is expected two lines below the caption, in the report's 12-hour
        // format.
        const std::string date = reports[i].lines.at(static_cast<std::size_t>(captions) + 2);
        ASSERT_TRUE(std::regex_search(date, std::regex("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d "
                                                       "[AP]M")))
            << date;
        // Each reported discrepancy must lie within the default window: from midnight of the day
        // before the clock up to the clock.
        EXPECT_GE(sortable(date), "2012-06-19 00:00:00");
        EXPECT_LE(sortable(date), ward_clock);
    }
    // After the loop, first_page is one past the last report's page, so it minus one is the total
    // page count.
    EXPECT_EQ(pdf_pages(pdf), first_page - 1);
}

} // namespace
