#pragma once

#include "schema/geninstall/datetime_text.hpp"
#include "schema/geninstall/options.hpp"
#include "schema/geninstall/random.hpp"
#include "schema/geninstall/sqlite_db.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace geninstall {

/// A supply position as the event stream needs it; amounts are in quarters of a unit so that
/// fractional counts stay exact.
struct stock_position {
    std::int64_t key;
    std::optional<std::int64_t> physical_position_key;
    std::int64_t supply_key;
    std::size_t location;
    int controller_type;
    bool fractional;
    /// Controlled supplies are counted back on every access.
    bool counted;
    std::int64_t par_quarters;
    std::int64_t stock_quarters;
};

/// A physical position that status-37 accesses may touch without naming a supply position:
/// a lidded pocket, an empty pocket, or the pocket of a supply position.
struct pocket {
    std::int64_t physical_position_key;
    std::size_t location;
};

/// Everything the event stream draws from, by location index where it matters.
struct reference_data {
    std::vector<stock_position> positions;
    std::vector<pocket> pockets;
    std::vector<std::vector<std::int64_t>> nurses_by_location;
    std::vector<std::int64_t> pharmacy_users;
    std::vector<std::vector<std::int64_t>> visits_by_location;
};

/// Writes every table but EVENT and DSCRPLOG: facility, statuses, locations, cabinets, display
/// terminals, controllers, physical and supply positions, classes, supplies, users, patients,
/// visits and the version-stamp tables. Returns what the events need.
reference_data write_reference(sqlite_db& db, const options& opts, moment clock, random& rng);

} // namespace geninstall
