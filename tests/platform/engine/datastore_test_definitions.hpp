/*
 * Supplies the shared material for the datastore tests: the script that fills PART, helpers that
 * build text and field layout objects, the PART column list with initial values and a code table,
 * and four registered definitions. register_test_definitions registers the makers under
 * std::call_once, so every test's SetUp can call it. The three part definitions use part_columns
 * under different names. This gives rowsmove both a target whose column kinds agree with
 * test_parts and one whose kinds do not.
 */
#pragma once

#include "platform/engine/code_table.hpp"
#include "platform/engine/definition.hpp"
#include "platform/engine/registry.hpp"

#include <mutex>
#include <string>

namespace engine_test {

using namespace platform::engine;

/// Rows of the PART table the data-store tests retrieve. Row 2 has a null name and flag,
/// row 3 a null date and grade, row 4 a grade no code table entry matches.
inline const char* const part_script = R"(
CREATE TABLE PART (PARTKEY INTEGER, PARTNAME TEXT, AMOUNT NUMERIC, MADE TEXT, FLAG TEXT,
                   GRADE INTEGER);
INSERT INTO PART VALUES (1, 'bolt  ', 2.5, '2012-06-19 08:00:00', 'Y', 1);
INSERT INTO PART VALUES (2, NULL, 0.1, '2012-06-19 09:30:00', NULL, 2);
INSERT INTO PART VALUES (3, 'nut', 7, NULL, NULL, NULL);
INSERT INTO PART VALUES (4, 'washer', -3, '2012-06-20 00:00:00', 'Y', 38);
)";

// A text object carries fixed text and no field; the default visible text '1' shows it on every
// row.
inline layout_object text_object(const char* name, const char* text, const char* visible = "1") {
    layout_object o;
    o.name = name;
    o.kind = object_kind::text;
    o.text = text;
    o.visible = visible;
    return o;
}

// The object shows the field of its own name, so each name must match a column or computed field
// of the definition; all such objects go in the detail band.
inline layout_object field_object(const char* name, object_kind kind, const char* format,
                                  const char* visible = "1") {
    layout_object o;
    o.name = name;
    o.kind = kind;
    o.in_band = band::detail;
    o.field = name;
    o.format = format;
    o.visible = visible;
    return o;
}

/// The PART columns under the given names, kinds as in the table.
inline std::vector<column> part_columns(const char* key, const char* name) {
    // The fourth entry is the value insertrow gives a new row: 'new' for the name, 0 for grade,
    // none for the rest.
    std::vector<column> columns = {
        {key, "part.partkey", column_kind::number, {}, {}},
        {name, "part.partname", column_kind::string, std::string("new"), {}},
        {"amount", "part.amount", column_kind::number, {}, {}},
        {"made", "part.made", column_kind::datetime, {}, {}},
        {"flag", "part.flag", column_kind::string, {}, {}},
        {"grade", "part.grade", column_kind::number, 0, {}},
    };
    // Index 5 is grade. It shows Low for 1, High for 2 and None for null, and any other value,
    // such as row 4's 38, shows as itself.
    columns[5].code_table = parse_code_table("Low\t1/High\t2/None\tnull!/", column_kind::number);
    return columns;
}

/// "test_parts": parts from :first_key to :last_key (the query names them in the other
/// order), with computed fields that use each other. "test_parts_copy": the same columns
/// under other names. "test_parts_other": a string where test_parts has its key.
inline void register_test_definitions() {
    static std::once_flag once;
    std::call_once(once, [] {
        register_definition("test_parts", [] {
            definition d;
            d.name = "test_parts";
            // Arguments bind by name, and :last_key comes first in the text while first_key is
            // declared first, so retrieve({1, 4}) asks for keys 1 through 4.
            d.sql = "SELECT PARTKEY, PARTNAME, AMOUNT, MADE, FLAG, GRADE FROM PART "
                    "WHERE PARTKEY <= :last_key AND PARTKEY >= :first_key ORDER BY PARTKEY";
            d.arguments = {{"first_key", platform::db::kind::number},
                           {"last_key", platform::db::kind::number}};
            d.columns = part_columns("part_key", "part_name");
            // big refers to double_amount, declared after it, so a computed field may use one
            // declared later. page_of reads page() and pageCount() from the print context.
            d.computed = {
                {"big", "double_amount > 10"},
                {"label", "if( isNull( part_name ), '', Trim( part_name ) ) + ' (' + "
                          "string( amount ) + ')'"},
                {"double_amount", "amount * 2"},
                {"page_of", "'Page ' + page() + ' of ' + pageCount()"},
            };
            d.objects = {
                text_object("st_title", "Parts"),
                text_object("st_note", "Note", "0"),
                field_object("made", object_kind::column, "mm/dd/yyyy hh:mm",
                             "1\tif( isNull( flag ), 0, 1 )"),
                field_object("grade", object_kind::column, ""),
                field_object("amount", object_kind::column, "[general]", "1\tamount"),
                field_object("label", object_kind::computed, ""),
                field_object("big", object_kind::computed, "", "0\tbig"),
                field_object("page_of", object_kind::computed, ""),
            };
            // page_line carries its own expression and names no field, unlike page_of, which shows
            // a computed field.
            layout_object page_line;
            page_line.name = "page_line";
            page_line.kind = object_kind::computed;
            page_line.expression = "'Page ' + page() + ' of ' + pageCount()";
            d.objects.push_back(page_line);
            return d;
        });
        register_definition("test_parts_copy", [] {
            definition d;
            d.name = "test_parts_copy";
            d.sql = "SELECT PARTKEY, PARTNAME, AMOUNT, MADE, FLAG, GRADE FROM PART";
            d.columns = part_columns("copy_key", "copy_name");
            d.computed = {{"copy_label", "copy_name + '/' + copy_key"}};
            // print_orientation reports this 2 after each binding of the definition.
            d.print.orientation = 2;
            return d;
        });
        register_definition("test_parts_other", [] {
            definition d;
            d.name = "test_parts_other";
            // PARTNAME is selected twice, and the first column is made a string below, so its kind
            // differs from test_parts' numeric key.
            d.sql = "SELECT PARTNAME, PARTNAME, AMOUNT, MADE, FLAG, GRADE FROM PART";
            d.columns = part_columns("other_key", "other_name");
            d.columns[0].kind = column_kind::string;
            return d;
        });
        register_definition("test_broken_query", [] {
            definition d;
            d.name = "test_broken_query";
            d.sql = "SELECT NOSUCHCOLUMN FROM NOSUCHTABLE";
            // The query names a table that does not exist, so the definition loads but its
            // retrieve fails.
            d.columns = {{"x", "nosuchtable.nosuchcolumn", column_kind::number, {}, {}}};
            return d;
        });
    });
}

} // namespace engine_test
