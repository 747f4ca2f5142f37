#pragma once

namespace platform::render {

/// The layout unit of definitions: 1/432 inch, one sixth of a PostScript point.
///
/// Chosen so that a landscape report laid out to about 4,400 units wide (the widest of our
/// definitions ends at 4,375) fills the 11-inch side of US Letter between margins of 0.42 in,
/// and an 8-point text line, 52 units (8.7 pt) high, sits in its box as on screen.
inline constexpr double points_per_unit = 1.0 / 6.0;

constexpr double to_points(double units) {
    return units * points_per_unit;
}

/// The margin a definition gets on every side where it sets none (0): 180 units, 30 pt.
inline constexpr int default_margin = 180;

/// The narrowest margin drawn: 108 units, a quarter inch. Most printers cannot put ink
/// closer to the edge of the sheet, so a definition's narrower margin is widened to it.
inline constexpr int printable_edge = 108;

/// A page in points.
struct page_size {
    double width = 0;
    double height = 0;
    friend bool operator==(const page_size&, const page_size&) = default;
};

enum class orientation { portrait, landscape };

/// US Letter, 8.5 x 11 in.
constexpr page_size letter(orientation o) {
    return o == orientation::landscape ? page_size{792, 612} : page_size{612, 792};
}

/// The print orientation attribute of a report view: 1 landscape, 2 portrait; 0 ("the
/// printer's default") and anything else print portrait, as a printer does by default.
constexpr orientation orientation_of(int attribute) {
    return attribute == 1 ? orientation::landscape : orientation::portrait;
}

} // namespace platform::render
