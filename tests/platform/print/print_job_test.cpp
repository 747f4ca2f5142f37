/*
 * Tests print_job mostly with archive-only settings, so no scheduler is needed. open returns a
 * positive job number, each print adds a view's pages as one titled group, and close returns a
 * delivery with a status and error per target. The resulting PDF is read back through the
 * pdf_reading helpers to check pages, text, page size, title, outline and fonts.
 * unreachable_scheduler points libcups at a socket that does not exist, to show how a CUPS failure
 * counts with and without an archive.
 */
#include "platform/print/print_job.hpp"
#include "platform/render/render_error.hpp"
#include "tests/platform/render/item_list_fixture.hpp"
#include "tests/platform/render/pdf_reading.hpp"

#include <cups/cups.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

namespace {

using namespace print_test;
using platform::print::delivery;
using platform::print::job_settings;
using platform::print::print_job;
using platform::print::target_status;

// The fixed day and time show up both in archive file names and in the printed text "03/04/2026
// 09:05:03 AM".
const platform::date archive_day = platform::date_of(*platform::make_datetime(2026, 3, 4));
const platform::datetime printed_at = *platform::make_datetime(2026, 3, 4, 9, 5, 3);
const std::string job_name = "Discrepancy Report (09:05:03)";

class print_jobs : public testing::Test {
protected:
    // The archive folder sits inside the item list's folder and is created here, so every
    // archive-only job has somewhere to write.
    print_jobs() : archive_(items_.folder() / "archive") {
        std::filesystem::create_directory(archive_);
    }

    /// Settings with no CUPS delivery and the archive folder.
    job_settings archive_only() const {
        job_settings s;
        // "none" turns CUPS delivery off, which the first test sees as
        // target_status::not_requested.
        s.destination = "none";
        s.pdf_directory = archive_;
        s.archive_day = archive_day;
        s.today = printed_at;
        return s;
    }

    std::set<std::string> archived() const {
        std::set<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(archive_)) {
            out.insert(entry.path().filename().string());
        }
        return out;
    }

    item_list items_;
    std::filesystem::path archive_;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(print_jobs, two_views_become_two_page_groups_of_one_archived_document) {
    items_.add_numbered(40);
    const auto first = items_.view();
    items_.clear();
    // The second view's items are numbered from 900, which the third page's "Item 0900" checks.
    items_.add_numbered(3, 900);
    const auto second = items_.view();

    print_job job(archive_only());
    ASSERT_GT(job.open(job_name), 0);
    // Each view is paginated on its own: 40 items take two pages and 3 take one, so the third page
    // of the document reads "Page 1 of 1".
    EXPECT_EQ(job.print(*first, "Discrepancy 1 of 2"), 2);
    EXPECT_EQ(job.print(*second, "Discrepancy 2 of 2"), 1);
    const delivery result = job.close();

    EXPECT_TRUE(result.delivered()) << result.error;
    EXPECT_EQ(result.cups, target_status::not_requested);
    EXPECT_EQ(result.archive, target_status::delivered) << result.archive_error;
    EXPECT_EQ(result.pages, 3);
    const auto pdf = archive_ / ("2026-03-04 " + job_name + ".pdf");
    ASSERT_EQ(result.archive_path, pdf);
    EXPECT_EQ(archived(), std::set<std::string>{pdf.filename().string()});

    ASSERT_EQ(page_count(pdf), 3);
    EXPECT_TRUE(contains(page_text(pdf, 1), "Page 1 of 2"));
    EXPECT_TRUE(contains(page_text(pdf, 2), "Page 2 of 2"));
    EXPECT_TRUE(contains(page_text(pdf, 2), "Item 0040"));
    const std::string third = page_text(pdf, 3);
    EXPECT_TRUE(contains(third, "Page 1 of 1")) << third;
    EXPECT_TRUE(contains(third, "Item 0900")) << third;
    EXPECT_TRUE(contains(third, "03/04/2026 09:05:03 AM")) << third;
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(page_size(pdf, page), "792 x 612");
    }
    EXPECT_EQ(pdf_info(pdf).at("Title"), job_name);
    // Each print's title becomes an outline entry pointing at that group's first page, here pages
    // 1 and 3.
    const std::vector<std::pair<std::string, int>> expected_outline = {{"Discrepancy 1 of 2", 1},
                                                                       {"Discrepancy 2 of 2", 3}};
    EXPECT_EQ(outline(pdf), expected_outline);
    for (const auto& font : pdf_fonts(pdf)) {
        EXPECT_TRUE(font.embedded) << font.name;
        EXPECT_TRUE(contains(font.name, "LiberationSans")) << font.name;
    }
}

TEST_F(print_jobs, a_second_job_of_the_same_name_and_day_keeps_the_first_file) {
    items_.add_numbered(1);
    const auto view = items_.view();
    std::filesystem::path first_path;
    // The second job of the same name and day gets " (2)", and the first file keeps its single
    // page.
    for (const std::string& expected :
         {"2026-03-04 " + job_name + ".pdf", "2026-03-04 " + job_name + " (2).pdf"}) {
        print_job job(archive_only());
        job.open(job_name);
        job.print(*view);
        const delivery result = job.close();
        ASSERT_EQ(result.archive, target_status::delivered) << result.archive_error;
        EXPECT_EQ(result.archive_path.filename(), expected);
        if (first_path.empty()) {
            first_path = result.archive_path;
        }
    }
    EXPECT_EQ(archived().size(), 2u);
    EXPECT_EQ(page_count(first_path), 1);
}

TEST_F(print_jobs, an_abandoned_job_leaves_no_archive_file) {
    items_.add_numbered(50);
    const auto view = items_.view();
    {
        print_job job(archive_only());
        job.open(job_name);
        job.print(*view);
        // pages() already counts the printed pages before close; the destructor must still leave
        // no file.
        EXPECT_EQ(job.pages(), 2);
    }
    EXPECT_TRUE(archived().empty());
}

TEST_F(print_jobs, failed_deliveries_are_reported) {
    items_.add_numbered(1);
    const auto view = items_.view();

    struct case_t {
        std::string name;
        job_settings settings;
        bool print;
    };
    job_settings no_target = archive_only();
    // With destination "none" and no archive folder, no target is left to deliver to.
    no_target.pdf_directory.clear();
    job_settings unwritable = archive_only();
    unwritable.pdf_directory = "/proc";
    job_settings missing = archive_only();
    missing.pdf_directory = archive_ / "not there";
    const std::vector<case_t> cases = {
        {"no printer and no archive folder", no_target, true},
        {"an archive folder that takes no files", unwritable, true},
        {"an archive folder that does not exist", missing, true},
        {"a job without pages", archive_only(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        print_job job(c.settings);
        ASSERT_GT(job.open(job_name), 0);
        if (c.print) {
            EXPECT_EQ(job.print(*view), 1);
        }
        const delivery result = job.close();
        EXPECT_FALSE(result.delivered());
        EXPECT_FALSE(result.error.empty());
        // The archive status is checked only for cases that give an archive folder.
        if (!c.settings.pdf_directory.empty()) {
            EXPECT_EQ(result.archive, target_status::failed);
            EXPECT_FALSE(result.archive_error.empty());
        }
        EXPECT_TRUE(archived().empty());
    }
}

TEST_F(print_jobs, open_print_and_close_answer_for_the_job_state) {
    items_.add_numbered(1);
    const auto view = items_.view();
    print_job job(archive_only());
    // Before open, print returns -1 and close reports nothing delivered.
    EXPECT_EQ(job.print(*view), -1);
    EXPECT_FALSE(job.close().delivered());
    const long number = job.open(job_name);
    EXPECT_GT(number, 0);
    // A second open on a job that is already open returns -1.
    EXPECT_EQ(job.open("again"), -1);
    job.close();
    EXPECT_FALSE(job.is_open());
    EXPECT_EQ(job.print(*view), -1);

    print_job other(archive_only());
    // Job numbers keep rising across separate print_job objects.
    EXPECT_GT(other.open("other"), number);
}

TEST_F(print_jobs, a_view_that_fails_to_draw_leaves_no_half_page) {
    items_.add_numbered(2);
    const auto good = items_.view();
    // A copy of the item-list definition whose last object asks for a font face that is not
    // installed, so drawing it throws render_error.
    auto broken = item_list_definition();
    broken.name = "print_test_unknown_face";
    broken.objects.back().text_font.face = "Face Nobody Installed";
    platform::engine::register_definition(broken.name, [broken] { return broken; });
    platform::engine::datastore bad;
    bad.set_dataobject(broken.name);

    print_job job(archive_only());
    job.open(job_name);
    EXPECT_EQ(job.print(*good), 1);
    // The failed print adds no pages and leaves the job open, so the two good prints make up the
    // two pages.
    EXPECT_THROW(job.print(bad), platform::render::render_error);
    EXPECT_TRUE(job.is_open());
    EXPECT_EQ(job.print(*good), 1);
    const delivery result = job.close();
    ASSERT_TRUE(result.delivered()) << result.error;
    EXPECT_EQ(result.pages, 2);
    EXPECT_EQ(page_count(result.archive_path), 2);
}

// libcups reads the scheduler's address once and keeps it; pointing it elsewhere for one test
// and back afterwards keeps the other tests on the configured scheduler.
class unreachable_scheduler : public print_jobs {
protected:
    // The socket path lies inside the test's folder, so the CUPS error can be checked for
    // "no-scheduler.sock".
    unreachable_scheduler() { cupsSetServer((items_.folder() / "no-scheduler.sock").c_str()); }
    ~unreachable_scheduler() override { cupsSetServer(nullptr); }
};

TEST_F(unreachable_scheduler, without_an_archive_the_job_is_not_delivered) {
    items_.add_numbered(1);
    job_settings settings = archive_only();
    // An empty destination, unlike "none", still asks for CUPS delivery, which then fails against
    // the missing scheduler.
    settings.destination.clear();
    settings.pdf_directory.clear();
    print_job job(settings);
    job.open(job_name);
    job.print(*items_.view());
    const delivery result = job.close();
    EXPECT_FALSE(result.delivered());
    EXPECT_EQ(result.cups, target_status::failed);
    EXPECT_TRUE(contains(result.cups_error, "no-scheduler.sock")) << result.cups_error;
    // No job reached the scheduler, so the job id stays 0.
    EXPECT_EQ(result.cups_job_id, 0);
}

TEST_F(unreachable_scheduler, the_archive_alone_delivers_the_job) {
    items_.add_numbered(1);
    job_settings settings = archive_only();
    settings.destination = "some-queue";
    print_job job(settings);
    job.open(job_name);
    job.print(*items_.view());
    const delivery result = job.close();
    // The archive succeeding is enough for delivered() even though the CUPS target failed.
    EXPECT_TRUE(result.delivered());
    EXPECT_EQ(result.cups, target_status::failed);
    EXPECT_EQ(result.archive, target_status::delivered) << result.archive_error;
    EXPECT_EQ(page_count(result.archive_path), 1);
}

} // namespace
