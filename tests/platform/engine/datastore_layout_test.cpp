/*
 * Exercises the layout side of a datastore bound to test_parts: run-time modify of text objects,
 * the text shown for columns and computed fields, page functions fed by a print context, per-row
 * visibility, and print orientation. For each test the fixture builds a SQLite file from
 * part_script, logs a session on to it, binds test_parts and retrieves keys 1 to 4, so row n holds
 * part key n. Objects are found by name in the bound layout, and their text is produced through
 * display_text.
 */
#include "datastore_fixture.hpp"
#include "datastore_test_definitions.hpp"
#include "platform/engine/datastore.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace engine_test;
using platform::engine::datastore;
using platform::engine::engine_error;
using platform::engine::layout_object;
using platform::engine::print_context;

class datastore_layout : public testing::Test {
protected:
    void SetUp() override {
        // The registration runs under call_once, so calling it from every SetUp registers nothing
        // twice.
        register_test_definitions();
        file_.connect(session_);
        parts_.set_dataobject("test_parts");
        parts_.settransobject(session_);
        ASSERT_EQ(parts_.retrieve({1, 4}), 4);
    }

    // A linear search by exact, case-sensitive name. A missing object throws std::runtime_error
    // rather than engine_error, so a mistyped name cannot satisfy an EXPECT_THROW on engine_error.
    const layout_object& object(const std::string& name) const {
        for (const auto& o : parts_.layout().objects) {
            if (o.name == name) {
                return o;
            }
        }
        throw std::runtime_error("no object " + name);
    }

    std::string shown(long row, const std::string& name, print_context context = {}) const {
        return parts_.display_text(row, object(name), context);
    }

    // Members are destroyed in reverse order, so the datastore goes first, then the session, then
    // the file it was connected to.
    sqlite_file file_{part_script};
    platform::db::session session_;
    datastore parts_;
};

TEST_F(datastore_layout, modify_sets_text_objects) {
    struct modify_case {
        const char* command;
        const char* title;
        const char* note;
    };
    // A tilde escapes the next quote or another tilde, inside either kind of quote, while '~n'
    // stays as typed. A doubled quote ends the string, so 'it''s' leaves a stray token and the
    // command fails. Object and property names match whatever the case, blanks may surround '=',
    // and several assignments separated by blanks go in one command.
    const modify_case cases[] = {
        {"st_title.text='O~'Neil Wing'", "O'Neil Wing", "Note"},
        {R"(st_title.text="say ~"hi~"")", R"(say "hi")", "Note"},
        {"st_title.text='a~~b'", "a~b", "Note"},
        {"st_title.text='a~nb'", "a~nb", "Note"},    // other escapes are left alone
        {"st_title.text='it''s'", nullptr, nullptr}, // a doubled quote is no escape here
        {"ST_Title.Text='upper'", "upper", "Note"},
        {"st_title.text = 'spaced'", "spaced", "Note"},
        {"st_title.text=''", "", "Note"},
        {"st_title.text='A'  st_note.text='B'", "A", "B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        parts_.set_dataobject("test_parts"); // back to the design-time texts
        const std::string result = parts_.modify(c.command);
        // A null title marks a case that must fail: modify returns a non-empty message and the
        // title keeps its design-time 'Parts'.
        if (c.title == nullptr) {
            EXPECT_NE(result, "");
            EXPECT_EQ(parts_.object_text("st_title"), "Parts");
            continue;
        }
        EXPECT_EQ(result, "");
        EXPECT_EQ(parts_.object_text("st_title"), c.title);
        EXPECT_EQ(parts_.object_text("st_note"), c.note);
    }
}

TEST_F(datastore_layout, failed_modify_changes_nothing) {
    ASSERT_EQ(parts_.modify("st_title.text='Before'"), "");
    // The commands name a missing object, leave a string open, set a property other than text,
    // target a column, give an unquoted value, lack the dot, or join two assignments without a
    // blank. Where the first half is valid, it must not be applied either.
    const char* const commands[] = {
        "st_title.text='A' st_missing.text='B'",
        "st_note.text='B' st_title.text='unclosed",
        "st_title.colour='255'",
        "amount.text='not a text object'",
        "st_title.text=bare",
        "st_title text='no dot'",
        "st_title.text='A'st_note.text='no blank between'",
        "",
        "   ",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        EXPECT_NE(parts_.modify(command), "");
        // st_note was never modified here, so it must still hold its design-time 'Note'.
        EXPECT_EQ(parts_.object_text("st_title"), "Before");
        EXPECT_EQ(parts_.object_text("st_note"), "Note");
    }
}

TEST_F(datastore_layout, modified_texts_are_displayed_and_forgotten_on_rebinding) {
    ASSERT_EQ(parts_.modify("st_title.text='Run time'"), "");
    EXPECT_EQ(shown(0, "st_title"), "Run time");
    // Rebinding restores the definition's texts, and asking for an object that is not in the
    // layout throws.
    parts_.set_dataobject("test_parts");
    EXPECT_EQ(parts_.object_text("st_title"), "Parts");
    EXPECT_THROW((void)parts_.object_text("st_missing"), engine_error);
}

TEST_F(datastore_layout, display_text_of_columns_and_computed_fields) {
    struct display_case {
        long row;
        const char* object;
        const char* expected;
    };
    // made uses 'mm/dd/yyyy hh:mm', so '2012-06-19 08:00:00' shows as 06/19/2012 08:00. grade maps
    // through 'Low\t1/High\t2/None\tnull!/'. label is Trim(part_name) + ' (' + string(amount) +
    // ')': row 1's 'bolt  ' becomes 'bolt (2.5)', and row 2's null name gives an empty prefix.
    const display_case cases[] = {
        {1, "made", "06/19/2012 08:00"},
        {3, "made", ""},     // null date
        {1, "grade", "Low"}, // code table
        {2, "grade", "High"},
        {3, "grade", "None"}, // a null value matches the null entry
        {4, "grade", "38"},   // no entry matches: the value itself
        {2, "amount", "0.1"},
        {4, "amount", "-3"},
        {1, "label", "bolt (2.5)"},
        {2, "label", " (0.1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " row " + std::to_string(c.row));
        EXPECT_EQ(shown(c.row, c.object), c.expected);
    }
}

TEST_F(datastore_layout, page_functions_come_from_the_print_context) {
    // page_line, an object with its own expression, and page_of, a computed field, both read page
    // 2 of 5 from the context.
    EXPECT_EQ(shown(1, "page_line", {2, 5, {}}), "Page 2 of 5");
    EXPECT_EQ(shown(1, "page_of", {2, 5, {}}), "Page 2 of 5");
    // A header is drawn even when the view holds no rows: its own expressions and its
    // computed fields still work, while columns read as null.
    parts_.reset();
    EXPECT_EQ(shown(0, "page_line", {1, 1, {}}), "Page 1 of 1");
    EXPECT_EQ(shown(0, "page_of", {1, 1, {}}), "Page 1 of 1");
    EXPECT_EQ(shown(0, "label", {1, 1, {}}), ""); // null amount: the whole text is null
}

TEST_F(datastore_layout, visibility_expressions_decide_per_row) {
    struct visible_case {
        long row;
        const char* object;
        bool expected;
    };
    // Each visible text is a default, a tab, then an expression evaluated per row. made shows
    // where flag is not null, and amount shows where it is non-zero. big shows only where the
    // computed big holds: row 3's amount of 7 doubles to 14 > 10, while row 1's 2.5 gives 5.
    const visible_case cases[] = {
        {1, "st_title", true}, // plain "1"
        {1, "st_note", false}, // plain "0"
        {1, "made", true},     // flag 'Y'
        {2, "made", false},    // flag null
        {1, "amount", true},   // non-zero number
        {4, "amount", true},   // negative is non-zero too
        {3, "big", true},      // a true condition over a default of 0
        {1, "big", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " row " + std::to_string(c.row));
        EXPECT_EQ(parts_.visible(c.row, object(c.object), {}), c.expected);
    }
}

TEST_F(datastore_layout, zero_or_null_amount_hides_its_object) {
    session_.commit(); // the session's open transaction would lock the file
    file_.exec("UPDATE PART SET AMOUNT = 0 WHERE PARTKEY = 2;"
               "UPDATE PART SET AMOUNT = NULL WHERE PARTKEY = 3");
    // A second retrieve picks up the updated amounts, so the rows now hold 2.5, 0, null and -3.
    ASSERT_EQ(parts_.retrieve({1, 4}), 4);
    EXPECT_TRUE(parts_.visible(1, object("amount"), {}));
    EXPECT_FALSE(parts_.visible(2, object("amount"), {}));
    // A null result counts as false, as a null condition does.
    EXPECT_FALSE(parts_.visible(3, object("amount"), {}));
}

TEST_F(datastore_layout, print_orientation_starts_from_each_binding) {
    datastore view;
    view.set_dataobject("test_parts_copy");
    // test_parts_copy declares orientation 2. A value set at run time lasts only until the next
    // set_dataobject, which starts again from the definition.
    EXPECT_EQ(view.print_orientation(), 2);
    view.set_print_orientation(1);
    EXPECT_EQ(view.print_orientation(), 1);
    view.set_dataobject("test_parts_copy");
    EXPECT_EQ(view.print_orientation(), 2);
}

} // namespace
