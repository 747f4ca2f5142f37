#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace geninstall {

/// Fixed word lists an installation is drawn from. Nothing here depends on the seed.

struct status_row {
    int key;
    std::string_view description;
};
/// Every status the report queries name, the four resolution statuses, and a few others that
/// the queries must leave out.
std::span<const status_row> statuses();

struct location_row {
    std::string_view number;
    std::string_view description;
};
std::span<const location_row> nursing_units();

/// One presentation of a drug in the formulary.
struct drug_row {
    std::string_view generic_name;
    std::string_view strength;
    /// A number such as "2.5" scales amounts; a word such as "vial" does not; may be absent.
    std::optional<std::string_view> size;
    std::optional<std::string_view> units;
    /// Controlled-substance schedule (1-6, 37 OTC, 38 legend), or none.
    std::optional<int> schedule;
    /// Dispensed in fractions of a unit (liquids, split tablets).
    bool fractional;
};
std::span<const drug_row> formulary();

std::span<const std::string_view> customer_defined_classes();
std::span<const std::string_view> first_names();
std::span<const std::string_view> last_names();
std::span<const std::string_view> resolution_texts();

/// A made-up trade name for formulary entry `index`, built from syllables.
std::string_view trade_name(std::size_t index);

} // namespace geninstall
