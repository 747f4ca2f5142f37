/*
 * Turns the command line into options, supplies the help text and derives the default cabinet
 * count. parse_options walks the arguments left to right. Flags set booleans, and every other
 * option takes the next argument as its value, with numbers checked by whole_number against that
 * option's range. The first failure ends parsing and is returned as a usage_error. --help returns
 * at once unless an earlier argument has already failed. Checks that span several options, such as
 * discrepancies fitting the events, happen later in make_plan and generate.
 */
#include "schema/geninstall/options.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace geninstall {

namespace {

// With events and discrepancy counts capped here and days capped at 3650, the products in
// make_plan stay well inside int64. For example, span times events is at most about 3.2e17.
constexpr std::int64_t max_events = 1'000'000'000;
constexpr std::int64_t max_days = 3650;
constexpr std::int64_t max_cabinets = 10000;
constexpr std::int64_t events_per_cabinet_day = 400;

// from_chars accepts a leading minus sign but not a plus sign or spaces, so "+5" and " 5" fail.
// The ptr check rejects trailing text such as "12x", and overflow shows up as a non-zero ec.
// Leading zeros pass, so "007" reads as 7. The range check is inclusive at both ends.
std::optional<std::int64_t> whole_number(const std::string& text, std::int64_t low,
                                         std::int64_t high) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// Rounds the events per day to the nearest multiple of 400. For example, 100000 events over 30
// days gives 3333 a day and (3333 + 200) / 400 = 8 cabinets; 1000 events over 30 days gives 33 a
// day, which rounds to 0 and is raised to 2. opts.days must be positive, which parse_options
// ensures.
std::int64_t cabinet_count(const options& opts) {
    if (opts.cabinets) {
        return *opts.cabinets;
    }
    const std::int64_t per_day = opts.events / opts.days;
    return std::clamp<std::int64_t>((per_day + events_per_cabinet_day / 2) / events_per_cabinet_day,
                                    2, max_cabinets);
}

std::string help_text() {
    return R"(usage: cntvar-geninstall --out FILE [options]

Writes a realistic installation (locations, cabinets, controllers, display terminals, storage
positions, supplies, users, patients, visits, statuses and events with discrepancies) into a new
SQLite database file. The same arguments always give the same table contents; give --clock to
make that hold across days.

  --out FILE          the database file to create (required)
  --force             replace FILE when it exists (otherwise an existing file is refused)
  --seed N            seed of the generator (default 1)
  --events N          number of events, 0 to 1000000000 (default 100000)
  --days N            the events spread over the N days before the clock, 1 to 3650 (default 30)
  --clock "YYYY-MM-DD HH:MM:SS"
                      the installation's "now" (default: the current local time)
  --freeze-clock      make the database clock (DUAL.SYSDATE) always return the clock; without
                      it DUAL gives the live local time
  --unresolved N      unresolved discrepancies within the 24 hours before the clock (default 10)
  --resolved N        resolved discrepancies anywhere in the span (default: events / 1000)
  --stale N           unresolved discrepancies older than 24 hours (default 0)
  --cabinets N        number of cabinets, 1 to 10000 (default: one per 400 events a day, at
                      least 2); controllers of types 1, 7, 8, 9, 11 and 255 all appear from 2
                      cabinets on
  --report-days N     FACILITY.REPORTDATECRITERIA, the report look-back in days (default 1)
  --dbversion TEXT    FACILITY.DBVERSION (default 4.2)
  --verbose           tell what was written and how long it took
  --help              show this text

Exit status: 0 written; 1 generation failed (FILE is left as it was); 2 bad arguments.
)";
}

// A repeated option keeps its last value. An option that takes a value consumes the next argument
// even if it begins with "--", so "--out --force" names a file "--force". A stray word such as
// "foo bar" takes "bar" as its value and is then reported as unknown.
std::variant<options, show_help, usage_error> parse_options(const std::vector<std::string>& args) {
    options result;
    bool have_out = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help" || name == "-h") {
            return show_help{};
        }
        if (name == "--force") {
            result.force = true;
            continue;
        }
        if (name == "--freeze-clock") {
            result.freeze_clock = true;
            continue;
        }
        if (name == "--verbose") {
            result.verbose = true;
            continue;
        }
        // A last argument with nothing after it is reported as needing a value if it starts with
        // "--", even when it is not a known option; otherwise it is unexpected.
        if (i + 1 >= args.size()) {
            if (name.rfind("--", 0) == 0) {
                return usage_error{name + " needs a value"};
            }
            return usage_error{"unexpected argument " + name};
        }
        const std::string& value = args[++i];
        // Writes target only when the value parses and is in range; otherwise it returns the
        // message naming the range.
        auto number = [&](std::int64_t low, std::int64_t high,
                          std::int64_t& target) -> std::optional<usage_error> {
            const auto parsed = whole_number(value, low, high);
            if (!parsed) {
                return usage_error{name + " takes a whole number from " + std::to_string(low) +
                                   " to " + std::to_string(high) + ", not \"" + value + "\""};
            }
            target = *parsed;
            return std::nullopt;
        };
        std::optional<usage_error> error;
        if (name == "--out") {
            if (value.empty()) {
                return usage_error{"--out needs a file name"};
            }
            result.out = value;
            have_out = true;
        } else if (name == "--seed") {
            std::int64_t seed = 0;
            // The seed is read as a signed number, so only seeds from 0 up to the int64 maximum
            // can be given.
            error = number(0, std::numeric_limits<std::int64_t>::max(), seed);
            result.seed = static_cast<std::uint64_t>(seed);
        } else if (name == "--events") {
            error = number(0, max_events, result.events);
        } else if (name == "--days") {
            error = number(1, max_days, result.days);
        } else if (name == "--clock") {
            result.clock = parse_moment(value);
            if (!result.clock) {
                return usage_error{"--clock takes \"YYYY-MM-DD HH:MM:SS\", not \"" + value + "\""};
            }
        } else if (name == "--unresolved") {
            error = number(0, max_events, result.unresolved);
        } else if (name == "--resolved") {
            std::int64_t resolved = 0;
            error = number(0, max_events, resolved);
            result.resolved = resolved;
        } else if (name == "--stale") {
            error = number(0, max_events, result.stale);
        } else if (name == "--cabinets") {
            std::int64_t cabinets = 0;
            error = number(1, max_cabinets, cabinets);
            result.cabinets = cabinets;
        } else if (name == "--report-days") {
            // The range is that of a signed 16-bit integer, so negative values pass.
            error = number(-32768, 32767, result.report_days);
        } else if (name == "--dbversion") {
            // Any text is accepted, including an empty one.
            result.dbversion = value;
        } else {
            return usage_error{"unknown option " + name};
        }
        if (error) {
            return *error;
        }
    }
    // --out is checked only after every argument, so --help works without it.
    if (!have_out) {
        return usage_error{"--out FILE is required"};
    }
    return result;
}

} // namespace geninstall
