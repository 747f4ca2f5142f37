// The print run of the report run window: which discrepancies become reports, in which order
// and with which count lines, the blank report, the job's name and its delivery. The job goes
// to a PDF archive only (destination=none), which is read back with the poppler tools.

#include "app/exit_status.hpp"
#include "app/globals.hpp"
#include "platform/events/event_loop.hpp"
#include "reportdefs/ds_discrepancy.hpp"
#include "run/w_autorpt.hpp"
#include "tests/platform/render/pdf_reading.hpp"
#include "tests/support/sqlite_installation.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using print_test::outline;
using print_test::page_count;
using print_test::page_text;

// Discrepancy n (from 1) happens at 0n:00:00 on the clock's day, on supply "<name>" at a supply
// position of its own, and has one earlier access there by user PREV<n>.
const char* const supply_names[] = {"alphadrine", "bravomycin", "charlivir"};

// Builds one transaction. The shared rows are the facility, statuses 18 and 122, terminal,
// location, cabinet, controller 1 and user 1. Each flag n (from 1) then adds supply n, supply
// position n, user 1n, the earlier access 1n at 00:3n, discrepancy n at 0n:00 with counts 3 and 4,
// the count 2n at 06:00, and the log row tying n to 2n. For example, flags {"NULL", "'Y'"} give
// event keys 11, 1, 21, 12, 2 and 22.
std::string installation_sql(const std::vector<std::string>& resolution_flags) {
    std::string sql = "BEGIN;\n"
                      "INSERT INTO FACILITY (FACILITYKEY, REPORTDATECRITERIA, DBVERSION) "
                      "VALUES (1, 1, '4.2');\n"
                      "INSERT INTO STATUS VALUES (18, 'Dispense');\n"
                      "INSERT INTO STATUS VALUES (122, 'Count');\n"
                      "INSERT INTO DT (DTKEY, NODENAME) VALUES (1, 'DT1');\n"
                      "INSERT INTO LOCATION (LOCATIONKEY, LOCATIONNUMBER) VALUES (1, '4 West');\n"
                      "INSERT INTO CABINET VALUES (1, 'Main', 1);\n"
                      "INSERT INTO CTRLR (CONTROLLERKEY, CONTROLLERTYPEKEY, DTKEY, CABINETKEY) "
                      "VALUES (1, 1, 1, 1);\n"
                      "INSERT INTO USERS (USERKEY, USERFIRSTNAME, USERLASTNAME) "
                      "VALUES (1, 'ANN', 'SMITH');\n";
    // At most three flags can be passed, since supply_names has three entries.
    for (std::size_t i = 0; i < resolution_flags.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        sql += "INSERT INTO SUPPLY (SUPPLYKEY, SUPPLYGENERICNAME) VALUES (" + n + ", '" +
               supply_names[i] + "');\n";
        sql += "INSERT INTO SUPPLYPO (SUPPLYPOSITIONKEY, CONTROLLERKEY, CABINETKEY, "
               "LOGICALPOSITION, PHYSICALPOSITION, SPDESCRIPTION, SUPPLYKEY) VALUES (" +
               n + ", 1, 1, " + n + ", " + n + ", 'Pocket " + n + "', " + n + ");\n";
        // Keys 11, 12 and 13 come from prefixing "1" to n, so they stay apart from user 1 and from
        // each other only while n is a single digit.
        sql += "INSERT INTO USERS (USERKEY, USERFIRSTNAME, USERLASTNAME) VALUES (1" + n +
               ", 'X', 'PREV" + n + "');\n";
        // The earlier access, then the discrepancy, then the count that resolves it.
        sql += "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
               "SUPPLYPOSITIONKEY, QUANTITY) VALUES (1" +
               n + ", '2012-06-20 00:3" + n + ":00', 18, 1" + n + ", " + n + ", " + n + ", 1);\n";
        sql += "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
               "SUPPLYPOSITIONKEY, QUANTITY, USERCOUNTREMAINING, SYSTEMCOUNTREMAINING, "
               "DISCREPANCYFLAG) VALUES (" +
               n + ", '2012-06-20 0" + n + ":00:00', 18, 1, " + n + ", " + n + ", 1, 3, 4, 'Y');\n";
        // The count has no supply position. It only serves as the log row's resolution event.
        sql += "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY) VALUES (2" + n +
               ", '2012-06-20 06:00:00', 122, 1);\n";
        // The flag is spliced in as raw SQL, so callers pass "NULL" or a quoted literal such as
        // "'Y'". The tests treat a NULL flag as unresolved and any other value as resolved.
        sql += "INSERT INTO DSCRPLOG (DSCRPLOGKEY, DISCREPANCYEVENTKEY, RESOLUTIONEVENTKEY, "
               "RESOLUTIONFLAG) VALUES (" +
               n + ", " + n + ", 2" + n + ", " + resolution_flags[i] + ");\n";
    }
    return sql + "COMMIT;\n";
}

// One installation and one report run window, printing into an archive folder.
class print_run {
public:
    // db_ is constructed before the body runs. The body can therefore load the rows, create the
    // archive folder and write the ini that points at both.
    explicit print_run(const std::vector<std::string>& resolution_flags,
                       const std::string& clock = "2012-06-20 07:03:07")
        : db_(clock) {
        db_.exec(installation_sql(resolution_flags));
        fs::create_directory(archive());
        // These are the same globals the application sets before opening the report run window in
        // the chain tests.
        gs_ini_file = "kto.ini";
        gs_app_short_name = "KTO";
        settings("[printing]\ndestination=none\npdfdirectory=" + archive().string() + "\n");
    }
    // The shared sqlca session and KTO_INI are cleared so that nothing carries into the next case.
    // The body runs before db_ is destroyed.
    ~print_run() {
        sqlca.disconnect();
        ::unsetenv("KTO_INI");
    }

    fs::path archive() const { return db_.folder() / "archive"; }
    const test_support::sqlite_installation& db() const { return db_; }
    // Each call rewrites the whole ini with the database section first. A later call therefore
    // replaces only the printing settings.
    void settings(const std::string& extra) const {
        db_.write_kto_ini(db_.database_section() + extra);
    }

    // The chain up to the list, then the print run.
    void run() {
        // The window's fields are set as the chain would set them for the discrepancy report, and
        // no report name is parsed.
        window.is_report = "discrepancy report";
        window.is_rpt4 = "disc";
        // An ASSERT failing in this helper returns only from run(), not from the calling test. The
        // steps after it are then skipped.
        ASSERT_EQ(window.ue_connect(), 0);
        window.ue_init();
        window.ue_retrieve();
        // The list comes in event order: row n is discrepancy n.
        for (long row = 1; row <= window.ids_cntvars->rowcount(); ++row) {
            ASSERT_EQ(window.ids_cntvars->getitemdecimal(row, "event_key"), platform::decimal(row));
        }
        EXPECT_EQ(window.ue_print(), 0);
    }

    // Files come in directory-iteration order, which is unspecified. The callers only index into
    // the result once they have asserted that it holds a single file.
    std::vector<fs::path> archived() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(archive())) {
            files.push_back(entry.path());
        }
        return files;
    }

    // loop is declared before window because members are initialised in declaration order and
    // window is built on loop.
    platform::events::event_loop loop;
    w_autorpt window{loop};

private:
    test_support::sqlite_installation db_;
};

// An expected page: its count line and which discrepancy's supply and earlier user must show on
// it.
struct page {
    std::string count_line;
    int discrepancy; ///< 1..3; 0 for the blank report
};

// In the first case, flags NULL, 'Y', NULL print discrepancies 1 and 3. They appear as "1 of 2"
// and "2 of 2", and page 2 carries charlivir and PREV3.
TEST(print_run, one_report_per_unresolved_discrepancy_in_list_order) {
    const struct {
        const char* name;
        std::vector<std::string> flags;
        std::vector<page> pages;
    } cases[] = {
        {"the second of three resolved",
         {"NULL", "'Y'", "NULL"},
         {{"Discrepancy 1 of 2", 1}, {"Discrepancy 2 of 2", 3}}},
        {"only the last unresolved", {"'Y'", "'Y'", "NULL"}, {{"Discrepancy 1 of 1", 3}}},
        {"only the first unresolved", {"NULL", "'Y'", "'Y'"}, {{"Discrepancy 1 of 1", 1}}},
        {"all three unresolved",
         {"NULL", "NULL", "NULL"},
         {{"Discrepancy 1 of 3", 1}, {"Discrepancy 2 of 3", 2}, {"Discrepancy 3 of 3", 3}}},
        {"any flag counts as resolved", {"'N'", "NULL"}, {{"Discrepancy 1 of 1", 2}}},
        {"all resolved: the blank report", {"'Y'", "'Y'", "'Y'"}, {{"Discrepancy 0 of 0", 0}}},
        {"no discrepancies: the blank report", {}, {{"Discrepancy 0 of 0", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        print_run r(c.flags);
        r.run();
        EXPECT_FALSE(r.window.delivery_failed);
        const auto files = r.archived();
        ASSERT_EQ(files.size(), 1u) << "one job per run";
        // One page per printed report, or a single page for the blank report.
        ASSERT_EQ(page_count(files[0]), static_cast<int>(c.pages.size()));
        for (std::size_t p = 0; p < c.pages.size(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            const std::string text = page_text(files[0], static_cast<int>(p) + 1);
            EXPECT_NE(text.find(c.pages[p].count_line), std::string::npos) << text;
            // Each supply and PREVn user must appear only on its own discrepancy's page. This
            // shows each report reads its own earlier accesses. The blank page (discrepancy 0)
            // shows none of them.
            for (std::size_t n = 1; n <= c.flags.size(); ++n) {
                const bool own = static_cast<int>(n) == c.pages[p].discrepancy;
                const std::string supply = supply_names[n - 1];
                const std::string previous_user = "PREV" + std::to_string(n);
                EXPECT_EQ(text.find(supply) != std::string::npos, own) << supply << "\n" << text;
                EXPECT_EQ(text.find(previous_user) != std::string::npos, own)
                    << previous_user << "\n"
                    << text;
            }
        }
    }
}

// Each bookmark is "Discrepancy i of k - supply - MM/DD/YYYY HH:MM" paired with its page.
// Discrepancy 3, at 03:00, becomes the second bookmark on page 2.
TEST(print_run, archive_outline_names_each_report) {
    print_run r({"NULL", "'Y'", "NULL"});
    r.run();
    const auto files = r.archived();
    ASSERT_EQ(files.size(), 1u);
    const std::vector<std::pair<std::string, int>> expected = {
        {"Discrepancy 1 of 2 - alphadrine - 06/20/2012 01:00", 1},
        {"Discrepancy 2 of 2 - charlivir - 06/20/2012 03:00", 2},
    };
    EXPECT_EQ(outline(files[0]), expected);
}

// With no discrepancies the single page still shows the design-time header text and the 0 of 0
// line, but no "Department:" label.
TEST(print_run, blank_report_keeps_the_design_time_header) {
    print_run r({});
    r.run();
    const auto files = r.archived();
    ASSERT_EQ(files.size(), 1u);
    const std::string text = page_text(files[0], 1);
    // The header text is matched exactly as the report design holds it.
    EXPECT_NE(text.find("Fwgqcgffu KTO"), std::string::npos) << text;
    EXPECT_NE(text.find("Discrepancy 0 of 0"), std::string::npos) << text;
    EXPECT_EQ(text.find("Department:"), std::string::npos) << text;
}

// The file name takes the installation's clock, not the host's. It uses the format "YYYY-MM-DD
// Discrepancy Report (HH:MM:SS).pdf" with a 24-hour time, whether a report is printed or the blank
// one is.
TEST(print_run, job_is_named_after_the_database_time) {
    const struct {
        const char* clock;
        std::vector<std::string> flags;
        const char* file;
    } cases[] = {
        {"2012-06-20 09:05:03", {"NULL"}, "2012-06-20 Discrepancy Report (09:05:03).pdf"},
        {"2012-06-20 21:05:03", {"NULL"}, "2012-06-20 Discrepancy Report (21:05:03).pdf"},
        {"2012-06-20 09:05:03", {}, "2012-06-20 Discrepancy Report (09:05:03).pdf"},
        {"2012-06-20 23:59:59", {}, "2012-06-20 Discrepancy Report (23:59:59).pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.clock) + (c.flags.empty() ? " blank" : ""));
        print_run r(c.flags, c.clock);
        r.run();
        const auto files = r.archived();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename().string(), c.file);
    }
}

// In every case the job has nowhere to go. The window must record a failed delivery, report
// exit_delivery_failed, and leave the archive folder empty.
TEST(print_run, a_job_that_reaches_no_target_is_a_failed_delivery) {
    const struct {
        const char* name;
        std::vector<std::string> flags;
        bool archive_unwritable;
        bool no_archive;
    } cases[] = {
        {"archive folder cannot be made", {"NULL"}, true, false},
        {"blank report, archive folder cannot be made", {}, true, false},
        {"no archive and no printer", {"NULL"}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        print_run r(c.flags);
        // A folder below a plain file cannot be created, not even by root.
        const fs::path plain_file = r.db().folder() / "plain";
        std::ofstream(plain_file) << "x";
        // pdfdirectory points beneath the plain file, so the folder cannot be created there.
        if (c.archive_unwritable) {
            r.settings("[printing]\ndestination=none\npdfdirectory=" +
                       (plain_file / "archive").string() + "\n");
        } else if (c.no_archive) {
            // Without pdfdirectory there is no archive, and destination=none leaves no printer
            // either.
            r.settings("[printing]\ndestination=none\n");
        }
        r.run();
        EXPECT_TRUE(r.window.delivery_failed);
        EXPECT_EQ(r.window.outcome(), exit_delivery_failed);
        EXPECT_TRUE(r.archived().empty());
    }
}

} // namespace
