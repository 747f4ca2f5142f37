/*
 * Draws and measures single lines of text through one reused pango layout, built on a context set
 * up so that measurements do not depend on the target. Each draw or measure first turns the text
 * into one printable line. prepare() then resets the font, underline, width, ellipsizing and
 * alignment on the shared layout, so no setting carries over from an earlier call. With a width,
 * draw() shortens text that is too wide by a binary search in cut_to_width(), then sets the width
 * and alignment and shows the layout on the cairo context.
 */
#include "platform/render/text_painter.hpp"

#include "platform/render/render_error.hpp"

#include <cmath>
#include <pango/pangocairo.h>

namespace platform::render {

rgb colour_of(long bgr) {
    const auto channel = [bgr](int shift) {
        // Red sits in the low byte: 0x0000FF gives red 1, green 0 and blue 0, and each channel is
        // divided by 255 to reach cairo's 0..1 range.
        return static_cast<double>((static_cast<unsigned long>(bgr) >> shift) & 0xFFu) / 255.0;
    };
    return {channel(0), channel(8), channel(16)};
}

std::string printable_line(std::string_view text) {
    // pango refuses invalid UTF-8 outright; a database text in another encoding must still
    // print, visibly marked, rather than vanish.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    // The valid string comes back newly allocated from GLib; it is copied here and freed on the
    // next line.
    std::string out(valid);
    g_free(valid);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL become blanks, so a newline cannot start a second line. Bytes
        // of multi-byte characters are 0x80 or above and are left alone.
        if (byte < 0x20 || byte == 0x7F) {
            c = ' ';
        }
    }
    return out;
}

void text_painter::unref::operator()(void* object) const {
    // One deleter serves the font map, the context and the layout, which are all released by
    // dropping a GObject reference.
    g_object_unref(object);
}

namespace {

PangoFontMap* new_font_map() {
    PangoFontMap* map = pango_cairo_font_map_new();
    if (map == nullptr) {
        throw render_error("pango could not create a font map (is fontconfig configured?)");
    }
    return map;
}

PangoContext* new_context(PangoFontMap* map) {
    PangoContext* context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // One point per user unit: pages are drawn in points.
    pango_cairo_context_set_resolution(context, 72.0);
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

} // namespace

// Members are initialised in declaration order, and this chain relies on it: the context needs the
// font map, and the layout and the font book need the context.
text_painter::text_painter()
    : font_map_(new_font_map()), context_(new_context(font_map_.get())),
      layout_(pango_layout_new(context_.get())), fonts_(context_.get()) {
    pango_layout_set_single_paragraph_mode(layout_.get(), TRUE);
}

text_painter::~text_painter() = default;

void text_painter::prepare(std::string_view text, const engine::font& font) {
    PangoLayout* layout = layout_.get();
    pango_layout_set_font_description(layout, fonts_.description(font));
    PangoAttrList* attributes = pango_attr_list_new();
    if (font.underline) {
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    }
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    // Width -1 lets the line run unbounded, so width_of_layout() reports the text's natural width.
    // draw() sets a real width only after measuring.
    pango_layout_set_width(layout, -1);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    set_text(text);
}

void text_painter::set_text(std::string_view line) {
    pango_layout_set_text(layout_.get(), line.data(), static_cast<int>(line.size()));
}

double text_painter::width_of_layout() const {
    PangoRectangle logical;
    pango_layout_get_extents(layout_.get(), nullptr, &logical);
    // Extents come in pango units; dividing by PANGO_SCALE gives points, at the 72 dpi set on the
    // context.
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

std::string text_painter::cut_to_width(const std::string& line, double width) {
    // pango's own ellipsizing keeps the hidden characters in the PDF as the ellipsis's
    // text, so copied or extracted text would run on into the neighbouring column. Cutting
    // the text itself keeps what is extractable equal to what is seen.
    const auto with_ellipsis = [&line](long characters) {
        const char* end = g_utf8_offset_to_pointer(line.c_str(), characters);
        std::string cut(line.c_str(), end);
        // Blanks before the cut are dropped, so the ellipsis follows the last visible character.
        // An all-blank start becomes empty, because npos + 1 wraps to 0.
        cut.erase(cut.find_last_not_of(' ') + 1);
        return cut + "\xe2\x80\xa6";
    };
    long low = 0;
    // The search covers character counts from 0 to one less than the whole line, because the
    // caller has already found that the whole line does not fit. Example: for a 10-character line
    // the first try is 4, then 7 or 1, keeping the longest count whose text fits. If not even the
    // ellipsis fits, best stays empty.
    long high = g_utf8_strlen(line.c_str(), static_cast<gssize>(line.size())) - 1;
    std::string best;
    while (low <= high) {
        const long middle = low + (high - low) / 2;
        std::string candidate = with_ellipsis(middle);
        // Each try replaces the layout's text, so after the search the caller must set the chosen
        // text again.
        set_text(candidate);
        if (width_of_layout() <= width) {
            best = std::move(candidate);
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return best;
}

void text_painter::draw(cairo_t* cr, std::string_view text, const engine::font& font,
                        engine::alignment align, double x, double y, double width, long colour) {
    // Empty text returns before touching the layout or the source colour.
    if (text.empty()) {
        return;
    }
    std::string line = printable_line(text);
    prepare(line, font);
    PangoLayout* layout = layout_.get();
    if (width > 0) {
        if (width_of_layout() > width) {
            line = cut_to_width(line, width);
            set_text(line);
        }
        // The width is floored so that rounding never makes the layout wider than the given width.
        pango_layout_set_width(layout, static_cast<int>(std::floor(width * PANGO_SCALE)));
        pango_layout_set_alignment(layout, align == engine::alignment::right    ? PANGO_ALIGN_RIGHT
                                           : align == engine::alignment::center ? PANGO_ALIGN_CENTER
                                                                                : PANGO_ALIGN_LEFT);
    }
    const rgb c = colour_of(colour);
    cairo_set_source_rgb(cr, c.red, c.green, c.blue);
    cairo_move_to(cr, x, y);
    // The layout's top-left corner goes at the current point set by cairo_move_to.
    pango_cairo_show_layout(cr, layout);
}

double text_painter::measure(std::string_view text, const engine::font& font) {
    // prepare() leaves the width unbounded, so this is the natural width.
    prepare(printable_line(text), font);
    return width_of_layout();
}

} // namespace platform::render
