/*
 * Turns a code table text into display/value pairs: it cuts the text at each slash, splits each
 * piece at its first tab, and converts the part after the tab by the column kind.
 */
#include "platform/engine/code_table.hpp"

#include "platform/engine/datastore.hpp"

#include <algorithm>
#include <cctype>

namespace platform::engine {

namespace {

bool is_null_marker(std::string_view text) {
    constexpr std::string_view marker = "null!";
    // Only the input character is lowered, which works because the marker is all lowercase;
    // "NULL!" matches, "null" does not.
    return text.size() == marker.size() &&
           std::equal(text.begin(), text.end(), marker.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

value stored_value(std::string_view text, column_kind kind, std::string_view whole) {
    if (is_null_marker(text)) {
        return {};
    }
    switch (kind) {
    case column_kind::number:
        if (auto number = decimal::parse(text)) {
            return *number;
        }
        break;
    case column_kind::datetime:
        if (auto moment = parse_datetime(text)) {
            return *moment;
        }
        break;
    case column_kind::string:
        return std::string(text);
    }
    throw engine_error("code table \"" + std::string(whole) + "\": value \"" + std::string(text) +
                       "\" does not fit the column");
}

} // namespace

std::vector<code_entry> parse_code_table(std::string_view text, column_kind kind) {
    std::vector<code_entry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        // For "A\t1/B\t2/" the pieces are "A\t1" and "B\t2"; start then equals the size and the
        // loop stops, so a final slash adds no entry, but "//" gives an empty piece with no tab,
        // which throws.
        std::size_t end = text.find('/', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view entry = text.substr(start, end - start);
        const std::size_t tab = entry.find('\t');
        if (tab == std::string_view::npos) {
            throw engine_error("code table \"" + std::string(text) + "\": entry \"" +
                               std::string(entry) + "\" has no tab between display and value");
        }
        entries.push_back(
            {std::string(entry.substr(0, tab)), stored_value(entry.substr(tab + 1), kind, text)});
        start = end + 1;
    }
    return entries;
}

} // namespace platform::engine
