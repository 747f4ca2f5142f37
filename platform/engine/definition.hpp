#pragma once

#include "platform/db/session.hpp"
#include "platform/values/value.hpp"

#include <string>
#include <vector>

namespace platform::engine {

/// The kind of a result column: what `getitem…` hands out and how values are converted on
/// retrieval.
enum class column_kind { number, string, datetime };

/// One retrieval argument; the query refers to it as `:name`.
struct argument {
    std::string name;
    db::kind type;
};

/// A display/stored pair of a code table. A null `stored` stands for "null!".
struct code_entry {
    std::string display;
    value stored;
};

struct column {
    std::string name;      ///< the name scripts and expressions use
    std::string db_column; ///< "table.column" as the definition stores it; informational
    column_kind kind = column_kind::string;
    value initial;                     ///< value of a row made by insertrow
    std::vector<code_entry> code_table; ///< empty: the stored value is displayed
};

/// A named expression evaluated per row; it may use columns and other computed fields.
struct computed_field {
    std::string name;
    std::string expression; ///< verbatim expression text
};

enum class band { header, detail, summary, footer };
enum class object_kind { text, column, computed, line };
enum class alignment { left, center, right };

struct font {
    std::string face = "MS Sans Serif";
    double points = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

/// A layout object. Positions are layout units: x from the page's left printable edge, y from
/// the top of the object's band. For a line, (x, y) to (x2, y2).
struct layout_object {
    std::string name;
    object_kind kind = object_kind::text;
    band in_band = band::header;
    int x = 0, y = 0, width = 0, height = 0;
    int x2 = 0, y2 = 0;     ///< lines only
    std::string text;       ///< text objects: design-time text
    std::string field;      ///< column and computed objects: the column or computed field shown
    std::string expression; ///< computed objects without a named field: the expression text
    std::string format;     ///< display format ("mm/dd/yyyy hh:mm", "[general]", ...); empty: as stored
    font text_font;
    alignment align = alignment::left;
    /// Visibility in the form "default<TAB>expression", or a plain "1"/"0".
    std::string visible = "1";
    long colour = 0;             ///< text colour, 0xBBGGRR
    long background = 0xFFFFFF;  ///< 0xBBGGRR; transparent when `transparent`
    bool transparent = true;
    int line_width = 1; ///< lines, layout units
};

/// Print settings that belong to the definition.
struct print_settings {
    int orientation = 0; ///< 0 printer default, 1 landscape, 2 portrait
    int margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0; ///< layout units
};

/// A whole report definition: the data it retrieves, what it computes and how it is laid out.
struct definition {
    std::string name;
    std::string sql; ///< one SELECT, `:name` bind variables, portable SQL
    std::vector<argument> arguments;
    std::vector<column> columns; ///< in select order
    std::vector<computed_field> computed;
    std::vector<layout_object> objects;
    int header_height = 0, detail_height = 0, summary_height = 0, footer_height = 0;
    print_settings print;
};

} // namespace platform::engine
