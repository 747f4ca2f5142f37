#pragma once

namespace platform::render {

/// Band heights of a definition, in layout units (0: the band is absent).
struct band_heights {
    int header = 0;
    int detail = 0;
    int summary = 0;
    int footer = 0;
};

/// Rows and bands of one page. Rows are numbered from 1; a page without rows has
/// `first_row` > `last_row`.
struct page_content {
    long first_row = 1;
    long last_row = 0;
    bool summary = false; ///< the summary band follows this page's rows
    long rows() const { return last_row >= first_row ? last_row - first_row + 1 : 0; }
};

/// How the rows of a report view fall onto pages: the header band tops and the footer band
/// ends every page, detail rows fill the space between, and the summary band follows the last
/// row, on a page of its own when it does not fit after it. Deterministic from the row count
/// and the heights, so page counts are known before anything is drawn.
///
/// A view without rows still has one page (its header, summary and footer). A detail band
/// taller than the space a page leaves still gets one row per page, drawn cut off at the
/// bottom, rather than none.
class pagination {
public:
    /// `body` is the page height between the top and bottom margins, in layout units.
    /// Negative heights and row counts count as 0.
    pagination(const band_heights& heights, long rows, int body);

    long page_count() const { return pages_; }
    long rows_per_page() const { return rows_per_page_; }
    /// Page `page` (1..page_count); pages outside that range are empty.
    page_content page(long page) const;

private:
    long rows_ = 0;
    long rows_per_page_ = 0;
    long row_pages_ = 1; ///< pages that hold rows (at least one)
    long pages_ = 1;
    bool summary_ = false;
};

} // namespace platform::render
