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
/// Operators, loosest first: `or`; `and`; `not`; `= <> < > <= >=`; `+ -`; `* /`; unary `-`.
/// Functions: if, isNull, Trim, pos, mid, len, string, round, abs, real, isNumber, page,
/// pageCount, today. Names and keywords are matched without regard to case; strings take
/// single or double quotes, with "~" escaping the next character ("~'", "~~", "~t").
/// Numbers are exact decimals.
///
/// Null operands make operators and functions yield null, except isNull, and `and`/`or`,
/// which are three-valued: false and null is false, true or null is true, otherwise a null
/// side gives null. A null condition of `if` takes the false branch; only the taken branch
/// is evaluated. Conditions are booleans or numbers (non-zero is true).
///
/// `+` adds numbers and joins texts; a number joined to a text is written in general format.
/// Comparisons take two numbers, two texts (exact, case-sensitive), two datetimes, or two
/// booleans for `=`/`<>`; other pairs are a runtime error, as is any operator or function
/// given a value of the wrong kind, or a division by zero.
///
/// Texts count characters (UTF-8), positions from 1: `pos(s, t [, start])` is 0 when t is
/// absent or empty; `mid(s, start [, length])` is empty for a start below 1 or past the end.
/// `Trim` removes leading and trailing blanks (spaces). `string(x [, format])` is the general
/// text of x, or x under a display format (see display_format.hpp). `round(x, n)` rounds
/// half away from zero on the decimal digits. `real(s)` reads a text that is_number_text
/// accepts and is null for any other text; `isNumber(s)` is is_number_text (true for a
/// number).
class expression {
public:
    /// Throws expression_error.
    static expression parse(std::string_view text, const name_resolver& names,
                            const expression_origin& origin);

    /// Throws std::runtime_error for an operation on values of the wrong kind.
    value evaluate(const row_scope& scope) const;

    /// True for a true value or a non-zero number; a null counts as false. Throws
    /// std::runtime_error when the value is a text or datetime, or as evaluate does.
    bool test(const row_scope& scope) const;

    const std::string& text() const { return text_; }

    struct node;

private:
    std::string text_;
    std::shared_ptr<const node> root_;
};

/// The numeric-text test of the language (`isNumber`): optional sign, digits with at most
/// one '.', optional exponent; blanks (spaces) around it allowed; an empty text is not a
/// number, nor is one too large for a decimal (more than 38 integer digits).
bool is_number_text(std::string_view text);

} // namespace platform::engine
