#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace geninstall {

/// Local wall-clock moments as seconds; the installation has no time zone of its own.
using moment = std::chrono::local_seconds;

/// Reads exactly "YYYY-MM-DD HH:MM:SS" of an existing day and time; nullopt otherwise.
std::optional<moment> parse_moment(std::string_view text);

/// The workstation's current local time, to the second.
moment local_now();

/// Writes moments as "YYYY-MM-DD HH:MM:SS". Events arrive in time order, so the date part is
/// computed once per day and only the time of day is redone per moment.
class moment_writer {
public:
    /// The text of `at`; valid until the next call on this writer.
    std::string_view write(moment at);

private:
    std::int64_t day_ = INT64_MIN;
    char text_[20] = {};
};

/// The text of one moment.
std::string moment_text(moment at);

} // namespace geninstall
