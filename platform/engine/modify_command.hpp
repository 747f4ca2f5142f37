#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::engine {

/// One `object.attribute='value'` item of a layout modification.
struct modify_item {
    std::string object;
    std::string attribute;
    std::string value; ///< escapes already resolved
};

/// A modification command read whole: its items, or the first problem found.
struct modify_command {
    std::vector<modify_item> items;
    std::string error; ///< empty when the command was read; then names the column (1-based)
};

/// Reads items `name.attribute='value'` or `name.attribute="value"`, separated by blanks, with
/// optional blanks around '='. Inside the quotes a tilde escapes the next character: "~'" is
/// a quote, "~\"" a double quote, "~~" a tilde; before any other character the tilde is kept.
/// Never throws: a malformed command is answered in `error`, with no items.
modify_command parse_modify_command(std::string_view command);

} // namespace platform::engine
