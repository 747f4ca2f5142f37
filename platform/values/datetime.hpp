#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// A local wall-clock moment at second resolution, as the database clock gives it. No time
/// zone is attached: the database clock is the clock.
using datetime = std::chrono::local_seconds;
/// A calendar day; stands for its 00:00:00 wherever a moment is needed.
using date = std::chrono::local_days;

/// Builds a moment from its fields; nullopt for a day that does not exist or a time out of
/// range (hour 0-23, minute and second 0-59).
std::optional<datetime> make_datetime(int year, unsigned month, unsigned day, int hour = 0,
                                      int minute = 0, int second = 0);

/// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DDTHH:MM:SS"; fractions of a second
/// after the seconds are dropped. nullopt when the text is anything else.
std::optional<datetime> parse_datetime(std::string_view text);

date date_of(datetime moment);
/// Seconds since midnight.
std::chrono::seconds time_of_day(datetime moment);
/// Calendar arithmetic: `days` may be negative.
date add_days(date day, long days);

/// Formats with a display pattern: yyyy, yy, mm/m (month, or minutes after an hour field),
/// dd/d, hh/h, ss/s, and AM/PM (12-hour clock when present). Other characters are copied;
/// text in double quotes is copied without its quotes.
std::string format_datetime(datetime moment, std::string_view pattern);

/// "YYYY-MM-DD HH:MM:SS", the form a datetime takes as text in a database.
std::string to_iso_text(datetime moment);

} // namespace platform
