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

/// Decimal text as a database hands it out, blanks around it allowed. Throws conversion_error.
decimal number_from_text(std::string_view text);
/// "YYYY-MM-DD[ HH:MM:SS]" text; a `date` drops the time of day. Throws conversion_error.
datetime datetime_from_text(std::string_view text, kind type);
/// A date keeps only its day; other kinds pass the moment unchanged.
datetime datetime_as(datetime moment, kind type);
/// The text a number column gives when text is asked for: every digit, no trailing zeros.
std::string text_from_number(const decimal& number);

} // namespace platform::db
