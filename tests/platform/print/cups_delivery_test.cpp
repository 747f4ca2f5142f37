/*
 * Integration tests that send print jobs to a private CUPS scheduler and check the file its PDF
 * queue writes. REQUIRE_CUPS_SCHEDULER skips each test, or fails it, when the scheduler's
 * environment variables are absent. The scheduler handles jobs on its own time. For that reason,
 * tests poll the job list through libcups (find_job, any_job_titled) and the queue's output folder
 * (queue_output) until the job reaches an end state. unique_name keeps one run from matching
 * another run's jobs or files.
 */
#include "platform/print/print_job.hpp"
#include "tests/platform/render/item_list_fixture.hpp"
#include "tests/platform/render/pdf_reading.hpp"

#include <chrono>
#include <cstdlib>
#include <cups/cups.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

// These tests need the private CUPS scheduler of scripts/test-servers/cups: CUPS_SERVER names
// its socket and CNTVAR_TEST_CUPS_PDF_DIR the folder its PDF queue (the default destination)
// writes to. Without them they are skipped, or fail when CNTVAR_TEST_REQUIRE_SERVERS=1.

namespace {

using namespace print_test;
using platform::print::delivery;
using platform::print::job_settings;
using platform::print::print_job;
using platform::print::target_status;

// An unset variable reads as an empty string, which the macro treats as missing.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A macro rather than a function because FAIL and GTEST_SKIP return only from the function they
// appear in, here the test body.
#define REQUIRE_CUPS_SCHEDULER()                                                                   \
    do {                                                                                           \
        if (variable("CUPS_SERVER").empty() || variable("CNTVAR_TEST_CUPS_PDF_DIR").empty()) {     \
            if (variable("CNTVAR_TEST_REQUIRE_SERVERS") == "1") {                                  \
                FAIL() << "CUPS_SERVER is not set; start scripts/test-servers/cups";               \
            }                                                                                      \
            GTEST_SKIP() << "no CUPS test scheduler (CUPS_SERVER unset)";                          \
        }                                                                                          \
    } while (false)

struct scheduled_job {
    std::string title;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
};

std::optional<scheduled_job> find_job(int id) {
    cups_job_t* jobs = nullptr;
    // A null name with myjobs 0 asks for jobs on every destination from every user, and
    // CUPS_WHICHJOBS_ALL includes finished ones; title and state are copied out before
    // cupsFreeJobs releases the list.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::optional<scheduled_job> found;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id == id) {
            found = scheduled_job{jobs[i].title, jobs[i].state};
        }
    }
    cupsFreeJobs(count, jobs);
    return found;
}

bool any_job_titled(const std::string& title) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        found = found || title == jobs[i].title;
    }
    cupsFreeJobs(count, jobs);
    return found;
}

/// The PDF queue names its files after the job title, with every character other than a
/// letter, digit or '-' turned into '_' and trailing ones dropped.
std::optional<std::filesystem::path> queue_output(const std::string& title) {
    std::string stem;
    for (const char c : title) {
        // For example, "Queue Report 123-1 (09:05:03)" becomes "Queue_Report_123-1__09_05_03_",
        // and the next line trims that to "Queue_Report_123-1__09_05_03".
        stem += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
    }
    // If the stem is all '_', find_last_not_of gives npos, npos + 1 wraps to 0, and the whole stem
    // is erased.
    stem.erase(stem.find_last_not_of('_') + 1);
    for (const auto& entry :
         std::filesystem::directory_iterator(variable("CNTVAR_TEST_CUPS_PDF_DIR"))) {
        // rfind at position 0 tests for a prefix; the first matching entry in directory order is
        // returned.
        if (entry.path().filename().string().rfind(stem, 0) == 0) {
            return entry.path();
        }
    }
    return std::nullopt;
}

class cups_delivery : public testing::Test {
protected:
    /// A job name no other test run shares.
    static std::string unique_name(const std::string& what) {
        // The process id separates concurrent runs, and the counter separates names within one
        // run; the "(09:05:03)" suffix puts punctuation through the queue's renaming.
        static int made = 0;
        return what + " " + std::to_string(::getpid()) + "-" + std::to_string(++made) +
               " (09:05:03)";
    }
    static job_settings to_default_destination() {
        job_settings s;
        // Only the dates are set and the destination keeps its default, which these tests treat as
        // the scheduler's default queue.
        s.today = *platform::make_datetime(2026, 3, 4, 9, 5, 3);
        s.archive_day = platform::date_of(*s.today);
        return s;
    }

    item_list items_;
};

TEST_F(cups_delivery, a_job_reaches_the_default_queue_under_its_name) {
    REQUIRE_CUPS_SCHEDULER();
    items_.add_numbered(45);
    const auto view = items_.view();
    const std::string name = unique_name("Queue Report");

    print_job job(to_default_destination());
    job.open(name);
    // 45 numbered items fill two pages, which the page checks below rely on.
    ASSERT_EQ(job.print(*view), 2);
    const delivery result = job.close();
    ASSERT_EQ(result.cups, target_status::delivered) << result.cups_error;
    EXPECT_TRUE(result.delivered());
    EXPECT_EQ(result.cups_destination, variable("CNTVAR_TEST_CUPS_QUEUE"));
    ASSERT_GT(result.cups_job_id, 0);

    std::optional<scheduled_job> scheduled;
    std::optional<std::filesystem::path> output;
    // Polls up to 600 times, 100 ms apart, so about a minute.
    for (int wait = 0; wait < 600; ++wait) {
        scheduled = find_job(result.cups_job_id);
        output = queue_output(name);
        // A stopped, cancelled or aborted job will not write a file any more.
        if (scheduled && scheduled->state >= IPP_JSTATE_STOPPED &&
            (output || scheduled->state != IPP_JSTATE_COMPLETED)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(scheduled);
    EXPECT_EQ(scheduled->title, name);
    EXPECT_EQ(scheduled->state, IPP_JSTATE_COMPLETED);
    ASSERT_TRUE(output) << "the queue wrote no file for " << name;
    // The queue's file may still be in the making when the job completes.
    for (int wait = 0; wait < 100; ++wait) {
        try {
            if (page_count(*output) == 2) {
                break;
            }
        } catch (const std::runtime_error&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(page_count(*output), 2);
    // 792 by 612 points is a landscape US letter page.
    EXPECT_EQ(page_size(*output, 1), "792 x 612");
    const std::string first = page_text(*output, 1);
    EXPECT_NE(first.find("Page 1 of 2"), std::string::npos) << first;
    EXPECT_NE(first.find("Item 0001"), std::string::npos) << first;
    EXPECT_NE(page_text(*output, 2).find("Item 0045"), std::string::npos);
}

TEST_F(cups_delivery, both_targets_get_the_job) {
    REQUIRE_CUPS_SCHEDULER();
    items_.add_numbered(1);
    const std::string name = unique_name("Both Targets");
    job_settings settings = to_default_destination();
    // Adding an archive folder makes the archive a second target alongside the CUPS queue.
    settings.pdf_directory = items_.folder();
    print_job job(settings);
    job.open(name);
    job.print(*items_.view());
    const delivery result = job.close();
    EXPECT_EQ(result.cups, target_status::delivered) << result.cups_error;
    EXPECT_EQ(result.archive, target_status::delivered) << result.archive_error;
    EXPECT_EQ(result.archive_path, items_.folder() / ("2026-03-04 " + name + ".pdf"));
}

TEST_F(cups_delivery, an_unknown_destination_fails_the_cups_delivery) {
    REQUIRE_CUPS_SCHEDULER();
    items_.add_numbered(1);
    job_settings settings = to_default_destination();
    settings.destination = "no-such-queue";
    print_job job(settings);
    const std::string name = unique_name("Unknown Destination");
    job.open(name);
    job.print(*items_.view());
    const delivery result = job.close();
    EXPECT_FALSE(result.delivered());
    EXPECT_EQ(result.cups, target_status::failed);
    EXPECT_NE(result.cups_error.find("no-such-queue"), std::string::npos) << result.cups_error;
    // The job fails before the scheduler lists any job under its title.
    EXPECT_FALSE(any_job_titled(name));
}

TEST_F(cups_delivery, an_abandoned_job_never_reaches_the_scheduler) {
    REQUIRE_CUPS_SCHEDULER();
    items_.add_numbered(3);
    const std::string name = unique_name("Abandoned");
    {
        print_job job(to_default_destination());
        job.open(name);
        job.print(*items_.view());
    }
    EXPECT_FALSE(any_job_titled(name));
    EXPECT_FALSE(queue_output(name));
}

} // namespace
