#pragma once

#include "platform/db/bind_text.hpp"
#include "platform/db/session.hpp"

#include <stdexcept>
#include <string_view>
#include <vector>

namespace platform::db {

/// A value that cannot take the kind asked for. Backends report it as a db_error with
/// SQLSTATE 22018 and the statement.
class conversion_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One `?` marker's value, already in its kind: a decimal for number, text for text, a
/// datetime for datetime and date (a date at 00:00:00), or null.
struct bound_value {
    kind type;
    value v;
};

/// The values for the markers of `statement`, in marker order. Bind names match without
/// regard to case, as database bind variables do. Throws std::invalid_argument for a marker
/// whose name has no bind, conversion_error for a value that cannot take its bind's kind
/// (numbers accept decimal text and booleans as 1/0; datetimes and dates accept their
/// database text form; text accepts numbers and datetimes).
std::vector<bound_value> resolve_binds(const positional_statement& statement,
                                       const std::vector<bind>& binds);

/// A statement ready for a backend: its positional text and the values of its markers.
struct positional_binds {
    positional_statement statement;
    std::vector<bound_value> values;
};

/// `to_positional` and `resolve_binds` with their failures as db_error: 22018 for a value that
/// cannot take its kind, 07001 for a marker without a value.
positional_binds bind_positionally(const std::string& sql, const std::vector<bind>& binds);

/// Reports a conversion failure as a db_error with SQLSTATE 22018 and the statement.
[[noreturn]] void throw_conversion(const std::exception& e, const std::string& statement);

/// Reads `columns` values into `out` through `read(i)`; a value that cannot take its kind
/// becomes a db_error (22018) naming the statement.
template <class Read>
void read_row(row& out, std::size_t columns, Read&& read, const std::string& statement) {
    out.clear();
    out.reserve(columns);
    try {
        for (std::size_t i = 0; i < columns; ++i) {
            out.push_back(read(i));
        }
    } catch (const conversion_error& e) {
        throw_conversion(e, statement);
    } catch (const decimal_overflow& e) {
        throw_conversion(e, statement);
    }
}

/// Decimal text as a database hands it out, blanks around it allowed. Throws conversion_error.
decimal number_from_text(std::string_view text);
/// "YYYY-MM-DD[ HH:MM:SS]" text; a `date` drops the time of day. Throws conversion_error.
datetime datetime_from_text(std::string_view text, kind type);
/// A date keeps only its day; other kinds pass the moment unchanged.
datetime datetime_as(datetime moment, kind type);
/// The text a number column gives when text is asked for: every digit, no trailing zeros.
std::string text_from_number(const decimal& number);

} // namespace platform::db
