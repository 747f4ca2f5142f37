/*
 * Test helpers for expression evaluation: PrintTo gives gtest readable values, at and number turn
 * literals into datetimes and decimals by unwrapping the parse result with value(), and fake_row
 * serves as a row_scope whose columns and computed fields are looked up by name without regard to
 * case. fake_row parses its computed fields once, in the constructor, against its own resolver. It
 * evaluates them again on every field call, so a computed field sees the columns as they stand
 * when it is read, including after set. Columns and computed fields share one index range: columns
 * come first, and each computed field follows at columns_.size() plus its position.
 */
#pragma once

#include "platform/engine/display_format.hpp"
#include "platform/engine/expression.hpp"

#include <cctype>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Readable failure messages for values in EXPECT_EQ.
inline void PrintTo(const value& v, std::ostream* out) {
    if (v.is_null()) {
        *out << "null";
    } else if (v.is_text()) {
        *out << "text \"" << v.as_text() << "\"";
    } else {
        *out << (v.is_number() ? "number "
                 : v.is_bool() ? "boolean "
                               : "datetime ")
             << engine::general_text(v);
    }
}

} // namespace platform

namespace platform::engine::test_rows {

inline datetime at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return make_datetime(y, mo, d, h, mi, s).value();
}

inline value number(const char* text) {
    return decimal::parse(text).value();
}

/// One row of a made-up definition: named columns and computed fields whose expressions may
/// use columns and each other, the way a data store evaluates them. Names are matched without
/// regard to case.
class fake_row : public row_scope {
public:
    // Every computed name is recorded before any expression is parsed, so a computed field can use
    // one listed after it; parsing inside the first loop would leave later names unresolved.
    fake_row(std::vector<std::pair<std::string, value>> columns,
             std::vector<std::pair<std::string, std::string>> computed = {})
        : columns_(std::move(columns)) {
        for (const auto& field : computed) {
            computed_names_.push_back(field.first);
        }
        for (auto& [name, text] : computed) {
            computed_.push_back(expression::parse(text, resolver(), {"fake_definition", name}));
        }
    }

    name_resolver resolver() const {
        // The lambda captures this, so a resolver stays tied to this row. With columns {a, b} and
        // computed {c}, "C" resolves to 2 and "x" to nullopt.
        return [this](std::string_view name) -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < columns_.size(); ++i) {
                if (same(columns_[i].first, name)) {
                    return i;
                }
            }
            for (std::size_t i = 0; i < computed_names_.size(); ++i) {
                if (same(computed_names_[i], name)) {
                    return columns_.size() + i;
                }
            }
            return std::nullopt;
        };
    }

    void set(std::string_view name, value v) {
        const auto index = resolver()(name);
        // Only a column index passes; the name of a computed field fails the assertion, which
        // returns from set before the write.
        ASSERT_TRUE(index && *index < columns_.size()) << "no column " << name;
        columns_[*index].second = std::move(v);
    }

    value field(std::size_t index) const override {
        if (index < columns_.size()) {
            return columns_[index].second;
        }
        // There is no caching, so each read evaluates the expression anew; at() throws for an
        // index past the last computed field.
        return computed_.at(index - columns_.size()).evaluate(*this);
    }

    long page() const override { return page_; }
    long page_count() const override { return page_count_; }
    datetime today() const override { return today_; }

    expression parse(std::string_view text) const {
        return expression::parse(text, resolver(), {"fake_definition", "test_field"});
    }
    value eval(std::string_view text) const { return parse(text).evaluate(*this); }
    /// The value of a column or computed field by name.
    value get(std::string_view name) const { return field(resolver()(name).value()); }

    // Public so tests can set the page numbers and today that expressions read through row_scope.
    long page_ = 0;
    long page_count_ = 0;
    datetime today_{};

private:
    // Lower-cases each byte before comparing, so "Amount" matches "AMOUNT"; names of different
    // lengths never match.
    static bool same(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(a[i])) !=
                std::tolower(static_cast<unsigned char>(b[i]))) {
                return false;
            }
        }
        return true;
    }

    std::vector<std::pair<std::string, value>> columns_;
    std::vector<std::string> computed_names_;
    std::vector<expression> computed_;
};

} // namespace platform::engine::test_rows
