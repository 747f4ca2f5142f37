/*
 * Converts local wall-clock moments to and from the fixed "YYYY-MM-DD HH:MM:SS" form. parse_moment
 * checks the layout, the digits and the calendar; local_now reads the system clock; and
 * moment_writer formats into its own buffer, rewriting the date only when the day changes.
 */
#include "schema/geninstall/datetime_text.hpp"

#include <ctime>

namespace geninstall {

using namespace std::chrono;

namespace {

// Reads width decimal digits starting at pos. The caller must first make sure the text is long
// enough, which parse_moment does by requiring exactly 19 characters.
bool digits(std::string_view text, std::size_t pos, std::size_t width, int& out) {
    out = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

void put2(char* at, long value) {
    // Expects a value from 0 to 99.
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
}

} // namespace

std::optional<moment> parse_moment(std::string_view text) {
    int y, mo, d, h, mi, s;
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':' || !digits(text, 0, 4, y) || !digits(text, 5, 2, mo) ||
        !digits(text, 8, 2, d) || !digits(text, 11, 2, h) || !digits(text, 14, 2, mi) ||
        !digits(text, 17, 2, s)) {
        return std::nullopt;
    }
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)},
                             day{static_cast<unsigned>(d)}};
    // ok() rejects a month of 13 or a day 31 in a 30-day month. The digit checks already rule out
    // negatives, and a seconds value of 60 is refused here.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    return local_days{ymd} + hours{h} + minutes{mi} + seconds{s};
}

moment local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    // localtime_r is the POSIX reentrant form; it fills the fields using the time zone the process
    // runs in.
    localtime_r(&now, &fields);
    const year_month_day ymd{year{fields.tm_year + 1900},
                             month{static_cast<unsigned>(fields.tm_mon + 1)},
                             day{static_cast<unsigned>(fields.tm_mday)}};
    return local_days{ymd} + hours{fields.tm_hour} + minutes{fields.tm_min} +
           seconds{fields.tm_sec};
}

std::string_view moment_writer::write(moment at) {
    const auto day_start = floor<days>(at);
    const std::int64_t day_number = day_start.time_since_epoch().count();
    // day_ starts at INT64_MIN, so the first call always writes the date. Moments that arrive out
    // of order are still written correctly; they only cost another date rewrite.
    if (day_number != day_) {
        day_ = day_number;
        const year_month_day ymd{day_start};
        const long y = static_cast<int>(ymd.year());
        put2(text_, y / 100);
        put2(text_ + 2, y % 100);
        text_[4] = '-';
        put2(text_ + 5, static_cast<long>(static_cast<unsigned>(ymd.month())));
        text_[7] = '-';
        put2(text_ + 8, static_cast<long>(static_cast<unsigned>(ymd.day())));
        text_[10] = ' ';
        text_[13] = ':';
        text_[16] = ':';
    }
    // For example, 45296 seconds into the day gives 12, 34 and 56.
    const long second_of_day = static_cast<long>((at - day_start).count());
    put2(text_ + 11, second_of_day / 3600);
    put2(text_ + 14, second_of_day / 60 % 60);
    put2(text_ + 17, second_of_day % 60);
    return {text_, 19};
}

std::string moment_text(moment at) {
    moment_writer writer;
    // Copies the text out of the writer's buffer, which goes away with the writer.
    return std::string(writer.write(at));
}

} // namespace geninstall
