#pragma once

#include "schema/geninstall/datetime_text.hpp"
#include "schema/geninstall/options.hpp"
#include "schema/geninstall/random.hpp"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace geninstall {

/// Arguments that cannot be honoured together, such as more discrepancies than the events
/// hold, or an output file that exists without --force.
class argument_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Events are numbered 0..n-1 in time order ("slots"); slot i becomes EVENTKEY i + 1.
/// The plan says which slots are discrepancies and which slot resolves each resolved one.
struct discrepancy_plan {
    enum class kind { unresolved_recent, unresolved_stale, resolved };
    std::int64_t slot;
    kind what;
    /// The slot of the resolving event; only for kind::resolved.
    std::int64_t resolution_slot = -1;
};

struct event_plan {
    std::int64_t events = 0;
    moment start;
    std::int64_t span_seconds = 0;
    std::vector<discrepancy_plan> discrepancies;
};

/// Places the discrepancies of `opts` among the events. Throws argument_error when they do not fit
/// (for example more unresolved discrepancies than events in the last 24 hours).
event_plan make_plan(const options& opts, moment clock, random& rng);

} // namespace geninstall
