/*
 * Rewrites named bind variables into positional markers in one left-to-right scan. At each
 * position the code decides whether it starts a quoted run, a comment, a `::`, a `:name` or a
 * plain character. Quoted runs and comments are copied whole. Only a `:name` outside them becomes
 * `?` and has its name recorded in order. The skip helpers return the index just past their run,
 * or the end of the text when the run is unterminated.
 */
#include "platform/db/bind_text.hpp"

#include <stdexcept>

namespace platform::db {
namespace {

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Index just past a quoted run that starts at `start` with `quote`; a doubled quote inside
// stands for one quote and does not end the run.
std::size_t skip_quoted(std::string_view sql, std::size_t start, char quote) {
    // Scanning starts after the opening quote. In 'it''s' the doubled quote is stepped over in one
    // move, and the run ends just after the last quote.
    std::size_t i = start + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

std::size_t skip_line_comment(std::string_view sql, std::size_t start) {
    const auto end = sql.find('\n', start);
    return end == std::string_view::npos ? sql.size() : end + 1;
}

std::size_t skip_block_comment(std::string_view sql, std::size_t start) {
    const auto end = sql.find("*/", start + 2);
    return end == std::string_view::npos ? sql.size() : end + 2;
}

} // namespace

positional_statement to_positional(std::string_view sql) {
    positional_statement out;
    out.text.reserve(sql.size());
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        std::size_t next = i + 1;
        if (c == '\'' || c == '"') {
            next = skip_quoted(sql, i, c);
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            next = skip_line_comment(sql, i);
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            next = skip_block_comment(sql, i);
        } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            // Both colons are copied together, so in ":a::int" the cast is not read as a bind
            // named int and the result is "?::int".
            next = i + 2;
        } else if (c == ':' && i + 1 < sql.size() && is_name_char(sql[i + 1])) {
            std::size_t end = i + 1;
            while (end < sql.size() && is_name_char(sql[end])) {
                ++end;
            }
            // For "id = :id_1 and s = ':y'" only id_1 is recorded, and the quoted ':y' is copied
            // as written.
            out.names.emplace_back(sql.substr(i + 1, end - i - 1));
            out.text.push_back('?');
            i = end;
            continue;
        } else if (c == '?') {
            throw std::invalid_argument("a '?' marker outside a literal cannot be bound; use "
                                        ":name bind variables");
        }
        // Copies the character or the whole skipped run in one append, then jumps past it.
        out.text.append(sql.substr(i, next - i));
        i = next;
    }
    return out;
}

} // namespace platform::db
