/*
 * Implements the builtin functions of the expression language and the table that the parser looks
 * them up in. Each builtin receives the evaluated, non-null arguments as an array with their
 * count, plus the row_scope. It checks kinds through text_argument, number_argument or
 * whole_argument, and throws a plain runtime_error naming the function and the 1-based argument,
 * which the evaluator then tags with the call's position. Text functions count UTF-8 characters
 * through character_count and byte_offset. A builtin tests the count only for its optional
 * arguments.
 */
#include "platform/engine/expression_functions.hpp"

#include "platform/engine/display_format.hpp"
#include "platform/engine/expression.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace platform::engine {
namespace {

// argument is 0-based, so the message shows argument + 1, e.g. "mid: argument 2 must be a number,
// not a text".
[[noreturn]] void wrong_kind(std::string_view function, std::size_t argument,
                             std::string_view wanted, const value& got) {
    throw std::runtime_error(std::string(function) + ": argument " + std::to_string(argument + 1) +
                             " must be a " + std::string(wanted) + ", not a " +
                             std::string(kind_name(got)));
}

const std::string& text_argument(const value* args, std::size_t i, std::string_view function) {
    if (!args[i].is_text()) {
        wrong_kind(function, i, "text", args[i]);
    }
    return args[i].as_text();
}

const decimal& number_argument(const value* args, std::size_t i, std::string_view function) {
    if (!args[i].is_number()) {
        wrong_kind(function, i, "number", args[i]);
    }
    return args[i].as_number();
}

// Positions and lengths are whole numbers; a fraction is cut off and a number too large for
// any text saturates, so that no argument can make the arithmetic below overflow.
std::int64_t whole_argument(const value* args, std::size_t i, std::string_view function) {
    // to_int64 gives nothing for a number it cannot represent, so that case falls back to the
    // limit with the number's sign: 1e20 becomes 2147483647 and -1e20 becomes -2147483647.
    const decimal& n = number_argument(args, i, function);
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    return std::clamp(n.to_int64().value_or(n.sign() * limit), -limit, limit);
}

// Texts are UTF-8 and the language counts characters, not bytes.
bool is_continuation(char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx; every other byte starts a character.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts only the bytes that start a character, e.g. "héllo" is 6 bytes but 5 characters.
std::int64_t character_count(std::string_view s) {
    return std::count_if(s.begin(), s.end(), [](char c) { return !is_continuation(c); });
}

// Byte offset of the character with 0-based index `index`; the size when past the end.
std::size_t byte_offset(std::string_view s, std::int64_t index) {
    // Counts index down at each lead byte; e.g. in "héllo" index 2 (the first 'l') is byte 3,
    // because é takes bytes 1 and 2.
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        if (!is_continuation(s[i])) {
            if (index == 0) {
                return i;
            }
            --index;
        }
    }
    return s.size();
}

// Blanks are spaces: what fixed-width database columns pad with.
std::string_view without_blanks(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    // An empty or all-blank text has no non-blank character and trims to empty.
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

value trim(const value* args, std::size_t, const row_scope&) {
    return std::string(without_blanks(text_argument(args, 0, "Trim")));
}

value pos(const value* args, std::size_t count, const row_scope&) {
    const std::string& s = text_argument(args, 0, "pos");
    const std::string& t = text_argument(args, 1, "pos");
    // A start below 1 is raised to 1 rather than making pos answer 0.
    const std::int64_t start =
        count > 2 ? std::max<std::int64_t>(whole_argument(args, 2, "pos"), 1) : 1;
    // A start past the last character can match nothing, so it answers 0 here without searching.
    if (t.empty() || start > character_count(s)) {
        return 0;
    }
    const std::size_t found = s.find(t, byte_offset(s, start - 1));
    if (found == std::string::npos) {
        return 0;
    }
    // Converts the byte index back to a 1-based character position; e.g. pos("abcabc", "c", 4)
    // searches from byte 3, finds byte 5 and answers 6.
    return value(decimal(character_count(std::string_view(s).substr(0, found)) + 1));
}

value mid(const value* args, std::size_t count, const row_scope&) {
    const std::string& s = text_argument(args, 0, "mid");
    const std::int64_t start = whole_argument(args, 1, "mid");
    // Without a length the rest of the text is taken; the int32 maximum equals the saturation
    // limit of whole_argument.
    const std::int64_t length =
        count > 2 ? whole_argument(args, 2, "mid") : std::numeric_limits<std::int32_t>::max();
    if (start < 1 || length <= 0) {
        return std::string{};
    }
    // A start past the end gives the size, so the result is empty. to is a byte count within the
    // rest: mid("abcdef", 2, 3) gives from 1 and to 3, so "bcd"; a length past the end gives the
    // size of the rest.
    const std::size_t from = byte_offset(s, start - 1);
    const std::size_t to = byte_offset(std::string_view(s).substr(from), length);
    return s.substr(from, to);
}

value len(const value* args, std::size_t, const row_scope&) {
    return value(decimal(character_count(text_argument(args, 0, "len"))));
}

value string_of(const value* args, std::size_t count, const row_scope&) {
    if (count > 1) {
        // With a format the value goes through format_value, where a text or boolean still shows
        // as general text.
        return format_value(args[0], text_argument(args, 1, "string"));
    }
    return general_text(args[0]);
}

value round(const value* args, std::size_t, const row_scope&) {
    const decimal& n = number_argument(args, 0, "round");
    // A decimal holds at most 38 digits: rounding beyond that either changes nothing or
    // gives zero.
    const auto places =
        static_cast<int>(std::clamp<std::int64_t>(whole_argument(args, 1, "round"), -38, 38));
    return n.round(places);
}

value abs(const value* args, std::size_t, const row_scope&) {
    return number_argument(args, 0, "abs").abs();
}

value real(const value* args, std::size_t, const row_scope&) {
    // A number is returned unchanged, so real accepts a value of either kind.
    if (args[0].is_number()) {
        return args[0];
    }
    // Blanks are trimmed first so that padded column texts such as "  12 " read as numbers.
    return decimal::parse(without_blanks(text_argument(args, 0, "real")));
}

value is_number(const value* args, std::size_t, const row_scope&) {
    // A number is numeric as it stands; any kind other than text is then a kind error through
    // text_argument.
    if (args[0].is_number()) {
        return true;
    }
    return is_number_text(text_argument(args, 0, "isNumber"));
}

value page(const value*, std::size_t, const row_scope& scope) {
    return scope.page();
}

value page_count(const value*, std::size_t, const row_scope& scope) {
    return scope.page_count();
}

value today(const value*, std::size_t, const row_scope& scope) {
    return scope.today();
}

// if and isNull carry no builtin because the evaluator handles them itself: as a call, every
// argument would be evaluated and the first null one would make the answer null, which would
// defeat isNull and the lazy branches of if.
constexpr function_info functions[] = {
    {"if", 3, 3, operation::choose, nullptr},
    {"isNull", 1, 1, operation::is_null, nullptr},
    {"Trim", 1, 1, operation::call, trim},
    {"pos", 2, 3, operation::call, pos},
    {"mid", 2, 3, operation::call, mid},
    {"len", 1, 1, operation::call, len},
    {"string", 1, 2, operation::call, string_of},
    {"round", 2, 2, operation::call, round},
    {"abs", 1, 1, operation::call, abs},
    {"real", 1, 1, operation::call, real},
    {"isNumber", 1, 1, operation::call, is_number},
    {"page", 0, 0, operation::call, page},
    {"pageCount", 0, 0, operation::call, page_count},
    {"today", 0, 0, operation::call, today},
};

// Compares byte by byte with std::tolower, so only ASCII letters are folded.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// A linear scan over the fixed table; no two names in it differ only in case, so the first match
// is the only one.
const function_info* find_function(std::string_view name) {
    for (const auto& f : functions) {
        if (same_name(f.name, name)) {
            return &f;
        }
    }
    return nullptr;
}

std::string_view kind_name(const value& v) {
    if (v.is_null()) {
        return "null";
    }
    if (v.is_bool()) {
        return "boolean";
    }
    if (v.is_text()) {
        return "text";
    }
    if (v.is_number()) {
        return "number";
    }
    // Anything that is not null, boolean, text or number is named "datetime".
    return "datetime";
}

bool is_number_text(std::string_view text) {
    const std::string_view trimmed = without_blanks(text);
    // The empty check comes first, so "" and all-blank texts never reach decimal::parse.
    return !trimmed.empty() && decimal::parse(trimmed).has_value();
}

} // namespace platform::engine
