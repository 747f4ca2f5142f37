/*
 * Tests to_positional, which turns :name binds into ? placeholders and returns the names in order
 * of occurrence, one entry per occurrence. Colons inside single-quoted literals, double-quoted
 * identifiers and comments, as well as :: and :=, are left as they are. A bare ? in the input is
 * refused because no name exists to fill it.
 */
#include "platform/db/bind_text.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::db {
namespace {

struct rewrite_case {
    const char* name;
    const char* sql;
    const char* expected;
    std::vector<std::string> names;
};

TEST(to_positional, rewrites_binds_outside_quotes_and_comments) {
    // Worked case "(:Start_2,:end)": letters, digits and underscores form the name, the comma and
    // the parenthesis end it, and the name's case is kept. A doubled quote stays inside its
    // literal, so :x there is not a bind. An unterminated literal is passed through unchanged.
    const rewrite_case cases[] = {
        {"plain bind", "SELECT A FROM T WHERE K = :k", "SELECT A FROM T WHERE K = ?", {"k"}},
        {"repeated name", "K = :k OR K = :k + 1", "K = ? OR K = ? + 1", {"k", "k"}},
        {"names in order", "A BETWEEN :lo AND :hi", "A BETWEEN ? AND ?", {"lo", "hi"}},
        {"name ends at punctuation", "(:Start_2,:end)", "(?,?)", {"Start_2", "end"}},
        {"digits as a name", "K = :1", "K = ?", {"1"}},
        {"colon in a literal", "N = 'a:x' AND K = :k", "N = 'a:x' AND K = ?", {"k"}},
        {"doubled quote stays inside literal",
         "N = 'it''s :x' AND K = :k",
         "N = 'it''s :x' AND K = ?",
         {"k"}},
        {"colon in a quoted identifier",
         "SELECT N AS \"a:b\" FROM T WHERE K = :k",
         "SELECT N AS \"a:b\" FROM T WHERE K = ?",
         {"k"}},
        {"question mark in a literal", "N = '?' AND K = :k", "N = '?' AND K = ?", {"k"}},
        {"double colon", "A::text = :k", "A::text = ?", {"k"}},
        {"assignment", "x := :k", "x := ?", {"k"}},
        {"line comment",
         "SELECT 1 -- :x\nFROM T WHERE K = :k",
         "SELECT 1 -- :x\nFROM T WHERE K = ?",
         {"k"}},
        {"block comment", "SELECT /* :x */ :k FROM T", "SELECT /* :x */ ? FROM T", {"k"}},
        {"lone colon at the end", "SELECT 1 :", "SELECT 1 :", {}},
        {"unterminated literal left for the database", "N = 'abc :x", "N = 'abc :x", {}},
        {"no binds", "SELECT SYSDATE FROM DUAL", "SELECT SYSDATE FROM DUAL", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = to_positional(c.sql);
        EXPECT_EQ(result.text, c.expected);
        EXPECT_EQ(result.names, c.names);
    }
}

TEST(to_positional, rejects_a_bare_question_mark_no_bind_can_fill) {
    // Each ? in the output must line up with a recorded name, and this one would have none.
    EXPECT_THROW(to_positional("SELECT A FROM T WHERE K = ?"), std::invalid_argument);
}

} // namespace
} // namespace platform::db
