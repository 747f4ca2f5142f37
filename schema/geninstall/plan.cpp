/*
 * Chooses which event slots become discrepancies and, for each resolved one, which later slot
 * resolves it. make_plan first checks that the requested counts fit the slots. It then draws the
 * unresolved recent slots from the last 24 hours, the stale ones from before that, and the
 * resolved pairs from anywhere. One shared used set keeps all of these slots distinct. The result
 * depends only on the options, the clock and the state of rng.
 */
#include "schema/geninstall/plan.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace geninstall {

namespace {

using std::chrono::seconds;

constexpr std::int64_t day_seconds = 86400;
// A discrepancy is resolved within this time, as far as the events reach.
constexpr std::int64_t resolution_window_seconds = 12 * 3600;

// Rejection sampling: it redraws until it finds a slot not yet in used, and it never returns if
// every slot in the range is taken.
std::int64_t pick_free_slot(random& rng, std::int64_t low, std::int64_t high,
                            std::unordered_set<std::int64_t>& used) {
    // The caller keeps the taken share of [low, high] at most one half, so this ends fast.
    for (;;) {
        const std::int64_t slot = rng.between(low, high);
        if (used.insert(slot).second) {
            return slot;
        }
    }
}

} // namespace

event_plan make_plan(const options& opts, moment clock, random& rng) {
    event_plan plan;
    plan.events = opts.events;
    plan.span_seconds = opts.days * day_seconds;
    plan.start = clock - seconds(plan.span_seconds);
    const std::int64_t n = opts.events;
    const std::int64_t span = plan.span_seconds;
    const std::int64_t resolved = opts.resolved.value_or(n / 1000);

    // Slot i lies at or after start + 1 + i * span / n, strictly before the next slot's share.
    const std::int64_t first_recent = ((span - day_seconds) * n + span - 1) / span;
    const std::int64_t recent_slots = n - first_recent;
    const std::int64_t stale_slots = std::max<std::int64_t>(first_recent - 1, 0);
    // Each check asks for twice the requested count, so at most half of a range is taken and
    // pick_free_slot ends quickly.
    if (opts.unresolved * 2 > recent_slots) {
        throw argument_error("--unresolved " + std::to_string(opts.unresolved) +
                             " needs at least " + std::to_string(opts.unresolved * 2) +
                             " events in the last 24 hours, but there are " +
                             std::to_string(recent_slots) + "; raise --events or lower --days");
    }
    if (opts.stale * 2 > stale_slots) {
        throw argument_error("--stale " + std::to_string(opts.stale) + " needs at least " +
                             std::to_string(opts.stale * 2) +
                             " events older than 24 hours, but there are " +
                             std::to_string(stale_slots) + "; raise --events or --days");
    }
    // A resolved discrepancy counts twice because its resolution needs a slot of its own.
    if ((opts.unresolved + opts.stale + resolved * 2) * 2 > n) {
        throw argument_error("the discrepancies need more than half of the " + std::to_string(n) +
                             " events; raise --events or ask for fewer discrepancies");
    }

    std::unordered_set<std::int64_t> used;
    for (std::int64_t i = 0; i < opts.unresolved; ++i) {
        plan.discrepancies.push_back({pick_free_slot(rng, first_recent, n - 1, used),
                                      discrepancy_plan::kind::unresolved_recent});
    }
    for (std::int64_t i = 0; i < opts.stale; ++i) {
        plan.discrepancies.push_back({pick_free_slot(rng, 0, first_recent - 2, used),
                                      discrepancy_plan::kind::unresolved_stale});
    }
    // This is the number of slots in 12 hours, rounded up and at least 1. With 100000 events over
    // 30 days it is 1667.
    const std::int64_t reach =
        std::max<std::int64_t>(1, (resolution_window_seconds * n + span - 1) / span);
    int misses = 0;
    for (std::int64_t i = 0; i < resolved;) {
        if (misses > 10000) {
            throw argument_error("no room left after the discrepancies for their resolutions; "
                                 "raise --events or ask for fewer discrepancies");
        }
        // n - 1 is excluded, so a later slot always exists for the resolution.
        const std::int64_t slot = pick_free_slot(rng, 0, n - 2, used);
        const std::int64_t last = std::min(n - 1, slot + reach);
        std::int64_t resolution = -1;
        // Up to 16 random tries within reach. After that, the scan below takes the first free
        // later slot, which may lie beyond the 12 hours.
        for (int attempt = 0; attempt < 16 && resolution < 0; ++attempt) {
            const std::int64_t candidate = rng.between(slot + 1, last);
            if (used.insert(candidate).second) {
                resolution = candidate;
            }
        }
        for (std::int64_t candidate = slot + 1; resolution < 0 && candidate < n; ++candidate) {
            if (used.insert(candidate).second) {
                resolution = candidate;
            }
        }
        if (resolution < 0) {
            // Nothing free after this slot: it stays an ordinary event.
            used.erase(slot);
            ++misses;
            continue;
        }
        plan.discrepancies.push_back({slot, discrepancy_plan::kind::resolved, resolution});
        ++i;
    }
    return plan;
}

} // namespace geninstall
