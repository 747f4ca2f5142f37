#pragma once

#include "platform/values/value.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::engine {

/// A malformed expression or a name it uses that the definition does not have. The message
/// names the definition, the field and the 1-based character position.
class expression_error : public std::runtime_error {
public:
    expression_error(std::string definition, std::string field, std::size_t position,
                     const std::string& problem);
    const std::string& definition() const { return definition_; }
    const std::string& field() const { return field_; }
    std::size_t position() const { return position_; }

private:
    std::string definition_;
    std::string field_;
    std::size_t position_;
};

/// What an expression reads while it is evaluated for one row.
class row_scope {
public:
    virtual ~row_scope() = default;
    /// The value of the field the resolver numbered `index` (a column or a computed field).
    virtual value field(std::size_t index) const = 0;
    /// Page number within the printed report view, and the number of its pages; 0 when the
    /// view is not being printed.
    virtual long page() const { return 0; }
    virtual long page_count() const { return 0; }
    /// The moment of printing (or of evaluation).
    virtual datetime today() const = 0;
};

/// Maps a field name, compared without regard to case, to its index; nullopt when unknown.
using name_resolver = std::function<std::optional<std::size_t>(std::string_view)>;

/// Where an expression comes from, for its error messages.
struct expression_origin {
    std::string definition;
    std::string field;
};

/// A parsed expression of the report language. Parsing resolves every field name once, so
/// evaluation per row does no name look-ups. Copies share the parsed tree.
///
/// Operators: `+ - * /`, unary `-`, `= <> < > <= >=`, `and or not`. Functions: if, isNull,
/// Trim, pos, mid, len, string, round, abs, real, isNumber, page, pageCount, today. Names
/// and keywords are matched without regard to case; strings take single or double quotes.
/// Null operands make operators and functions yield null (except isNull, and `and`/`or`
/// where one side already decides); a null condition of `if` takes the false branch.
class expression {
public:
    /// Throws expression_error.
    static expression parse(std::string_view text, const name_resolver& names,
                            const expression_origin& origin);

    /// Throws std::runtime_error for an operation on values of the wrong kind.
    value evaluate(const row_scope& scope) const;

    /// True only for a non-null true value (a null condition counts as false).
    bool test(const row_scope& scope) const;

    const std::string& text() const { return text_; }

    struct node;

private:
    std::string text_;
    std::shared_ptr<const node> root_;
};

/// The numeric-text test of the language (`isNumber`): optional sign, digits with at most
/// one '.', optional exponent; blanks around it allowed; an empty text is not a number.
bool is_number_text(std::string_view text);

} // namespace platform::engine
