/*
 * Computes the page count and each page's row range from the band heights, the row count and the
 * body height. All of it is worked out once, in the constructor, so page() only reads the stored
 * numbers. Negative heights and counts are clamped to zero first.
 */
#include "platform/render/pagination.hpp"

#include <algorithm>

namespace platform::render {

pagination::pagination(const band_heights& heights, long rows, int body) {
    const long header = std::max(heights.header, 0);
    const long detail = std::max(heights.detail, 0);
    const long summary = std::max(heights.summary, 0);
    const long footer = std::max(heights.footer, 0);
    rows_ = std::max(rows, 0L);
    summary_ = summary > 0;
    const long space = std::max(static_cast<long>(body) - header - footer, 0L);

    // Rows of no height take no room: they all share the first page.
    rows_per_page_ = detail > 0 ? std::max(space / detail, 1L) : std::max(rows_, 1L);
    row_pages_ = rows_ == 0 ? 1 : (rows_ + rows_per_page_ - 1) / rows_per_page_;
    pages_ = row_pages_;
    if (summary_ && rows_ > 0) {
        const long on_last = rows_ - (row_pages_ - 1) * rows_per_page_;
        // Example: space 800 and detail 50 give 16 rows a page. With 32 rows, two pages hold all
        // rows, and 16*50 plus any summary exceeds 800, so the summary gets a third page.
        if (on_last * detail + summary > space) {
            ++pages_;
        }
    }
}

page_content pagination::page(long page) const {
    page_content content;
    if (page < 1 || page > pages_) {
        return content;
    }
    if (page <= row_pages_) {
        content.first_row = (page - 1) * rows_per_page_ + 1;
        content.last_row = std::min(rows_, page * rows_per_page_);
    } else {
        // A summary-only page gets first_row past last_row, so its rows() is 0.
        content.first_row = rows_ + 1;
        content.last_row = rows_;
    }
    content.summary = summary_ && page == pages_;
    return content;
}

} // namespace platform::render
