#pragma once

#include "platform/engine/definition.hpp"
#include "platform/render/fonts.hpp"

#include <memory>
#include <string>
#include <string_view>

using cairo_t = struct _cairo;
using PangoFontMap = struct _PangoFontMap;
using PangoLayout = struct _PangoLayout;

namespace platform::render {

/// A colour of a definition, 0xBBGGRR, as cairo's red, green and blue from 0 to 1.
struct rgb {
    double red = 0, green = 0, blue = 0;
};
rgb colour_of(long bgr);

/// The text as one printable line: invalid UTF-8 replaced by U+FFFD, line breaks and other
/// control characters by blanks.
std::string printable_line(std::string_view text);

/// Draws single lines of text with pango. Layout is independent of the target (no hinting,
/// unrounded glyph positions), so a page measures the same on PDF and PostScript.
class text_painter {
public:
    /// Throws render_error when pango cannot make a font map.
    text_painter();
    ~text_painter();
    text_painter(const text_painter&) = delete;
    text_painter& operator=(const text_painter&) = delete;

    /// Draws `text` as one line whose top is at (`x`, `y`) in points, in `font` and
    /// `colour` (0xBBGGRR). With a `width` (points, > 0) the line is aligned within it and a
    /// text that does not fit is cut to its longest start that fits followed by an ellipsis,
    /// so neither the drawing nor the extractable text runs beyond the width; without one it
    /// is drawn left-aligned at its natural width. Throws render_error for a
    /// font family that is not installed.
    void draw(cairo_t* cr, std::string_view text, const engine::font& font, engine::alignment align,
              double x, double y, double width, long colour);

    /// The natural width in points of `text` in `font` (for tests and measurements).
    double measure(std::string_view text, const engine::font& font);

private:
    /// Sets font, attributes and one unbounded line of text on the layout.
    void prepare(std::string_view line, const engine::font& font);
    void set_text(std::string_view line);
    double width_of_layout() const;
    /// The longest start of `line` that fits `width` points with an ellipsis after it ("" when
    /// not even the ellipsis fits).
    std::string cut_to_width(const std::string& line, double width);

    struct unref {
        void operator()(void* object) const;
    };
    std::unique_ptr<PangoFontMap, unref> font_map_;
    std::unique_ptr<PangoContext, unref> context_;
    std::unique_ptr<PangoLayout, unref> layout_;
    font_book fonts_;
};

} // namespace platform::render
