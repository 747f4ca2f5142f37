/*
 * Turns a report view into drawn pages. geometry_of() fixes the Letter page and the margins, and
 * paginate() splits the rows over pages using the same body height. render() sorts the
 * definition's objects into bands once, then walks the pages and hands each band to a page_painter
 * with the row it is evaluated for and the band's top offset. page_painter converts layout units,
 * measured from the margins and the band top, into points, and draws lines, background fills and
 * text through the shared text_painter. A print_context holding the page number, page count and
 * today's moment is passed to the view for visibility and text.
 */
#include "platform/render/view_renderer.hpp"

#include <algorithm>
#include <array>
#include <cairo.h>
#include <vector>

namespace platform::render {

namespace {

using engine::band;
using engine::layout_object;
using engine::object_kind;

int margin_or_default(int margin) {
    // Example: a margin of 50 is raised to 108, 200 stays 200, and 0 or a negative margin gets
    // 180.
    return margin > 0 ? std::max(margin, printable_edge) : default_margin;
}

int to_units(double points) {
    // Truncates toward zero: 792 points give 4752 units.
    return static_cast<int>(points / points_per_unit);
}

// Rules thinner than half a point vanish on paper and in previews.
constexpr int thinnest_rule = 3;

struct band_objects {
    std::array<std::vector<const layout_object*>, 4> by_band;
    // Each band value must index one of the four slots.
    const std::vector<const layout_object*>& operator[](band b) const {
        return by_band[static_cast<std::size_t>(b)];
    }
};

band_objects sort_into_bands(const engine::definition& def) {
    band_objects sorted;
    for (const auto& object : def.objects) {
        // These pointers point into def.objects, so they stay valid only while the definition
        // lives unchanged; render() uses them within one call.
        sorted.by_band[static_cast<std::size_t>(object.in_band)].push_back(&object);
    }
    return sorted;
}

class page_painter {
public:
    page_painter(const engine::datastore& view, text_painter& painter, cairo_t* cr,
                 const page_geometry& geometry, const engine::print_context& context)
        : view_(view), painter_(painter), cr_(cr), geometry_(geometry), context_(context) {}

    void draw_band(const std::vector<const layout_object*>& objects, long row, long band_top) {
        for (const layout_object* object : objects) {
            // Objects the view hides for this row and page are skipped, lines as well as texts.
            if (!view_.visible(row, *object, context_)) {
                continue;
            }
            if (object->kind == object_kind::line) {
                draw_line(*object, band_top);
            } else {
                draw_text(*object, row, band_top);
            }
        }
    }

private:
    double x_of(int x) const { return to_points(geometry_.left + x); }
    double y_of(long band_top, int y) const {
        // Offsets are summed in layout units and converted once: top margin 180, band top 260 and
        // y 10 give 450 units, 75 points.
        return to_points(static_cast<double>(geometry_.top + band_top + y));
    }

    void draw_line(const layout_object& object, long band_top) {
        const rgb c = colour_of(object.colour);
        cairo_set_source_rgb(cr_, c.red, c.green, c.blue);
        // Widths below 3 units are drawn at 3 units, half a point. Butt caps end the rule exactly
        // at its endpoints.
        cairo_set_line_width(cr_, to_points(std::max(object.line_width, thinnest_rule)));
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        cairo_move_to(cr_, x_of(object.x), y_of(band_top, object.y));
        cairo_line_to(cr_, x_of(object.x2), y_of(band_top, object.y2));
        cairo_stroke(cr_);
    }

    void draw_text(const layout_object& object, long row, long band_top) {
        const double x = x_of(object.x);
        const double y = y_of(band_top, object.y);
        // Transparent objects and objects without a box get no fill. The fill comes before the
        // text so the text sits on top.
        if (!object.transparent && object.width > 0 && object.height > 0) {
            const rgb c = colour_of(object.background);
            cairo_set_source_rgb(cr_, c.red, c.green, c.blue);
            cairo_rectangle(cr_, x, y, to_points(object.width), to_points(object.height));
            cairo_fill(cr_);
        }
        // A width of 0 stays 0, so the painter draws the text left-aligned at its natural width,
        // without cutting it.
        painter_.draw(cr_, view_.display_text(row, object, context_), object.text_font,
                      object.align, x, y, to_points(object.width), object.colour);
    }

    const engine::datastore& view_;
    text_painter& painter_;
    cairo_t* cr_;
    const page_geometry& geometry_;
    const engine::print_context& context_;
};

} // namespace

page_geometry geometry_of(const engine::datastore& view) {
    const auto& print = view.layout().print;
    page_geometry g;
    g.size = letter(orientation_of(view.print_orientation()));
    g.left = margin_or_default(print.margin_left);
    g.top = margin_or_default(print.margin_top);
    g.bottom = margin_or_default(print.margin_bottom);
    // Example: landscape height 612 pt is 3672 units; with the default top and bottom margins of
    // 180, 3312 units remain.
    g.body = std::max(to_units(g.size.height) - g.top - g.bottom, 0);
    return g;
}

pagination paginate(const engine::datastore& view) {
    const auto& def = view.layout();
    return pagination({def.header_height, def.detail_height, def.summary_height, def.footer_height},
                      view.rowcount(), geometry_of(view).body);
}

long view_renderer::render(const engine::datastore& view, page_target& target,
                           const render_options& options) {
    const auto& def = view.layout();
    const page_geometry geometry = geometry_of(view);
    const pagination pages = paginate(view);
    const band_objects objects = sort_into_bands(def);
    const long rows = view.rowcount();
    // The footer's top is fixed at the bottom of the body, however much room the rows above take.
    const long footer_top = geometry.body - std::max(def.footer_height, 0);

    engine::print_context context;
    context.page_count = pages.page_count();
    context.today = options.today;
    for (long page = 1; page <= pages.page_count(); ++page) {
        context.page = page;
        const page_content content = pages.page(page);
        // rows is the view's last row number, which is 0 in an empty view.
        const long page_row = content.rows() > 0 ? content.first_row : rows;

        // begin_page opens each page before anything is drawn, and end_page closes it after the
        // footer; the painter uses that page's cairo context only.
        page_painter painter(view, painter_, target.begin_page(geometry.size), geometry, context);
        painter.draw_band(objects[band::header], page_row, 0);
        long top = std::max(def.header_height, 0);
        for (long row = content.first_row; row <= content.last_row; ++row) {
            painter.draw_band(objects[band::detail], row, top);
            // Each row moves the next one down by the detail height. Pagination keeps the rows
            // within the body, except when a single detail row is taller than the space.
            top += std::max(def.detail_height, 0);
        }
        if (content.summary) {
            // The summary goes directly below the last row drawn on this page.
            painter.draw_band(objects[band::summary], rows, top);
        }
        painter.draw_band(objects[band::footer], page_row, footer_top);
        target.end_page();
    }
    return pages.page_count();
}

} // namespace platform::render
