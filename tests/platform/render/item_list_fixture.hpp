/*
 * Builds a fixed report definition, the item list, and a fixture that stores items in a throwaway
 * SQLite file and hands out report views over them, plus a page target that writes drawn pages to
 * a PDF file. The item_list constructor registers the definition under item_list_name, creates the
 * folder and table, and points a session at the file. add and add_numbered write through a direct
 * SQLite handle, and view then reads through the session. The layout constants are shared with the
 * tests that measure printed pages, so the positions in the definition and the checks on the PDF
 * agree.
 */
#pragma once

// A small tabular report, "item list", over rows of a SQLite file: a header with a title,
// the print date, the page line and captions; one detail line per item; a summary and a
// footer. Used to print report views whose every text is known.

#include "platform/db/session.hpp"
#include "platform/engine/datastore.hpp"
#include "platform/engine/definition.hpp"
#include "platform/engine/registry.hpp"
#include "platform/render/page_target.hpp"
#include "platform/render/units.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace print_test {

namespace layout {
// Geometry of the item list in layout units, shared with the tests that measure the page.
inline constexpr int header_height = 260;
// With header_height and footer_height this fixes rows_per_page. A landscape page is 612 points,
// or 3672 units. Taking away 360 of margins, 260 of header and 80 of footer leaves 2972, and 2972
// / 80 gives 37 whole rows.
inline constexpr int detail_height = 80;
inline constexpr int summary_height = 80;
inline constexpr int footer_height = 80;
inline constexpr int caption_y = 180;
inline constexpr int row_y = 12;
inline constexpr int number_x = 32, number_width = 300;
inline constexpr int name_x = 400, name_width = 1000;
inline constexpr int amount_x = 1500, amount_width = 500;
inline constexpr int note_x = 2100, note_width = 900;
inline constexpr int flag_x = 3100, flag_x2 = 3400, flag_y = 40;
inline constexpr int page_x = 3383, page_width = 992;
// Rows per landscape page: (612 pt * 6 - 2 * 180 margin - header - footer) / detail.
inline constexpr long rows_per_page = 37;
} // namespace layout

inline constexpr const char* item_list_name = "print_test_item_list";

// Returns a fresh definition on each call; the item_list constructor registers this function under
// item_list_name.
inline platform::engine::definition item_list_definition() {
    using namespace platform::engine;
    using namespace layout;
    definition d;
    d.name = item_list_name;
    d.sql = "SELECT N, NAME, AMOUNT, NOTE, FLAG FROM ITEMS ORDER BY N";
    d.columns = {
        {"n", "items.n", column_kind::number, {}, {}},
        {"name", "items.name", column_kind::string, {}, {}},
        {"amount", "items.amount", column_kind::number, {}, {}},
        {"note", "items.note", column_kind::string, {}, {}},
        {"flag", "items.flag", column_kind::string, {}, {}},
    };
    // cf_page joins the current page and the page count into "Page n of m". printed is today's
    // date, shown with the format set below.
    d.computed = {{"cf_page", "'Page ' + page() + ' of ' + pageCount()"}, {"printed", "today()"}};
    d.header_height = header_height;
    d.detail_height = detail_height;
    d.summary_height = summary_height;
    d.footer_height = footer_height;
    d.print.orientation = 1;

    // Helpers for static captions, 52 units tall, and bound fields, 56 units tall; a field's name
    // doubles as the column or computed value it shows.
    const auto text = [](std::string name, band b, int x, int y, int width, std::string shown) {
        layout_object o;
        o.name = std::move(name);
        o.kind = object_kind::text;
        o.in_band = b;
        o.x = x;
        o.y = y;
        o.width = width;
        o.height = 52;
        o.text = std::move(shown);
        return o;
    };
    const auto field = [](std::string name, object_kind kind, band b, int x, int y, int width) {
        layout_object o;
        o.name = name;
        o.kind = kind;
        o.in_band = b;
        o.x = x;
        o.y = y;
        o.width = width;
        o.height = 56;
        o.field = std::move(name);
        return o;
    };

    auto title = text("t_title", band::header, 32, 16, 1500, "Item List");
    title.text_font.points = 12;
    title.text_font.bold = true;
    title.height = 80;
    d.objects.push_back(title);
    // Right-aligned in a box ending at 3383 + 992 = 4375 units, the same right edge as the rule
    // under the captions.
    auto page = field("cf_page", object_kind::computed, band::header, page_x, 16, page_width);
    page.align = alignment::right;
    d.objects.push_back(page);
    auto printed = field("printed", object_kind::computed, band::header, 32, 100, 1000);
    printed.format = "mm/dd/yyyy hh:mm:ss AM/PM";
    d.objects.push_back(printed);
    d.objects.push_back(text("n_t", band::header, number_x, caption_y, number_width, "Number"));
    d.objects.push_back(text("name_t", band::header, name_x, caption_y, name_width, "Name"));
    auto amount_caption =
        text("amount_t", band::header, amount_x, caption_y, amount_width, "Amount");
    amount_caption.align = alignment::right;
    d.objects.push_back(amount_caption);
    d.objects.push_back(text("note_t", band::header, note_x, caption_y, note_width, "Note"));
    layout_object rule;
    rule.name = "l_rule";
    rule.kind = object_kind::line;
    rule.in_band = band::header;
    rule.x = 32;
    rule.y = 250;
    rule.x2 = 4375;
    rule.y2 = 250;
    d.objects.push_back(rule);

    d.objects.push_back(
        field("n", object_kind::column, band::detail, number_x, row_y, number_width));
    auto name = field("name", object_kind::column, band::detail, name_x, row_y, name_width);
    // Only the detail name column sets a face, so "Arial" reaches the renderer through the face
    // mapping while other objects keep the default of font.
    name.text_font.face = "Arial";
    d.objects.push_back(name);
    auto amount = field("amount", object_kind::column, band::detail, amount_x, row_y, amount_width);
    amount.align = alignment::right;
    d.objects.push_back(amount);
    auto note = field("note", object_kind::column, band::detail, note_x, row_y, note_width);
    // The note field and the "(no note)" text share one box and carry opposite visibility
    // expressions. Each row therefore prints exactly one of them: the note when it is not null,
    // the placeholder when it is.
    note.visible = "1\tif( isNull( note ), 0, 1 )";
    d.objects.push_back(note);
    auto no_note = text("t_no_note", band::detail, note_x, row_y, note_width, "(no note)");
    no_note.visible = "0\tif( isNull( note ), 1, 0 )";
    d.objects.push_back(no_note);
    layout_object flag;
    flag.name = "l_flag";
    flag.kind = object_kind::line;
    flag.in_band = band::detail;
    flag.x = flag_x;
    flag.y = flag_y;
    flag.x2 = flag_x2;
    flag.y2 = flag_y;
    flag.line_width = 12;
    flag.visible = "0\tif( flag = 'Y', 1, 0 )";
    d.objects.push_back(flag);

    d.objects.push_back(text("t_end", band::summary, 32, row_y, 1000, "End of list"));
    d.objects.push_back(text("t_footer", band::footer, 32, row_y, 1500, "Printed for testing"));
    return d;
}

/// One item row; null amount or note when empty optionals.
struct item {
    long n = 0;
    std::string name;
    // Bound as text into a NUMERIC column; when empty, the parameter stays unbound and SQLite
    // stores NULL.
    std::optional<std::string> amount; ///< a number as SQL text
    std::optional<std::string> note;
    // Defaults to "N", so the flag line stays hidden unless a row sets "Y".
    std::string flag = "N";
};

/// A temporary folder with a SQLite file of items; views of the item list over them.
class item_list {
public:
    item_list() {
        // Registered before anything else, so views created later can find the definition by name;
        // every fixture instance registers it again.
        platform::engine::register_definition(item_list_name, item_list_definition);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "print-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the name of the created
        // folder.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        folder_ = pattern;
        // This handle writes the rows. The session set up below opens its own connection to the
        // same file, but only when a view is first requested.
        if (sqlite3_open((folder_ / "items.db").c_str(), &db_) != SQLITE_OK) {
            throw std::runtime_error("cannot create the item database");
        }
        exec("CREATE TABLE ITEMS (N INTEGER, NAME TEXT, AMOUNT NUMERIC, NOTE TEXT, FLAG TEXT)");
        session_.DBMS = "SQLite";
        session_.Database = (folder_ / "items.db").string();
    }
    ~item_list() {
        // The session is disconnected and the handle closed before the folder is removed. Errors
        // from the removal are ignored, so the destructor cannot throw.
        session_.disconnect();
        sqlite3_close(db_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    item_list(const item_list&) = delete;
    item_list& operator=(const item_list&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    void add(const item& row) {
        sqlite3_stmt* insert = nullptr;
        // A statement is prepared and finalized per row. Parameters 3 and 4 are bound only when
        // present, and an unbound parameter inserts NULL.
        sqlite3_prepare_v2(db_, "INSERT INTO ITEMS VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
        sqlite3_bind_int64(insert, 1, row.n);
        sqlite3_bind_text(insert, 2, row.name.c_str(), -1, SQLITE_TRANSIENT);
        if (row.amount) {
            sqlite3_bind_text(insert, 3, row.amount->c_str(), -1, SQLITE_TRANSIENT);
        }
        if (row.note) {
            sqlite3_bind_text(insert, 4, row.note->c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_text(insert, 5, row.flag.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(insert);
        sqlite3_finalize(insert);
        if (rc != SQLITE_DONE) {
            throw std::runtime_error("cannot insert an item");
        }
    }

    /// Items 1..count named "Item 0001"..., amount n + 0.5, note "note n".
    void add_numbered(long count, long first = 1) {
        // All inserts share one transaction. For n = 7 the row is "Item 0007" with amount "7.5"
        // and note "note 7"; add_numbered(5, 38) continues numbering with items 38 to 42.
        exec("BEGIN");
        for (long n = first; n < first + count; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "Item %04ld", n);
            add({n, name, std::to_string(n) + ".5", "note " + std::to_string(n), "N"});
        }
        exec("COMMIT");
    }

    /// Removes every item.
    void clear() { exec("DELETE FROM ITEMS"); }

    /// A report view of the item list holding the items now in the file.
    std::unique_ptr<platform::engine::datastore> view() {
        // Connects lazily on the first view and reuses that connection for later views.
        if (!session_.connected() && session_.connect() != 0) {
            throw std::runtime_error("cannot open the item database: " + session_.sqlerrtext());
        }
        auto view = std::make_unique<platform::engine::datastore>();
        view->set_dataobject(item_list_name);
        view->settransobject(session_);
        // Retrieval with no arguments; a negative result counts as failure.
        if (view->retrieve({}) < 0) {
            throw std::runtime_error("retrieving the items failed: " + session_.sqlerrtext());
        }
        // Ends the read, so the file can take more items.
        session_.commit();
        return view;
    }

    /// An item-list view without rows.
    std::unique_ptr<platform::engine::datastore> empty_view() {
        // Has no transaction object and is never retrieved, so it holds no rows and never touches
        // the database.
        auto view = std::make_unique<platform::engine::datastore>();
        view->set_dataobject(item_list_name);
        return view;
    }

private:
    void exec(const std::string& sql) {
        char* message = nullptr;
        // Used for schema and transaction statements. The error text from SQLite is copied before
        // it is freed and carried in the exception.
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message != nullptr ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error("fixture SQL failed: " + text);
        }
    }

    std::filesystem::path folder_;
    sqlite3* db_ = nullptr;
    platform::db::session session_;
};

/// Pages drawn straight into a PDF file.
class pdf_file_target : public platform::render::page_target {
public:
    explicit pdf_file_target(const std::filesystem::path& path)
        : surface_(cairo_pdf_surface_create(path.c_str(), 612, 792)) {}
    ~pdf_file_target() override { close(); }

    cairo_t* begin_page(const platform::render::page_size& size) override {
        // The size is set before a context draws on the page, and that context lives until
        // end_page.
        cairo_pdf_surface_set_size(surface_, size.width, size.height);
        cr_ = cairo_create(surface_);
        return cr_;
    }
    void end_page() override {
        // Emits the page, then drops the context so the next begin_page starts a fresh one.
        cairo_show_page(cr_);
        cairo_destroy(cr_);
        cr_ = nullptr;
    }
    /// Completes the file.
    void close() {
        // Setting surface_ to null makes a second call, such as the destructor's after an explicit
        // close, do nothing. Finishing the surface completes the PDF file.
        if (surface_ != nullptr) {
            cairo_surface_finish(surface_);
            cairo_surface_destroy(surface_);
            surface_ = nullptr;
        }
    }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_ = nullptr;
};

} // namespace print_test
