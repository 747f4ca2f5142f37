/*
 * Checks what view_renderer draws into a PDF for the item list fixture by reading back page
 * counts, page texts, word boxes, page sizes, fonts and pixel darkness through the pdf_reading
 * helpers. Each test fills items_ with rows and prints one or more views through the fixture's
 * print. print renders every view into one pdf_file_target with a fixed today, closes the file and
 * returns its path. Positions are compared in PDF points, converted from layout units by x_pt and
 * row_top_pt, with a tolerance of one to one and a half points.
 */
#include "platform/render/render_error.hpp"
#include "platform/render/view_renderer.hpp"
#include "tests/platform/render/item_list_fixture.hpp"
#include "tests/platform/render/pdf_reading.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace print_test;
using platform::engine::datastore;
using platform::render::view_renderer;

// Page geometry of the item list: 30-point margins, six layout units to the point.
double x_pt(int units) {
    // The 180-unit margin is added before dividing, so layout unit 0 lands at 30 pt and unit 600
    // at (180 + 600) / 6 = 130 pt.
    return (180 + units) / 6.0;
}
// Gives the top of a detail row's text in points: margin, then header band, then the rows above it
// on the page, then the text's offset inside the band. row_on_page counts from 1, so row 1 adds no
// detail band.
double row_top_pt(long row_on_page) {
    return static_cast<double>(180 + layout::header_height +
                               (row_on_page - 1) * layout::detail_height + layout::row_y) /
           6.0;
}

// Every render gets this fixed moment as today, so the printed time does not follow the clock. Its
// 17:06:07 is what today_shows_the_moment_of_printing expects to see as 05:06:07 PM.
const platform::datetime frozen_today = *platform::make_datetime(2026, 3, 4, 17, 6, 7);

class view_rendering : public testing::Test {
protected:
    /// Renders the views into one PDF, each from a new page, and returns its path.
    std::filesystem::path print(const std::vector<const datastore*>& views) {
        // The counter gives each print its own file (out1.pdf, out2.pdf, ...), so a test that
        // prints in a loop never reads a PDF that a later print has overwritten.
        const auto pdf = items_.folder() / ("out" + std::to_string(++printed_) + ".pdf");
        pdf_file_target target(pdf);
        view_renderer renderer;
        // Views are rendered in the order given, so their pages follow one another in that order
        // in the file.
        for (const datastore* v : views) {
            renderer.render(*v, target, {frozen_today});
        }
        // The target is closed before the path is returned, so the readers below always see a
        // finished file.
        target.close();
        return pdf;
    }
    std::filesystem::path print(const datastore& view) { return print({&view}); }

    item_list items_;
    int printed_ = 0;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// With 100 rows the list takes three pages. Every page repeats the title, page line, column
// captions and footer and holds a consecutive run of rows. Only the third page carries the summary
// text.
TEST_F(view_rendering, hundred_rows_span_pages_each_with_header_and_page_line) {
    items_.add_numbered(100);
    const auto pdf = print(*items_.view());
    ASSERT_EQ(page_count(pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::string text = page_text(pdf, page);
        EXPECT_TRUE(contains(text, "Item List")) << text;
        EXPECT_TRUE(contains(text, "Page " + std::to_string(page) + " of 3")) << text;
        EXPECT_TRUE(std::regex_search(text, std::regex("Number +Name +Amount +Note"))) << text;
        EXPECT_TRUE(contains(text, "Printed for testing")) << text;
        // Rows are numbered from 1 across the whole document. Page p starts at (p - 1) *
        // rows_per_page + 1 and ends either with a full page or at row 100 on the last page.
        const long first = (page - 1) * layout::rows_per_page + 1;
        const long last = std::min(page * layout::rows_per_page, 100L);
        char name[32];
        // Item names are zero-padded to four digits, so row 7 is "Item 0007". Checking the first
        // row, the last row and the absence of last + 1 pins the page break exactly.
        std::snprintf(name, sizeof name, "Item %04ld", first);
        EXPECT_TRUE(contains(text, name)) << text;
        std::snprintf(name, sizeof name, "Item %04ld", last);
        EXPECT_TRUE(contains(text, name)) << text;
        std::snprintf(name, sizeof name, "Item %04ld", last + 1);
        EXPECT_FALSE(contains(text, name)) << text;
        // The summary band appears once, after the last row, so only page 3 may contain it.
        EXPECT_EQ(contains(text, "End of list"), page == 3) << text;

        // The page line ends at the right edge of its box, whatever its length.
        const auto words = page_words(pdf, page);
        // The final "3" on each page is the page total in "of 3". The test expects it to end at
        // the page box's right edge.
        EXPECT_NEAR(last_word(words, "3").x_max, x_pt(layout::page_x + layout::page_width), 1.0);
    }
}

// Reads the page as lines and expects each row's values in column order on one line. A null amount
// leaves nothing, and a null note is replaced by "(no note)".
TEST_F(view_rendering, texts_sit_in_their_lines_in_reading_order) {
    items_.add({1, "Alpha", "12.5", "first note", "N"});
    items_.add({2, "Beta", std::nullopt, std::nullopt, "N"});
    items_.add({3, "Gamma", "-3", "third", "N"});
    const auto lines = page_lines(print(*items_.view()), 1);
    const std::vector<std::string> expected = {
        R"(^\s*1\s+Alpha\s+12\.5\s+first note\s*$)",
        R"(^\s*2\s+Beta\s+\(no note\)\s*$)",
        R"(^\s*3\s+Gamma\s+-3\s+third\s*$)",
    };
    // at is where the next search starts, so a pattern that only matches above the previous match
    // fails. This forces the rows to appear in this order, and no single line can satisfy two
    // patterns.
    std::size_t at = 0;
    for (const auto& pattern : expected) {
        SCOPED_TRACE(pattern);
        const auto found = std::find_if(
            lines.begin() + static_cast<long>(at), lines.end(),
            [&](const std::string& line) { return std::regex_search(line, std::regex(pattern)); });
        ASSERT_NE(found, lines.end()) << "lines:\n" << testing::PrintToString(lines);
        at = static_cast<std::size_t>(found - lines.begin()) + 1;
    }
}

TEST_F(view_rendering, objects_stand_at_their_positions_and_alignments) {
    items_.add({1, "Alpha", "12.5", "first note", "N"});
    items_.add({2, "Beta", "1234567.25", "second", "N"});
    const auto words = page_words(print(*items_.view()), 1);

    // Left-aligned captions and values start at their boxes; the values of a column sit
    // under its caption.
    EXPECT_NEAR(find_word(words, "Number").x_min, x_pt(layout::number_x), 1.0);
    // The y argument ties the match to the first detail row, rather than to another "1" elsewhere
    // on the page.
    EXPECT_NEAR(find_word(words, "1", row_top_pt(1)).x_min, x_pt(layout::number_x), 1.0);
    EXPECT_NEAR(find_word(words, "Name").x_min, x_pt(layout::name_x), 1.0);
    EXPECT_NEAR(find_word(words, "Alpha").x_min, x_pt(layout::name_x), 1.0);
    EXPECT_NEAR(find_word(words, "Note").x_min, x_pt(layout::note_x), 1.0);
    EXPECT_NEAR(find_word(words, "first").x_min, x_pt(layout::note_x), 1.0);
    // Right-aligned: caption and amounts of any length end at the box's right edge.
    const double right = x_pt(layout::amount_x + layout::amount_width);
    // The caption and amounts of 4 and 10 characters must all end at the same x, which shows right
    // alignment does not depend on length.
    EXPECT_NEAR(find_word(words, "Amount").x_max, right, 1.0);
    EXPECT_NEAR(find_word(words, "12.5").x_max, right, 1.0);
    EXPECT_NEAR(find_word(words, "1234567.25").x_max, right, 1.0);

    // Rows follow each other one detail band apart, under the header band.
    EXPECT_NEAR(find_word(words, "Alpha").y_min, row_top_pt(1), 1.5);
    EXPECT_NEAR(find_word(words, "Beta").y_min, row_top_pt(2), 1.5);
    // The footer band ends the page: 612 pt less the margin and the band, plus the text's y.
    EXPECT_NEAR(find_word(words, "Printed").y_min,
                612 - (180 + layout::footer_height - layout::row_y) / 6.0, 1.5);
}

TEST_F(view_rendering, a_value_too_long_for_its_box_is_cut_at_the_box) {
    // The phrase is repeated until the name passes 300 characters, far wider than the name box. A
    // marker is then appended that must be cut away.
    std::string long_name = "Extraordinarily";
    while (long_name.size() < 300) {
        long_name += " wordy supply name";
    }
    long_name += " TAILEND";
    items_.add({7, long_name, "7.5", "kept note", "N"});
    const auto pdf = print(*items_.view());
    const std::string text = page_text(pdf, 1);
    EXPECT_FALSE(contains(text, "TAILEND")) << text;
    EXPECT_TRUE(contains(text, "Extraordinarily")) << text;
    EXPECT_TRUE(contains(text, "\xe2\x80\xa6")) << "a cut text ends in an ellipsis\n" << text;

    const double box_right = x_pt(layout::name_x + layout::name_width);
    const double row = row_top_pt(1);
    // Every word that starts inside the name box on row 1's line must end within half a point of
    // the box's right edge, so nothing spills into the amount column.
    for (const auto& w : page_words(pdf, 1)) {
        if (std::abs(w.y_min - row) < 3 && w.x_min >= x_pt(layout::name_x) - 1 &&
            w.x_min < box_right) {
            EXPECT_LE(w.x_max, box_right + 0.5) << w.text;
        }
    }
    // The neighbours keep their own values.
    const auto words = page_words(pdf, 1);
    EXPECT_NEAR(find_word(words, "7.5").x_max, x_pt(layout::amount_x + layout::amount_width), 1.0);
    // The note still starts at its own box, so the cut name did not push the next column along.
    EXPECT_NEAR(find_word(words, "kept").x_min, x_pt(layout::note_x), 1.0);
}

// Makes two checks. Exactly one "(no note)" appears, on the flagged row that has no note. The flag
// rule is drawn under the flagged rows only.
TEST_F(view_rendering, visibility_is_decided_row_by_row) {
    items_.add({1, "Flagged", "1", std::nullopt, "Y"});
    items_.add({2, "Plain", "2", "has a note", "N"});
    items_.add({3, "Flagged too", "3", "another", "Y"});
    const auto pdf = print(*items_.view());
    const auto lines = page_lines(pdf, 1);
    int no_note = 0;
    for (const auto& line : lines) {
        if (contains(line, "(no note)")) {
            ++no_note;
            EXPECT_TRUE(contains(line, "Flagged")) << line;
        }
    }
    EXPECT_EQ(no_note, 1);

    // The flag rule is 2 points thick across x 3100..3400, 40 units into the row.
    const auto rule_darkness = [&](long row) {
        const double y = static_cast<double>(180 + layout::header_height +
                                             (row - 1) * layout::detail_height + layout::flag_y) /
                         6.0;
        return darkness(pdf, 1, static_cast<int>(x_pt(layout::flag_x)) + 4, static_cast<int>(y) - 1,
                        40, 3);
    };
    // Flagged rows 1 and 3 must be dark at the probe, while the unflagged row 2 must be nearly
    // blank.
    EXPECT_GT(rule_darkness(1), 100);
    EXPECT_LT(rule_darkness(2), 5);
    EXPECT_GT(rule_darkness(3), 100);
}

// 17:06:07 on the frozen moment comes out on the twelve-hour clock as 05:06:07 PM, with the hour
// zero-padded.
TEST_F(view_rendering, today_shows_the_moment_of_printing) {
    items_.add_numbered(1);
    EXPECT_TRUE(contains(page_text(print(*items_.view()), 1), "03/04/2026 05:06:07 PM"));
}

TEST_F(view_rendering, modified_texts_are_printed) {
    items_.add_numbered(1);
    auto view = items_.view();
    // Inside the quoted value, ~' stands for a literal quote. modify answers an empty string when
    // it accepts the change.
    ASSERT_EQ(view->modify("t_title.text='Changed ~'Title~''"), "");
    const std::string text = page_text(print(*view), 1);
    EXPECT_TRUE(contains(text, "Changed 'Title'")) << text;
    EXPECT_FALSE(contains(text, "Item List")) << text;
}

// With no rows, the header, summary and footer bands still make one page. No detail row is drawn,
// so "(no note)" is absent.
TEST_F(view_rendering, a_view_without_rows_prints_its_bands_on_one_page) {
    const auto view = items_.empty_view();
    const auto pdf = print(*view);
    ASSERT_EQ(page_count(pdf), 1);
    const std::string text = page_text(pdf, 1);
    EXPECT_TRUE(contains(text, "Page 1 of 1")) << text;
    EXPECT_TRUE(contains(text, "Number")) << text;
    EXPECT_TRUE(contains(text, "End of list")) << text;
    EXPECT_FALSE(contains(text, "(no note)")) << text;
}

TEST_F(view_rendering, one_inserted_row_prints_one_page_with_one_empty_row) {
    const auto view = items_.empty_view();
    // insertrow(0) on the empty view answers 1, the new row's number. All the row's columns are
    // empty, so its note prints as "(no note)" at the first row position.
    ASSERT_EQ(view->insertrow(0), 1);
    const auto pdf = print(*view);
    ASSERT_EQ(page_count(pdf), 1);
    const std::string text = page_text(pdf, 1);
    EXPECT_TRUE(contains(text, "Page 1 of 1")) << text;
    EXPECT_TRUE(contains(text, "(no note)")) << text;
    EXPECT_NEAR(find_word(page_words(pdf, 1), "(no").y_min, row_top_pt(1), 1.5);
}

// A full first page of rows leaves no room for the summary band, so the summary moves to a second
// page with no detail rows. Every numbered item name begins "Item 0", so the absence of that text
// shows no row spilled over.
TEST_F(view_rendering, a_summary_that_no_longer_fits_gets_its_own_page) {
    items_.add_numbered(layout::rows_per_page);
    const auto pdf = print(*items_.view());
    ASSERT_EQ(page_count(pdf), 2);
    EXPECT_FALSE(contains(page_text(pdf, 1), "End of list"));
    const std::string last = page_text(pdf, 2);
    EXPECT_TRUE(contains(last, "End of list")) << last;
    EXPECT_TRUE(contains(last, "Page 2 of 2")) << last;
    EXPECT_FALSE(contains(last, "Item 0")) << last;
}

// Two views go into one PDF, and the page line counts each view's pages separately. The 40-row
// view reads "of 2" and the short view's single page reads "Page 1 of 1".
TEST_F(view_rendering, each_view_counts_its_own_pages) {
    items_.add_numbered(40);
    const auto long_view = items_.view();
    items_.clear();
    items_.add_numbered(2, 500);
    const auto short_view = items_.view();
    const auto pdf = print({long_view.get(), short_view.get()});
    ASSERT_EQ(page_count(pdf), 3);
    EXPECT_TRUE(contains(page_text(pdf, 1), "Page 1 of 2"));
    EXPECT_TRUE(contains(page_text(pdf, 2), "Page 2 of 2"));
    // The third page must show "Item 0500" and nothing from the first view, whose last row is
    // "Item 0040".
    const std::string third = page_text(pdf, 3);
    EXPECT_TRUE(contains(third, "Page 1 of 1")) << third;
    EXPECT_TRUE(contains(third, "Item 0500")) << third;
    EXPECT_FALSE(contains(third, "Item 0040")) << third;
}

// page_size reports width x height in points. Orientation 1 gives landscape, 2 gives portrait, and
// 0 gives the same portrait shape as 2.
TEST_F(view_rendering, print_orientation_decides_the_page_shape) {
    items_.add_numbered(3);
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "792 x 612"}, {2, "612 x 792"}, {0, "612 x 792"}};
    for (const auto& [orientation, size] : cases) {
        SCOPED_TRACE(orientation);
        auto view = items_.view();
        view->set_print_orientation(orientation);
        const auto pdf = print(*view);
        EXPECT_EQ(page_size(pdf, 1), size);
    }
}

// Portrait pages are 792 pt tall, so 60 rows need only two pages and the first page ends at row
// 50.
TEST_F(view_rendering, portrait_pages_hold_more_rows) {
    items_.add_numbered(60);
    auto view = items_.view();
    view->set_print_orientation(2);
    const auto pdf = print(*view);
    // 792 pt is 4752 units: (4752 - 360 - 260 - 80) / 80 = 50 rows a page.
    ASSERT_EQ(page_count(pdf), 2);
    EXPECT_TRUE(contains(page_text(pdf, 1), "Item 0050"));
    EXPECT_FALSE(contains(page_text(pdf, 1), "Item 0051"));
}

TEST_F(view_rendering, margins_keep_off_the_unprintable_edge) {
    items_.add_numbered(1);
    struct case_t {
        int margin;
        int drawn;
    };
    // 0 takes the default; a margin narrower than a quarter inch is widened to it.
    const std::vector<case_t> cases = {{0, 180}, {24, 108}, {108, 108}, {300, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.margin);
        auto def = item_list_definition();
        // Each margin is registered under its own definition name, so no case picks up another
        // case's definition.
        def.name = "print_test_margin_" + std::to_string(c.margin);
        def.print.margin_left = c.margin;
        def.print.margin_top = c.margin;
        def.print.margin_bottom = c.margin;
        // The factory captures the edited copy by value, so later rounds that change def do not
        // alter an already registered definition.
        platform::engine::register_definition(def.name, [def] { return def; });
        datastore view;
        view.set_dataobject(def.name);
        const auto words = page_words(print(view), 1);
        const auto title = find_word(words, "Item");
        // The title word starts 32 units inside the left margin, so the default margin puts it at
        // (180 + 32) / 6, about 35.3 pt.
        EXPECT_NEAR(title.x_min, (c.drawn + 32) / 6.0, 1.0);
        // The bottom margin moves the footer in the same way, with drawn in place of the 180-unit
        // default.
        EXPECT_NEAR(find_word(words, "Printed").y_min,
                    612 - (c.drawn + layout::footer_height - layout::row_y) / 6.0, 1.5);
    }
}

// Every font the PDF names must be embedded and be a Liberation Sans face. The emptiness check
// keeps the loop from passing with no fonts at all.
TEST_F(view_rendering, embeds_liberation_fonts_only) {
    items_.add_numbered(2);
    const auto fonts = pdf_fonts(print(*items_.view()));
    ASSERT_FALSE(fonts.empty());
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(f.embedded);
        EXPECT_TRUE(contains(f.name, "LiberationSans")) << f.name;
    }
}

// A definition whose first object asks for a font face that is not installed makes render throw
// render_error.
TEST_F(view_rendering, a_definition_asking_for_a_missing_font_is_refused) {
    auto broken = item_list_definition();
    broken.name = "print_test_missing_font";
    // Only a copy is changed, and it is registered under its own name, so item_list_definition
    // stays as it is for the other tests.
    broken.objects.front().text_font.face = "Face Nobody Installed";
    platform::engine::register_definition(broken.name, [broken] { return broken; });
    datastore view;
    view.set_dataobject(broken.name);
    pdf_file_target target(items_.folder() / "refused.pdf");
    view_renderer renderer;
    EXPECT_THROW(renderer.render(view, target, {frozen_today}), platform::render::render_error);
}

} // namespace
