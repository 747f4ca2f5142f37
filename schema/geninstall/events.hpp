/*
 * Declares the event-writing step; event_counts carries back how many events and how many
 * discrepancies it wrote, and generate.cpp prints both in its summary.
 */
#pragma once

#include "schema/geninstall/datetime_text.hpp"
#include "schema/geninstall/plan.hpp"
#include "schema/geninstall/random.hpp"
#include "schema/geninstall/reference.hpp"
#include "schema/geninstall/sqlite_db.hpp"

#include <cstdint>

namespace geninstall {

struct event_counts {
    std::int64_t events = 0;
    std::int64_t discrepancies = 0;
};

/// Writes EVENT and DSCRPLOG following the plan.
event_counts write_events(sqlite_db& db, const event_plan& plan, reference_data& reference,
                          moment clock, random& rng);

} // namespace geninstall
