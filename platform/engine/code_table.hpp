#pragma once

#include "platform/engine/definition.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace platform::engine {

/// Reads a code table written as repeated "display<TAB>value/" entries. The value "null!"
/// (any case) is the null value; other values are numbers for a number column, datetimes for
/// a datetime column, texts otherwise. The slash after the last entry may be left out; an
/// empty text gives an empty table. Throws engine_error for an entry without a tab or a value
/// that does not fit the column kind.
std::vector<code_entry> parse_code_table(std::string_view text, column_kind kind);

} // namespace platform::engine
