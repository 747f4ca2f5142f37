#pragma once

#include "platform/engine/datastore.hpp"
#include "platform/render/page_target.hpp"
#include "platform/render/pagination.hpp"
#include "platform/render/text_painter.hpp"
#include "platform/render/units.hpp"

namespace platform::render {

/// Where a report view's bands go on its pages, in layout units.
struct page_geometry {
    page_size size; ///< points
    int left = 0;   ///< margins, layout units
    int top = 0;
    int bottom = 0;
    int body = 0; ///< page height between top and bottom margins, layout units
};

/// The page size (US Letter in the view's print orientation) and margins (the definition's,
/// at least `printable_edge`; `default_margin` where it sets 0) of a report view.
page_geometry geometry_of(const engine::datastore& view);

/// How a view's rows fall onto its pages.
pagination paginate(const engine::datastore& view);

struct render_options {
    /// What today() shows on every page: the moment of printing.
    datetime today{};
};

/// Draws report views page by page: the header band at the top of every page, the footer band
/// at its bottom, the rows between, the summary band after the last row; each object at its
/// position with its font, alignment and colour, showing the view's text for the row, where
/// the view makes it visible. page() and pageCount() count within the one view.
///
/// Header and footer objects are evaluated for the first row on their page (the last row of
/// the view on a page holding only the summary band; no row in a view without rows), summary
/// objects for the view's last row.
///
/// Keeps its fonts and layout between views, so one renderer serves a whole print job.
class view_renderer {
public:
    /// Throws render_error when pango cannot be set up.
    view_renderer() = default;

    /// Draws every page of `view` into `target`; returns how many. Throws render_error (a font
    /// that is not installed) and whatever the view throws for a broken definition
    /// (engine_error, expression_error).
    long render(const engine::datastore& view, page_target& target, const render_options& options);

private:
    text_painter painter_;
};

} // namespace platform::render
