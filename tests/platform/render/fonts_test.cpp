/*
 * Tests the font side of the renderer. family_for maps face names from report definitions onto
 * installed families. text_painter measures text in those families and refuses families that are
 * missing. printable_line flattens text to one valid line, and colour_of turns packed colour
 * integers into channel fractions. The painter tests compare widths with each other rather than
 * with fixed numbers.
 */
#include "platform/render/fonts.hpp"
#include "platform/render/render_error.hpp"
#include "platform/render/text_painter.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::engine::font;
using platform::render::family_for;
using platform::render::text_painter;

TEST(family_for, maps_the_faces_of_definitions_onto_installed_twins) {
    // Matching ignores case and surrounding spaces, and an empty face falls back to Liberation
    // Sans. Names without a mapping come back unchanged, including installed families and "Arial
    // Black", so only the whole name "Arial" is mapped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"MS Sans Serif", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"  MS Sans Serif ", "Liberation Sans"},
        {"Arial", "Liberation Sans"},
        {"ARIAL", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"", "Liberation Sans"},
        {"Liberation Serif", "Liberation Serif"},
        {"DejaVu Sans", "DejaVu Sans"},
        {"Arial Black", "Arial Black"},
    };
    for (const auto& [face, family] : cases) {
        SCOPED_TRACE(face);
        EXPECT_EQ(family_for(face), family);
    }
}

// Builds a font from a face name with 8 points and regular weight unless told otherwise; other
// font fields keep their defaults.
font face(std::string name, double points = 8, bool bold = false) {
    font f;
    f.face = std::move(name);
    f.points = points;
    f.bold = bold;
    return f;
}

TEST(text_painter, draws_the_report_faces_with_liberation_metrics) {
    text_painter painter;
    const std::string sample = "Discrepancy Report 12/31/2026 11:59:59 PM";
    // Liberation Sans is the reference width, and the mapped faces must measure exactly the same
    // as it.
    const double liberation = painter.measure(sample, face("Liberation Sans"));
    EXPECT_DOUBLE_EQ(painter.measure(sample, face("MS Sans Serif")), liberation);
    EXPECT_DOUBLE_EQ(painter.measure(sample, face("Arial")), liberation);
    // What fontconfig alone would have picked for "MS Sans Serif" is markedly wider.
    EXPECT_GT(painter.measure(sample, face("DejaVu Sans")), liberation * 1.05);
}

TEST(text_painter, size_and_weight_change_the_width) {
    text_painter painter;
    const double eight = painter.measure("Quantity", face("Arial", 8));
    // Doubling the size from 8 to 16 points must double the width, to within half a unit.
    EXPECT_NEAR(painter.measure("Quantity", face("Arial", 16)), 2 * eight, 0.5);
    EXPECT_GT(painter.measure("Quantity", face("Arial", 8, true)), eight);
}

TEST(text_painter, refuses_a_family_that_is_not_installed) {
    text_painter painter;
    try {
        // A missing family must raise render_error instead of being drawn in a substitute, and the
        // message must name the face and say it is not installed.
        painter.measure("x", face("Nonexistent Report Face"));
        FAIL() << "a missing family was drawn in another one";
    } catch (const platform::render::render_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("Nonexistent Report Face"), std::string::npos) << message;
        EXPECT_NE(message.find("not installed"), std::string::npos) << message;
    }
    // The book stays usable after the refusal.
    EXPECT_GT(painter.measure("x", face("Arial")), 0);
}

TEST(printable_line, keeps_one_printable_line_of_any_text) {
    // Line breaks and tabs each become one space, so "\r\n" yields two. Valid multibyte text
    // passes through unchanged, while a stray byte, or a sequence cut off at the end, is replaced
    // by the same three-byte sequence.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"two\nlines", "two lines"},
        {"cr\r\nlf", "cr  lf"},
        {"tab\there", "tab here"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"bad \xff byte", "bad \xef\xbf\xbd byte"},
        {"cut \xc3", "cut \xef\xbf\xbd"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(platform::render::printable_line(in), out);
    }
}

TEST(colour_of, reads_blue_green_red) {
    // The integer is read as blue-green-red, so its low byte is red: 0x0000FF gives red 1 and blue
    // 0, and 0xFF0000 gives the reverse. Each channel is its byte divided by 255.
    const auto red = platform::render::colour_of(0x0000FF);
    EXPECT_DOUBLE_EQ(red.red, 1.0);
    EXPECT_DOUBLE_EQ(red.blue, 0.0);
    const auto silver = platform::render::colour_of(12632256);
    EXPECT_NEAR(silver.red, 192.0 / 255, 1e-9);
    EXPECT_NEAR(silver.green, 192.0 / 255, 1e-9);
    EXPECT_NEAR(silver.blue, 192.0 / 255, 1e-9);
    const auto blue = platform::render::colour_of(0xFF0000);
    EXPECT_DOUBLE_EQ(blue.blue, 1.0);
    EXPECT_DOUBLE_EQ(blue.red, 0.0);
}

} // namespace
