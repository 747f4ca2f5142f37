/*
 * Tests pagination, which places rows and the summary on pages from band heights, a row count and
 * a body height. A table of cases checks the first row, last row and summary flag of each page. A
 * second test checks that every row lands on one page and the summary on exactly one. A third
 * checks that pages outside 1..page_count are empty.
 */
#include "platform/render/pagination.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::render::band_heights;
using platform::render::pagination;

// An empty page has last_row one below first_row, as in {9, 8, true} for a summary alone on page
// 2.
struct expected_page {
    long first_row;
    long last_row;
    bool summary;
};

struct pagination_case {
    std::string name;
    band_heights heights;
    long rows;
    int body;
    std::vector<expected_page> pages;
};

// A body of 1000 units with a 100-unit header and footer leaves 800 for rows of 100: eight rows
// a page.
const band_heights plain{100, 100, 0, 100};
// The 200-unit summary fits after at most six rows, since 6 * 100 + 200 = 800. Seven rows leave
// only 100 units, which pushes the summary onto a page of its own.
const band_heights with_summary{100, 100, 200, 100};

// In the last case negative heights count as zero, so there is no header or footer and ten rows of
// 100 fill the 1000-unit body.
const std::vector<pagination_case> cases = {
    {"no rows still print one page", plain, 0, 1000, {{1, 0, false}}},
    {"one row", plain, 1, 1000, {{1, 1, false}}},
    {"rows filling a page exactly", plain, 8, 1000, {{1, 8, false}}},
    {"one row more spills onto a second page", plain, 9, 1000, {{1, 8, false}, {9, 9, false}}},
    {"many rows", plain, 20, 1000, {{1, 8, false}, {9, 16, false}, {17, 20, false}}},
    {"summary after the last row when it fits",
     with_summary,
     10,
     1000,
     {{1, 8, false}, {9, 10, true}}},
    {"summary on a page of its own when the last page is full",
     with_summary,
     8,
     1000,
     {{1, 8, false}, {9, 8, true}}},
    {"summary that just fits", with_summary, 6, 1000, {{1, 6, true}}},
    {"summary that misses by one row", with_summary, 7, 1000, {{1, 7, false}, {8, 7, true}}},
    {"summary of a view without rows", with_summary, 0, 1000, {{1, 0, true}}},
    {"rows of no height share the first page", {100, 0, 0, 100}, 50, 1000, {{1, 50, false}}},
    {"a row taller than the page still gets a page each",
     {100, 900, 0, 100},
     2,
     1000,
     {{1, 1, false}, {2, 2, false}}},
    {"negative heights count as none",
     {-5, 100, -1, -7},
     11,
     1000,
     {{1, 10, false}, {11, 11, false}}},
};

TEST(pagination, places_rows_and_summary_on_pages) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pagination p(c.heights, c.rows, c.body);
        // ASSERT ends the case when the page count differs, so the per-page checks run only
        // against a page list of matching length.
        ASSERT_EQ(p.page_count(), static_cast<long>(c.pages.size()));
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            const auto content = p.page(static_cast<long>(i + 1));
            EXPECT_EQ(content.first_row, c.pages[i].first_row);
            EXPECT_EQ(content.last_row, c.pages[i].last_row);
            EXPECT_EQ(content.summary, c.pages[i].summary);
        }
    }
}

TEST(pagination, every_row_lands_on_exactly_one_page) {
    for (const long rows : {0L, 1L, 7L, 8L, 9L, 100L, 1001L}) {
        SCOPED_TRACE(rows);
        const pagination p(with_summary, rows, 1000);
        long next = 1;
        int summaries = 0;
        for (long page = 1; page <= p.page_count(); ++page) {
            const auto content = p.page(page);
            // Pages without rows, such as a page holding only the summary, are skipped so they
            // cannot break the chain of first rows.
            if (content.rows() > 0) {
                EXPECT_EQ(content.first_row, next);
                next = content.last_row + 1;
            }
            summaries += content.summary ? 1 : 0;
        }
        // After the last page, next must be one past the row count, so no row was skipped or
        // repeated; for zero rows it stays 1.
        EXPECT_EQ(next, rows + 1);
        EXPECT_EQ(summaries, 1);
    }
}

TEST(pagination, pages_outside_the_range_are_empty) {
    const pagination p(plain, 20, 1000);
    // Page 4 lies just past the three pages that 20 rows need at eight rows a page.
    for (const long page : {0L, -1L, 4L}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(p.page(page).rows(), 0);
        EXPECT_FALSE(p.page(page).summary);
    }
}

} // namespace
