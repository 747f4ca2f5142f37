// The exit status of a run that logged on: delivered, delivery failed, or stopped by a runtime
// error. Whatever the status, nothing is written on the terminal.

#include "app/exit_status.hpp"
#include "tests/e2e/e2e_support.hpp"
#include "tests/e2e/ward_scenario.hpp"

#include <gtest/gtest.h>
#include <ostream>

namespace {
namespace fs = std::filesystem;
using namespace e2e;

// An installation whose discrepancy list the database refuses: the blank report is still
// delivered, but the status tells that it proves nothing.
struct unreadable_case {
    const char* name;
    const char* sql;
};

void PrintTo(const unreadable_case& c, std::ostream* os) {
    *os << c.name;
}

class unreadable_list : public testing::TestWithParam<unreadable_case> {};

TEST_P(unreadable_list, delivers_the_blank_report_with_its_own_status) {
    const unreadable_case& c = GetParam();
    const temp_dir work;
    const auto db = make_ward_installation();
    // The SQL runs on the installation file before kto.ini names it, so the program opens the
    // database already changed.
    db->exec(c.sql);
    // The archive folder exists before the run, so the archive is a usable target and any report
    // delivered lands in it.
    fs::create_directory(work / "archive");
    write_file(work / "kto.ini", sqlite_kto_ini(db->file(), archive_only(work / "archive")));
    const process_result r = run_cntvar(work.path());
    EXPECT_EQ(r.status, exit_list_unreadable);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const auto archived = file_names(work / "archive");
    // ASSERT stops the test before archived[0] is read when the folder is empty; the message
    // prints whatever names were found.
    ASSERT_EQ(archived.size(), 1u) << testing::PrintToString(archived);
    const auto reports = reports_of(pdf_text(work / "archive" / archived[0]));
    // Guards reports[0] below; a second report here would mean more than the blank one was
    // printed.
    ASSERT_EQ(reports.size(), 1u);
    // Zero of zero is the count line of the blank report, the one delivered when no discrepancy
    // could be listed.
    EXPECT_EQ(reports[0].count_line, "Discrepancy 0 of 0");
}

// The generator turns each case's name into the test's suffix, so gtest requires it to hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    e2e, unreadable_list,
    testing::Values(unreadable_case{"discrepancy_log_missing", "DROP TABLE DSCRPLOG;"},
                    unreadable_case{"event_table_missing", "DROP TABLE EVENT;"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// {dir} stands for the working directory. CUPS_SERVER, when given, replaces the scheduler the
// test run may have, so that these cases never depend on one.
struct delivery_case {
    const char* name;
    // The [printing] section of kto.ini, with {dir} still in it.
    const char* printing;
    // nullptr leaves CUPS_SERVER as the test process has it.
    const char* cups_server;
    int status;
    // True when exactly one PDF must be left in the archive folder.
    bool archived;
};

void PrintTo(const delivery_case& c, std::ostream* os) {
    *os << c.name;
}

class delivery : public testing::TestWithParam<delivery_case> {};

TEST_P(delivery, sets_the_exit_status) {
    const delivery_case& c = GetParam();
    const temp_dir work;
    const auto db = make_ward_installation();
    fs::create_directory(work / "archive");
    write_file(work / "kto.ini",
               sqlite_kto_ini(db->file(), replace_all(c.printing, "{dir}", work.path().string())));
    env_changes env;
    if (c.cups_server != nullptr) {
        // The socket path lies in the fresh directory and is never created, so no scheduler can
        // answer there.
        env["CUPS_SERVER"] = replace_all(c.cups_server, "{dir}", work.path().string());
    }
    const process_result r = run_cntvar(work.path(), env);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const auto archived = file_names(work / "archive");
    if (c.archived) {
        // Comparing the whole list also proves that nothing beside the one PDF, such as a
        // temporary file, stayed in the folder.
        EXPECT_EQ(archived,
                  std::vector<std::string>{"2012-06-20 Discrepancy Report (09:05:03).pdf"});
    } else {
        EXPECT_TRUE(archived.empty()) << testing::PrintToString(archived);
    }
    // A folder the archive cannot use is never made.
    EXPECT_FALSE(fs::exists(work / "missing"));
}

// An archive that works makes the run count as delivered even when printing fails: with
// pdfdirectory set and the scheduler unreachable the status is exit_delivered, while the same
// scheduler with no pdfdirectory gives exit_delivery_failed and an empty archive.
INSTANTIATE_TEST_SUITE_P(
    e2e, delivery,
    testing::Values(
        delivery_case{"archive_only", "[printing]\ndestination=none\npdfdirectory={dir}/archive\n",
                      nullptr, exit_delivered, true},
        delivery_case{"archive_kept_while_the_scheduler_is_unreachable",
                      "[printing]\npdfdirectory={dir}/archive\n", "{dir}/no-scheduler.sock",
                      exit_delivered, true},
        delivery_case{"no_target_at_all", "[printing]\ndestination=none\n", nullptr,
                      exit_delivery_failed, false},
        delivery_case{"archive_folder_without_its_parent",
                      "[printing]\ndestination=none\npdfdirectory={dir}/missing/archive\n", nullptr,
                      exit_delivery_failed, false},
        delivery_case{"archive_folder_is_a_file",
                      "[printing]\ndestination=none\npdfdirectory={dir}/kto.ini\n", nullptr,
                      exit_delivery_failed, false},
        delivery_case{"default_destination_on_an_unreachable_scheduler", "[printing]\n",
                      "{dir}/no-scheduler.sock", exit_delivery_failed, false},
        delivery_case{"named_destination_on_an_unreachable_scheduler",
                      "[printing]\ndestination=ward3\n", "{dir}/no-scheduler.sock",
                      exit_delivery_failed, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct runtime_error_case {
    const char* name;
    const char* sql;
    // When true, the run gets a font configuration of its own in place of the system's.
    bool without_fonts;
};

void PrintTo(const runtime_error_case& c, std::ostream* os) {
    *os << c.name;
}

class runtime_error_stop : public testing::TestWithParam<runtime_error_case> {};

TEST_P(runtime_error_stop, delivers_no_job) {
    const runtime_error_case& c = GetParam();
    const temp_dir work;
    const auto db = make_ward_installation();
    db->exec(c.sql);
    fs::create_directory(work / "archive");
    write_file(work / "kto.ini", sqlite_kto_ini(db->file(), archive_only(work / "archive")));
    env_changes env;
    // Only the font case changes the environment; every other case runs with the scenario's
    // database change alone.
    if (c.without_fonts) {
        // A font configuration that knows no font at all: the report's fonts cannot be had.
        write_file(work / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" +
                                            (work / "no-fonts").string() + "</dir><cachedir>" +
                                            (work / "font-cache").string() +
                                            "</cachedir></fontconfig>\n");
        // The no-fonts directory is never created, and the cache directory lies inside the
        // temporary directory, so nothing outside it is touched.
        env["FONTCONFIG_FILE"] = (work / "fonts.conf").string();
    }
    const process_result r = run_cntvar(work.path(), env);
    // A runtime error has its own status, distinct from a failed delivery, and must come back even
    // though the log-on succeeded.
    EXPECT_EQ(r.status, exit_runtime_error);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // Not even the archive's temporary file is left behind.
    EXPECT_TRUE(file_names(work / "archive").empty())
        << testing::PrintToString(file_names(work / "archive"));
}

// The first case breaks off in the second report, so the empty archive also shows that a report
// finished before the error is not delivered.
INSTANTIATE_TEST_SUITE_P(
    e2e, runtime_error_stop,
    testing::Values(runtime_error_case{"amount_beyond_the_engine_in_the_second_report",
                                       amount_beyond_the_engine, false},
                    runtime_error_case{"report_fonts_missing", "", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
