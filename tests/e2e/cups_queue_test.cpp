// Runs through a real print queue: the private scheduler of scripts/test-servers/cups, whose
// default destination turns each job into a PDF file named after the job's title.

#include "app/exit_status.hpp"
#include "tests/e2e/e2e_support.hpp"
#include "tests/e2e/ward_scenario.hpp"
#include "tests/support/servers.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using namespace e2e;

std::string variable(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? "" : v;
}

#define REQUIRE_CUPS_SCHEDULER()                                                                   \
    do {                                                                                           \
        if (variable("CUPS_SERVER").empty() || variable("CNTVAR_TEST_CUPS_PDF_DIR").empty()) {     \
            if (test_support::servers_required()) {                                                \
                FAIL() << "CUPS_SERVER is not set; start scripts/test-servers/cups";               \
            }                                                                                      \
            GTEST_SKIP() << "no CUPS test scheduler (CUPS_SERVER unset)";                          \
        }                                                                                          \
    } while (false)

// The states of the scheduler's jobs with this title.
std::vector<ipp_jstate_t> job_states(const std::string& title) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::vector<ipp_jstate_t> states;
    for (int i = 0; i < count; ++i) {
        if (title == jobs[i].title) {
            states.push_back(jobs[i].state);
        }
    }
    cupsFreeJobs(count, jobs);
    return states;
}

// The queue's file stem for a title: every character but a letter, digit or '-' becomes '_',
// trailing ones dropped.
std::string queue_stem(const std::string& title) {
    std::string stem;
    for (const char c : title) {
        stem += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
    }
    stem.erase(stem.find_last_not_of('_') + 1);
    return stem;
}

std::vector<std::string> queue_files(const std::string& title) {
    std::vector<std::string> out;
    for (const auto& name : file_names(variable("CNTVAR_TEST_CUPS_PDF_DIR"))) {
        if (name.rfind(queue_stem(title), 0) == 0) {
            out.push_back(name);
        }
    }
    return out;
}

// A database clock no other run shares (by process id), so the job's title is this run's own;
// between 09:00 and 23:00, so the whole ward scenario is in its report window.
std::string unique_clock() {
    const long second = 9 * 3600 + static_cast<long>(::getpid()) % (14 * 3600);
    char text[32];
    std::snprintf(text, sizeof text, "2012-06-20 %02ld:%02ld:%02ld", second / 3600,
                  second / 60 % 60, second % 60);
    return text;
}

class cups_queue : public testing::Test {
protected:
    // Runs cntvar on `db` with the system's default destination and, when `archived`, the
    // PDF archive as a second target.
    process_result run(const sqlite_file& db, bool archived) {
        fs::create_directory(archive());
        write_file(work_ / "kto.ini",
                   sqlite_kto_ini(db.file(), "[printing]\ndestination=\n" +
                                                 (archived ? "pdfdirectory=" + archive().string()
                                                           : std::string()) +
                                                 "\n"));
        return run_cntvar(work_.path());
    }

    fs::path archive() const { return work_ / "archive"; }

    temp_dir work_;
};

TEST_F(cups_queue, the_job_of_a_run_reaches_the_default_destination) {
    REQUIRE_CUPS_SCHEDULER();
    const std::string clock = unique_clock();
    const std::string title = "Discrepancy Report (" + clock.substr(11) + ")";
    const auto earlier = queue_files(title);
    const std::set<std::string> before(earlier.begin(), earlier.end());
    const auto db = make_ward_installation(clock);

    const process_result r = run(*db, false);
    ASSERT_EQ(r.status, exit_delivered) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    std::optional<fs::path> output;
    std::vector<ipp_jstate_t> states;
    for (int wait = 0; wait < 300 && !output; ++wait) {
        states = job_states(title);
        for (const auto& name : queue_files(title)) {
            if (before.count(name) == 0 &&
                std::count(states.begin(), states.end(), IPP_JSTATE_COMPLETED) > 0) {
                output = fs::path(variable("CNTVAR_TEST_CUPS_PDF_DIR")) / name;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(output) << "no completed job titled " << title << " left a file";
    // The queue may still be finishing its file when the job is reported complete.
    int pages = 0;
    for (int wait = 0; wait < 100 && pages != 2; ++wait) {
        try {
            pages = pdf_pages(*output);
        } catch (const std::runtime_error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_EQ(pages, 2);
    EXPECT_NE(pdf_info(*output, "Title").value_or("").find(title), std::string::npos);
    EXPECT_EQ(pdf_info(*output, "Page size"), "792 x 612 pts (letter)");

    const auto reports = reports_of(pdf_text(*output));
    ASSERT_EQ(reports.size(), 2u) << pdf_text(*output);
    const char* const locations[] = {"3N", "ICU"};
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].count_line, "Discrepancy " + std::to_string(i + 1) + " of 2");
        EXPECT_GE(find_line(reports[i].lines, std::string("^Location:\\s+") + locations[i] + "$"),
                  0)
            << joined(reports[i].lines);
    }
    EXPECT_GE(find_line(reports[0].lines, "^06/19/2012 10:15:30 AM\\s+Morphine\\s"), 0);
    EXPECT_GE(find_line(reports[1].lines, "^06/19/2012 02:00:05 PM\\s+Y\\s+4\\s+Remove\\s+Bin 7"),
              0)
        << joined(reports[1].lines);
}

TEST_F(cups_queue, a_run_stopped_by_a_runtime_error_sends_nothing_to_either_target) {
    REQUIRE_CUPS_SCHEDULER();
    const std::string clock = unique_clock();
    const std::string title = "Discrepancy Report (" + clock.substr(11) + ")";
    const auto jobs_before = job_states(title).size();
    const auto files_before = queue_files(title).size();
    const auto db = make_ward_installation(clock);
    db->exec(amount_beyond_the_engine);

    const process_result r = run(*db, true);
    EXPECT_EQ(r.status, exit_runtime_error);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // The job is submitted, if at all, before the program ends: what the scheduler holds now
    // is all it will get.
    const auto states = job_states(title);
    for (std::size_t i = jobs_before; i < states.size(); ++i) {
        EXPECT_TRUE(states[i] == IPP_JSTATE_CANCELED || states[i] == IPP_JSTATE_ABORTED)
            << "job state " << states[i];
    }
    EXPECT_EQ(queue_files(title).size(), files_before);
    EXPECT_TRUE(file_names(archive()).empty());
}

TEST_F(cups_queue, an_unknown_destination_without_an_archive_fails_the_delivery) {
    REQUIRE_CUPS_SCHEDULER();
    const auto db = make_ward_installation();
    write_file(work_ / "kto.ini",
               sqlite_kto_ini(db->file(), "[printing]\ndestination=no-such-queue\n"));
    const process_result r = run_cntvar(work_.path());
    EXPECT_EQ(r.status, exit_delivery_failed);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

} // namespace
