#pragma once

#include "schema/geninstall/datetime_text.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace geninstall {

/// What to generate. Defaults are those of --help.
struct options {
    std::string out;
    bool force = false;
    std::uint64_t seed = 1;
    std::int64_t events = 100000;
    std::int64_t days = 30;
    /// The installation's "now"; nullopt means the workstation's local time at the start.
    std::optional<moment> clock;
    bool freeze_clock = false;
    std::int64_t unresolved = 10;
    /// nullopt means one resolved discrepancy per thousand events.
    std::optional<std::int64_t> resolved;
    std::int64_t stale = 0;
    /// nullopt means as many as the events keep busy (see cabinet_count).
    std::optional<std::int64_t> cabinets;
    std::int64_t report_days = 1;
    std::string dbversion = "4.2";
    bool verbose = false;
};

struct show_help {};

/// A usage error, with the message to print.
struct usage_error {
    std::string message;
};

/// The number of cabinets: as given, or one per 400 events a day (a busy cabinet's day), so
/// that each storage position sees a realistic handful of accesses a day; at least 2.
std::int64_t cabinet_count(const options& opts);

/// Reads the command line (without the program name). Every value is checked: whole numbers
/// in their range, a clock of the exact form, an output file.
std::variant<options, show_help, usage_error> parse_options(const std::vector<std::string>& args);

/// The text of --help.
std::string help_text();

} // namespace geninstall
