/*
 * Checks how definitions are compiled and loaded: how fields are numbered, which errors a broken
 * computed field or visibility expression raises, other definition faults, the registry's caching,
 * and the reading of code tables. Most cases start from a small two-column definition and change
 * one part. Broken definitions go through register_definition and load_definition, so the test can
 * also check that a failed load is not cached. Code-table cases compare each parsed entry's
 * display text and stored value with an expected list.
 */
#include "platform/engine/code_table.hpp"
#include "platform/engine/compiled_definition.hpp"
#include "platform/engine/datastore.hpp"
#include "platform/engine/expression.hpp"
#include "platform/engine/registry.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace platform::engine;
using platform::decimal;
using platform::value;

// Two columns, qty (number) and label (string), which tests extend with computed fields or layout
// objects. The name also keys the registry, so each parameterised case passes its own.
definition small_definition(const std::string& name) {
    definition d;
    d.name = name;
    d.sql = "SELECT 1";
    d.columns = {{"qty", "t.qty", column_kind::number, {}, {}},
                 {"label", "t.label", column_kind::string, {}, {}}};
    return d;
}

TEST(compiled_definition, fields_are_numbered_columns_first_without_regard_to_case) {
    auto d = small_definition("numbered");
    // Columns take indices 0 and 1 in declared order and computed fields follow at 2 and 3.
    // Lookups and the computed expressions both mix case, and a name that only shares a prefix
    // finds nothing.
    d.computed = {{"twice", "qty * 2"}, {"Thrice", "QTY * 3"}};
    const compiled_definition compiled(d);
    EXPECT_EQ(compiled.field_index("QTY"), 0U);
    EXPECT_EQ(compiled.field_index("label"), 1U);
    EXPECT_EQ(compiled.field_index("TWICE"), 2U);
    EXPECT_EQ(compiled.field_index("thrice"), 3U);
    EXPECT_EQ(compiled.field_index("qty2"), std::nullopt);
}

struct broken_case {
    const char* what;
    std::vector<computed_field> computed;
    const char* visible; // of one layout object named "obj"
    const char* field;   // the field the error must name
    // Expected position within the faulty text; 0 asks only that the position be positive, for
    // syntax errors.
    std::size_t position;
};

class broken_definition : public testing::TestWithParam<broken_case> {};

TEST_P(broken_definition, is_rejected_when_loaded_naming_definition_field_and_position) {
    const auto& c = GetParam();
    auto d = small_definition("broken_" + std::string(c.what));
    d.computed = c.computed;
    layout_object o;
    o.name = "obj";
    o.visible = c.visible;
    d.objects = {o};
    // The lambda captures d by copy, so it stays valid after the test body returns.
    register_definition(d.name, [d] { return d; });
    try {
        (void)load_definition(d.name);
        FAIL() << "no error";
    } catch (const expression_error& e) {
        EXPECT_EQ(e.definition(), d.name);
        EXPECT_EQ(e.field(), c.field);
        if (c.position == 0) {
            EXPECT_GT(e.position(), 0U); // where a parser error points is the parser's matter
        } else {
            EXPECT_EQ(e.position(), c.position);
        }
        EXPECT_NE(std::string(e.what()).find(d.name), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
    }
    // A definition that failed stays failing: nothing half-built is cached.
    EXPECT_THROW((void)load_definition(d.name), expression_error);
}

// Positions count from 1 within the field's own expression: in 'qty + loop' the name loop starts
// at 7. For the circle a to b to a, the error lands on b, at the a of '1 + a' (5). The visibility
// case names the layout object, since its text is a default, a tab and an expression.
INSTANTIATE_TEST_SUITE_P(
    cases, broken_definition,
    testing::Values(broken_case{"self", {{"loop", "qty + loop"}}, "1", "loop", 7},
                    broken_case{"circle", {{"a", "qty + b"}, {"b", "1 + a"}}, "1", "b", 5},
                    broken_case{"unknown_name", {{"a", "qty + nothing"}}, "1", "a", 7},
                    broken_case{
                        "unclosed", {{"ok", "qty"}, {"bad", "if( qty > 1, 1"}}, "1", "bad", 0},
                    broken_case{"visibility", {}, "1\tif( qty >, 0, 1 )", "obj", 0}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// These faults lie outside any expression text, so the constructor itself throws engine_error: a
// computed field reusing a column name (QTY matches qty whatever the case), a column object naming
// a field that does not exist, and a visibility text whose default part is 'yes'.
TEST(compiled_definition, other_definition_faults_are_engine_errors) {
    auto duplicate = small_definition("duplicate");
    duplicate.computed = {{"QTY", "1"}};
    EXPECT_THROW(compiled_definition{duplicate}, engine_error);

    auto unknown_field = small_definition("unknown_field");
    layout_object o;
    o.name = "shows_nothing";
    o.kind = object_kind::column;
    o.field = "nothing";
    unknown_field.objects = {o};
    EXPECT_THROW(compiled_definition{unknown_field}, engine_error);

    auto bad_default = small_definition("bad_default");
    layout_object v;
    v.name = "v";
    v.visible = "yes\t1";
    bad_default.objects = {v};
    EXPECT_THROW(compiled_definition{bad_default}, engine_error);
}

TEST(definition_registry, maker_runs_once_and_names_match_without_regard_to_case) {
    // A static local can be used inside the captureless maker, so it counts the maker's calls
    // across both loads.
    static int made = 0;
    register_definition("Registry_Once", [] {
        ++made;
        return small_definition("Registry_Once");
    });
    const auto first = load_definition("registry_once");
    const auto second = load_definition("REGISTRY_ONCE");
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_THROW((void)load_definition("registry_never"), engine_error);
}

TEST(code_table, reads_display_value_pairs) {
    struct table_case {
        const char* text;
        column_kind kind;
        std::vector<code_entry> expected;
    };
    // Entries end with '/', and a tab separates display from stored text; 'null!' in any case
    // stores null. Number tables parse the stored part as a decimal. Display texts may repeat or
    // be empty, as in the third entry of 'Legend\t38/OTC\t37/\tnull!/', and an empty text gives an
    // empty table.
    const table_case cases[] = {
        {"Yes\tY/No\tnull!/", column_kind::string, {{"Yes", "Y"}, {"No", value()}}},
        {"Resolved:\tY/Resolved:\tNull!",
         column_kind::string,
         {{"Resolved:", "Y"}, {"Resolved:", value()}}},
        {"Legend\t38/OTC\t37/\tnull!/",
         column_kind::number,
         {{"Legend", decimal(38)}, {"OTC", decimal(37)}, {"", value()}}},
        {"Half\t0.5/", column_kind::number, {{"Half", *decimal::parse("0.5")}}},
        {"", column_kind::string, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto table = parse_code_table(c.text, c.kind);
        ASSERT_EQ(table.size(), c.expected.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].display, c.expected[i].display);
            EXPECT_EQ(table[i].stored, c.expected[i].stored);
        }
    }
}

TEST(code_table, rejects_entries_it_cannot_read) {
    // The first entry, 'Yes', has no tab before its slash, and 'lots' is no number for a number
    // table.
    EXPECT_THROW(parse_code_table("Yes/No\tN/", column_kind::string), engine_error);
    EXPECT_THROW(parse_code_table("Many\tlots/", column_kind::number), engine_error);
}

} // namespace
