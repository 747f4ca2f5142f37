/*
 * Reads INI text into a two-level, case-insensitive map of sections and keys, and answers lookups
 * with fallbacks. parse() walks the text line by line, remembering which section the following
 * key=value lines belong to. Lines outside any section, including those after a malformed header,
 * are dropped. number() and number16() read values through parse_whole_number(), which saturates
 * instead of overflowing. locate() picks the path that load() then reads.
 */
#include "platform/settings/profile.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::settings {
namespace {

std::string_view trim(std::string_view s) {
    // Only space, tab, CR and LF count as blanks, which also strips the CR of a CRLF line end.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

bool profile::ci_less::operator()(std::string_view a, std::string_view b) const {
    // Compares byte by byte after tolower, so in the C locale only ASCII letters fold: 'Print' and
    // 'PRINT' are the same key.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

profile profile::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return profile();
    }
    std::ostringstream content;
    content << in.rdbuf();
    return parse(content.str());
}

profile profile::parse(std::string_view content) {
    // The leading mark is dropped so that the first line's bracket or key is seen at the start of
    // that line.
    if (content.substr(0, 3) == "\xEF\xBB\xBF") {
        content.remove_prefix(3);
    }
    profile result;
    decltype(sections_)::mapped_type* current = nullptr;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        std::string_view line = trim(content.substr(0, end));
        // A last line without a newline takes the rest of the text, which ends the loop.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) {
                // A header with no closing bracket leaves no current section, so the keys after it
                // are ignored until the next good header.
                current = nullptr;
                continue;
            }
            // try_emplace keeps an existing section, so a repeated header resumes the first one.
            // New keys land there, and keys already present keep their first value. Text after ']'
            // is ignored.
            current = &result.sections_.try_emplace(std::string(trim(line.substr(1, close - 1))))
                           .first->second;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (current == nullptr || eq == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trim(line.substr(0, eq));
        std::string_view v = trim(line.substr(eq + 1));
        // Example: LogId=" " trims to the quoted blank and unwraps to one blank. A lone quote
        // character is too short to unwrap and stays as it is.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
            v = v.substr(1, v.size() - 2);
        }
        if (!key.empty()) {
            current->try_emplace(std::string(key), std::string(v));
        }
    }
    return result;
}

std::string profile::text(std::string_view section, std::string_view key,
                          std::string_view fallback) const {
    const auto s = sections_.find(section);
    if (s == sections_.end()) {
        return std::string(fallback);
    }
    const auto k = s->second.find(key);
    return k == s->second.end() ? std::string(fallback) : k->second;
}

std::optional<long> parse_whole_number(std::string_view text) {
    text = trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Empty text, or a sign with nothing after it, is not a number.
    if (i == text.size()) {
        return std::nullopt;
    }
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return std::nullopt;
        }
        // After each digit the magnitude is capped at INT_MAX + 1, so long digit strings cannot
        // overflow long long, and -2147483648 is still read exactly. The clamp below then turns
        // 99999999999 into INT_MAX.
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    const long long signed_value = negative ? -magnitude : magnitude;
    return static_cast<long>(
        std::clamp(signed_value, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

long profile::number(std::string_view section, std::string_view key, long fallback) const {
    const auto s = sections_.find(section);
    if (s == sections_.end()) {
        return fallback;
    }
    const auto k = s->second.find(key);
    if (k == s->second.end()) {
        return fallback;
    }
    return parse_whole_number(k->second).value_or(fallback);
}

std::int16_t profile::number16(std::string_view section, std::string_view key,
                               std::int16_t fallback) const {
    // Example: 40000 becomes 32767. The fallback passes through number() and comes back unchanged,
    // since it already fits.
    return static_cast<std::int16_t>(std::clamp(number(section, key, fallback), -32768L, 32767L));
}

std::filesystem::path locate(std::string_view bare_name) {
    const char* configured = std::getenv("KTO_INI");
    // An empty variable counts as unset.
    if (configured != nullptr && *configured != '\0') {
        return configured;
    }
    return std::filesystem::path(bare_name);
}

} // namespace platform::settings
