/*
 * Parses, builds and formats local date-times. parse_datetime() checks the fixed ISO layout field
 * by field and leaves range checks to make_datetime(), which rejects impossible dates and times.
 * format_datetime() first scans the whole pattern for an AM/PM marker that asks for 12-hour hours.
 * It then emits each run of a repeated letter as one field, remembering whether an hour has just
 * been written so that m means minutes rather than month.
 */
#include "platform/values/datetime.hpp"

#include <cctype>
#include <cstdio>

namespace platform {
namespace {

using namespace std::chrono;

bool read_number(std::string_view text, std::size_t pos, std::size_t width, int& out) {
    // Fails when the field would run past the end, so callers need no separate length check for
    // that field.
    if (pos + width > text.size()) {
        return false;
    }
    out = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

// %02ld pads to at least two digits but never cuts: 5 gives 05 and 123 stays 123.
std::string two_digits(long v) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02ld", v);
    return buffer;
}

bool starts_with_ci(std::string_view text, std::size_t pos, std::string_view word) {
    if (pos + word.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[pos + i])) !=
            std::tolower(static_cast<unsigned char>(word[i]))) {
            return false;
        }
    }
    return true;
}

std::size_t run_length(std::string_view text, std::size_t pos) {
    std::size_t n = 0;
    // Counts how often the character at pos repeats, ignoring case: in "yyyy-MM" at 0 it gives 4.
    // pos must be inside the text.
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos])));
    while (pos + n < text.size() &&
           std::tolower(static_cast<unsigned char>(text[pos + n])) == c) {
        ++n;
    }
    return n;
}

} // namespace

std::optional<datetime> make_datetime(int year, unsigned month, unsigned day, int hour,
                                      int minute, int second) {
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{month},
                             std::chrono::day{day}};
    // ok() rejects a month outside 1..12 and a day past the month's end, such as 2023-02-29; a
    // second of 60 is rejected as well.
    if (!ymd.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59) {
        return std::nullopt;
    }
    return local_days{ymd} + hours{hour} + minutes{minute} + seconds{second};
}

std::optional<datetime> parse_datetime(std::string_view text) {
    int y, mo, d, h = 0, mi = 0, s = 0;
    // The date must be exactly yyyy-mm-dd at offsets 0 to 9; the size is checked before the
    // separators at 4 and 7 are read.
    if (!read_number(text, 0, 4, y) || text.size() < 10 || text[4] != '-' ||
        !read_number(text, 5, 2, mo) || text[7] != '-' || !read_number(text, 8, 2, d)) {
        return std::nullopt;
    }
    if (text.size() > 10) {
        // A time part starts with a space or T and continues with hh:mm:ss at offsets 11 to 18, as
        // in 2024-03-05T07:08:09.
        if ((text[10] != ' ' && text[10] != 'T') || !read_number(text, 11, 2, h) ||
            text.size() < 19 || text[13] != ':' || !read_number(text, 14, 2, mi) ||
            text[16] != ':' || !read_number(text, 17, 2, s)) {
            return std::nullopt;
        }
        if (text.size() > 19) {
            // Fraction digits after a dot are checked and then dropped, and a dot with no digits
            // is accepted.
            if (text[19] != '.') {
                return std::nullopt;
            }
            int ignored;
            for (std::size_t i = 20; i < text.size(); ++i) {
                if (!read_number(text, i, 1, ignored)) {
                    return std::nullopt;
                }
            }
        }
    }
    return make_datetime(y, static_cast<unsigned>(mo), static_cast<unsigned>(d), h, mi, s);
}

// floor rather than truncation, so a moment before the epoch still falls on its own day.
date date_of(datetime moment) { return floor<days>(moment); }

seconds time_of_day(datetime moment) { return moment - date_of(moment); }

date add_days(date day, long n) { return day + days{n}; }

std::string format_datetime(datetime moment, std::string_view pattern) {
    const year_month_day ymd{date_of(moment)};
    const hh_mm_ss<seconds> clock{time_of_day(moment)};
    bool twelve_hour = false;
    // An am/pm anywhere in the pattern, even inside quotes, switches every hour field to the
    // 12-hour clock.
    for (std::size_t i = 0; i + 4 < pattern.size() + 1; ++i) {
        if (starts_with_ci(pattern, i, "am/pm")) {
            twelve_hour = true;
        }
    }
    std::string out;
    bool after_hour = false;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
        if (starts_with_ci(pattern, i, "am/pm")) {
            out += clock.hours().count() < 12 ? "AM" : "PM";
            i += 5;
            continue;
        }
        // Quoted text is copied without its quotes; a quote that is never closed runs to the end
        // of the pattern.
        if (pattern[i] == '"') {
            const std::size_t end = pattern.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? pattern.size() : end;
            out.append(pattern.substr(i + 1, stop - i - 1));
            i = stop == pattern.size() ? stop : stop + 1;
            continue;
        }
        const std::size_t n = run_length(pattern, i);
        switch (c) {
        case 'y':
            // Four or more y give the full year; fewer give the last two digits, so 2024 gives 24.
            if (n >= 4) {
                out += std::to_string(static_cast<int>(ymd.year()));
            } else {
                out += two_digits(static_cast<int>(ymd.year()) % 100);
            }
            break;
        case 'm': {
            // The first m run after an h run means minutes and resets the flag, so any later m
            // means month again until the next h.
            const long v = after_hour ? clock.minutes().count()
                                      : static_cast<long>(static_cast<unsigned>(ymd.month()));
            out += n >= 2 ? two_digits(v) : std::to_string(v);
            after_hour = false;
            break;
        }
        case 'd': {
            const long v = static_cast<long>(static_cast<unsigned>(ymd.day()));
            out += n >= 2 ? two_digits(v) : std::to_string(v);
            break;
        }
        case 'h': {
            long v = clock.hours().count();
            if (twelve_hour) {
                // Example: hour 0 shows as 12, 13 as 1 and 12 as 12.
                v = v % 12 == 0 ? 12 : v % 12;
            }
            out += n >= 2 ? two_digits(v) : std::to_string(v);
            after_hour = true;
            break;
        }
        case 's': {
            const long v = clock.seconds().count();
            out += n >= 2 ? two_digits(v) : std::to_string(v);
            break;
        }
        default:
            // Any other run, letters included, is copied unchanged, so dd-mm keeps its hyphen.
            out.append(pattern.substr(i, n));
            break;
        }
        i += n;
    }
    return out;
}

// Example: 07:08:09 on 2024-03-05 gives "2024-03-05 07:08:09". The first mm is the month because
// no hour precedes it, and hh stays on the 24-hour clock.
std::string to_iso_text(datetime moment) { return format_datetime(moment, "yyyy-mm-dd hh:mm:ss"); }

} // namespace platform
