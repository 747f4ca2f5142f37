/*
 * Turns values into the text a layout object shows. format_value chooses a path. An empty or
 * "[general]" format goes to general_text. A datetime is formatted by format_datetime after named
 * formats are expanded into patterns. A number goes through a digit mask when the format holds
 * one. Every other case falls back to general_text. code_table_display separately maps a stored
 * value to the display text of a code table entry.
 */
#include "platform/engine/display_format.hpp"

#include <cctype>

namespace platform::engine {
namespace {

constexpr std::string_view general_datetime = "mm/dd/yyyy hh:mm:ss";

bool equals_ignoring_case(std::string_view a, std::string_view b) {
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

bool is_general(std::string_view format) {
    return format.empty() || equals_ignoring_case(format, "[general]");
}

// Replaces the named system formats by the patterns we chose for them; the rest of the
// format stays a date pattern.
std::string expand_named_formats(std::string_view format) {
    struct named {
        std::string_view name;
        std::string_view pattern;
    };
    static constexpr named names[] = {
        {"[shortdate]", "mm/dd/yyyy"},
        {"[date]", "mm/dd/yyyy"},
        {"[time]", "hh:mm:ss AM/PM"},
    };
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        bool replaced = false;
        if (format[i] == '[') {
            for (const auto& n : names) {
                if (equals_ignoring_case(format.substr(i, n.name.size()), n.name)) {
                    out += n.pattern;
                    i += n.name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            out.push_back(format[i++]);
        }
    }
    return out;
}

bool is_mask_char(char c) {
    return c == '0' || c == '#' || c == '.' || c == ',';
}

// Puts a comma before each digit whose distance from the end is a multiple of three: "1234567"
// becomes "1,234,567". An empty string stays empty.
std::string group_thousands(const std::string& digits) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out.push_back(',');
        }
        out.push_back(digits[i]);
    }
    return out;
}

// A number under a mask such as "#,##0.00"; nullopt when the format holds no digit
// placeholder and so is no number mask at all.
std::optional<std::string> format_number(const decimal& number, std::string_view format) {
    format = format.substr(0, format.find(';'));
    const std::size_t first = format.find_first_of("0#");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t begin = first;
    while (begin > 0 && (format[begin - 1] == '.' || format[begin - 1] == ',')) {
        --begin;
    }
    std::size_t end = first;
    while (end < format.size() && is_mask_char(format[end])) {
        ++end;
    }
    const std::string_view mask = format.substr(begin, end - begin);
    const std::size_t point = mask.find('.');
    const std::string_view int_mask = mask.substr(0, point);
    const std::string_view frac_mask =
        point == std::string_view::npos ? std::string_view{} : mask.substr(point + 1);

    std::size_t min_int = 0;
    for (char c : int_mask) {
        min_int += c == '0' ? 1 : 0;
    }
    std::size_t min_frac = 0, max_frac = 0;
    for (char c : frac_mask) {
        min_frac += c == '0' ? 1 : 0;
        max_frac += c == '0' || c == '#' ? 1 : 0;
    }

    const decimal rounded = number.round(static_cast<int>(max_frac));
    const std::string exact = rounded.abs().to_exact_string();
    const std::size_t dot = exact.find('.');
    std::string int_digits = exact.substr(0, dot);
    std::string frac_digits = dot == std::string::npos ? std::string{} : exact.substr(dot + 1);
    // An integer part of "0" is dropped, so "#.##" shows 0.5 as ".5" while "0.00" shows it as
    // "0.50".
    if (int_digits == "0") {
        int_digits.clear();
    }
    if (int_digits.size() < min_int) {
        int_digits.insert(0, min_int - int_digits.size(), '0');
    }
    if (frac_digits.size() < min_frac) {
        frac_digits.append(min_frac - frac_digits.size(), '0');
    }
    if (int_mask.find(',') != std::string_view::npos) {
        int_digits = group_thousands(int_digits);
    }
    // The sign comes from the rounded value, so a value that rounds to zero prints without '-'.
    std::string out = rounded.sign() < 0 ? "-" : "";
    out += format.substr(0, begin);
    out += int_digits;
    if (!frac_digits.empty()) {
        out += '.';
        out += frac_digits;
    }
    out += format.substr(end);
    return out;
}

} // namespace

// A value that is none of null, text, number or datetime is read as a boolean.
std::string general_text(const value& v) {
    if (v.is_null()) {
        return {};
    }
    if (v.is_text()) {
        return v.as_text();
    }
    if (v.is_number()) {
        return v.as_number().to_string();
    }
    if (v.is_datetime()) {
        return format_datetime(v.as_datetime(), general_datetime);
    }
    return v.as_bool() ? "true" : "false";
}

std::string format_value(const value& v, std::string_view format) {
    if (is_general(format)) {
        return general_text(v);
    }
    if (v.is_datetime()) {
        return format_datetime(v.as_datetime(), expand_named_formats(format));
    }
    if (v.is_number()) {
        if (auto masked = format_number(v.as_number(), format)) {
            return *masked;
        }
    }
    return general_text(v);
}

// Values of the same alternative are compared with ==. A number also matches text that parses to
// an equal decimal, e.g. stored 1 matches an entry "1", and trying same in both orders makes this
// hold whichever side is text. The first matching entry wins; nullopt means no entry matched.
std::optional<std::string> code_table_display(const std::vector<code_entry>& table,
                                              const value& stored) {
    const auto same = [](const value& a, const value& b) {
        if (a.raw().index() == b.raw().index()) {
            return a == b;
        }
        if (a.is_number() && b.is_text()) {
            const auto read = decimal::parse(b.as_text());
            return read && *read == a.as_number();
        }
        return false;
    };
    for (const auto& entry : table) {
        if (same(stored, entry.stored) || same(entry.stored, stored)) {
            return entry.display;
        }
    }
    return std::nullopt;
}

} // namespace platform::engine
