/*
 * Generates an installation's event history and writes it to SQLite: one EVENT row per planned
 * slot, in time order, and then one DSCRPLOG row per planned discrepancy. event_writer walks the
 * slots, giving planned slots their discrepancy or resolution event and filling the rest from a
 * weighted mix of everyday accesses. Along the way it changes the stock held in the reference
 * data, so counts stay consistent from one event to the next. Each discrepancy records in open_
 * what its resolution will need, so a resolution must come after its discrepancy, and the log is
 * written last from those records.
 */
#include "schema/geninstall/events.hpp"

#include "schema/geninstall/catalog.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace geninstall {

namespace {

using std::chrono::seconds;
using quarters = std::optional<std::int64_t>;
using optional_key = std::optional<std::int64_t>;

// Pocket, session and alarm events touch no stock; every other action works on a stock position.
enum class action { remove, give_back, refill, unload, count, waste, pocket, session, alarm };

// status is the catalog key written to the event. pharmacy means a pharmacist acts instead of a
// nurse, and patient lets the event carry a visit.
struct mix_row {
    int status;
    action act;
    int weight;
    bool pharmacy;
    bool patient;
};

// How often each kind of access happens at a cabinet, as relative weights.
constexpr mix_row mix[] = {
    {18, action::remove, 400, false, true},    {47, action::remove, 15, false, true},
    {92, action::remove, 20, false, true},     {102, action::remove, 5, false, true},
    {105, action::remove, 5, false, true},     {122, action::remove, 5, false, true},
    {113, action::remove, 20, false, false},   {22, action::give_back, 50, false, true},
    {94, action::give_back, 10, false, true},  {107, action::give_back, 5, false, true},
    {72, action::give_back, 10, false, false}, {14, action::refill, 80, true, false},
    {12, action::refill, 10, true, false},     {13, action::unload, 5, true, false},
    {73, action::unload, 10, true, false},     {15, action::count, 30, false, false},
    {34, action::count, 40, false, false},     {16, action::count, 10, true, false},
    {33, action::waste, 45, false, true},      {93, action::waste, 10, false, true},
    {95, action::waste, 15, false, true},      {96, action::waste, 5, false, true},
    {37, action::pocket, 60, false, false},    {1, action::session, 25, false, false},
    {2, action::session, 25, false, false},    {60, action::alarm, 3, false, false},
};

// One EVENT row before it is inserted. Amounts are in quarters of a unit, so 4 is one whole unit;
// optionals left unset are the columns an event kind does not fill.
struct event_row {
    std::int64_t key = 0;
    moment at;
    int status = 0;
    optional_key user;
    optional_key supply;
    optional_key position;
    optional_key physical_position;
    optional_key visit;
    quarters quantity;
    quarters user_count;
    quarters system_count;
    quarters user_dispensed;
    quarters system_dispensed;
    bool discrepancy = false;
};

// What a resolving event needs to know about its discrepancy.
struct open_discrepancy {
    std::int64_t event_key = 0;
    // Index into ref_.positions of the discrepant pocket, which the resolution reads back.
    std::size_t position = 0;
    optional_key visit;
    // User count minus system count, in quarters. It is never zero, and its sign decides between a
    // credit and a charge.
    std::int64_t difference = 0;
    std::int64_t resolution_event_key = 0;
    std::int64_t resolver = 0;
    bool resolved = false;
};

class event_writer {
public:
    event_writer(sqlite_db& db, const event_plan& plan, reference_data& reference, moment clock,
                 random& rng)
        : plan_(plan), ref_(reference), clock_(clock), rng_(rng),
          insert_(db, "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTPOSTDATE, EVENTSTATUS, "
                      "USERKEY, SUPPLYKEY, SUPPLYPOSITIONKEY, PHYSICALPOSITIONKEY, VISITKEY, "
                      "SECURITYKEY, QUANTITY, USERCOUNTREMAINING, SYSTEMCOUNTREMAINING, "
                      "USERDISPENSECOUNT, SYSTEMDISPENSECOUNT, DISCREPANCYFLAG) VALUES "
                      "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)"),
          log_(db, "INSERT INTO DSCRPLOG (DSCRPLOGKEY, DISCREPANCYEVENTKEY, RESOLUTIONEVENTKEY, "
                   "RESOLUTIONFLAG, RESOLUTIONTEXT, USERKEY) VALUES (?1, ?2, ?3, ?4, ?5, ?6)") {
        // std::map keeps the groups in ascending controller-type order, and discrepancies rotate
        // through the types in that order.
        std::map<int, std::vector<std::size_t>> by_type;
        for (std::size_t i = 0; i < ref_.positions.size(); ++i) {
            by_type[ref_.positions[i].controller_type].push_back(i);
        }
        for (auto& [type, group] : by_type) {
            positions_by_type_.push_back(std::move(group));
        }
        // Each mix row appears weight times, so a uniform pick over mix_lookup_ follows the
        // weights. The weights sum to 918, so plain removal (400) comes up about 44% of the time.
        // A row index fits in an unsigned char because mix has 26 rows.
        for (std::size_t i = 0; i < std::size(mix); ++i) {
            for (int w = 0; w < mix[i].weight; ++w) {
                mix_lookup_.push_back(static_cast<unsigned char>(i));
            }
        }
    }

    event_counts write() {
        struct role {
            std::int64_t slot;
            std::size_t discrepancy;
            bool resolves;
        };
        // Roles are the planned slots: every discrepancy has one, and resolved ones have a second
        // for their resolution. Sorted by slot, roles are consumed in step with the slot loop, at
        // most one per slot. So the slots must be distinct and below plan_.events, and each
        // resolution's slot must come after its discrepancy's.
        std::vector<role> roles;
        for (std::size_t d = 0; d < plan_.discrepancies.size(); ++d) {
            roles.push_back({plan_.discrepancies[d].slot, d, false});
            if (plan_.discrepancies[d].what == discrepancy_plan::kind::resolved) {
                roles.push_back({plan_.discrepancies[d].resolution_slot, d, true});
            }
        }
        std::sort(roles.begin(), roles.end(),
                  [](const role& a, const role& b) { return a.slot < b.slot; });
        // One record per planned discrepancy, indexed the same way as plan_.discrepancies.
        open_.resize(plan_.discrepancies.size());

        const std::int64_t n = plan_.events;
        const std::int64_t span = plan_.span_seconds;
        std::size_t next_role = 0;
        for (std::int64_t slot = 0; slot < n; ++slot) {
            // Slots spread evenly over the span, each at a random second of its own share, so
            // event keys follow time order.
            const std::int64_t base = slot * span / n;
            // With a span of 3600 and 1000 events, slot 0 has base 0 and share 3, slot 1 has base
            // 3 and share 4, and slot 2 has base 7 and share 3, so the shares stay 3 or 4 seconds
            // wide and never overlap.
            const std::int64_t share = (slot + 1) * span / n - base;
            event_row row;
            // Keys 1 to n follow slot order.
            row.key = slot + 1;
            // The added 1 places every event after plan_.start.
            row.at =
                plan_.start +
                seconds(1 + base +
                        static_cast<std::int64_t>(rng_.below(static_cast<std::uint64_t>(share))));
            if (next_role < roles.size() && roles[next_role].slot == slot) {
                const role& r = roles[next_role++];
                if (r.resolves) {
                    resolution(row, open_[r.discrepancy]);
                } else {
                    discrepancy(row, open_[r.discrepancy]);
                }
            } else {
                ordinary(row);
            }
            insert(row);
        }
        // The log is written after all events, once every resolution has recorded its event key
        // and resolver.
        write_log();
        // Returns the number of events written and the number of planned discrepancies.
        return {n, static_cast<std::int64_t>(open_.size())};
    }

private:
    std::int64_t nurse(std::size_t location) {
        return rng_.pick(std::span<const std::int64_t>(ref_.nurses_by_location[location]));
    }

    std::int64_t pharmacist() {
        return rng_.pick(std::span<const std::int64_t>(ref_.pharmacy_users));
    }

    // Gives no visit when the location has none; otherwise a chance decides between no visit and a
    // random visit at that location.
    optional_key patient_visit(std::size_t location) {
        const auto& visits = ref_.visits_by_location[location];
        if (visits.empty() || rng_.chance(80)) {
            return std::nullopt;
        }
        return rng_.pick(std::span<const std::int64_t>(visits));
    }

    // Returns quarters. Fractional supplies sometimes take 1, 2, 3, 6 or 10 quarters. Otherwise r
    // below 7 gives one unit, r of 7 or 8 gives two and anything else gives three, so r = 8
    // returns 8 quarters.
    std::int64_t dose(const stock_position& sp) {
        if (sp.fractional && rng_.chance(300)) {
            static constexpr std::int64_t fractions[] = {1, 2, 3, 6, 10};
            return rng_.pick(std::span<const std::int64_t>(fractions));
        }
        const auto r = rng_.below(10);
        return (r < 7 ? 1 : r < 9 ? 2 : 3) * 4;
    }

    void on_position(event_row& row, const stock_position& sp) {
        row.position = sp.key;
        row.physical_position = sp.physical_position_key;
        row.supply = sp.supply_key;
    }

    // The cabinet's own count is always reported; the user's count only when counted is set.
    void counts_after(event_row& row, const stock_position& sp, bool counted) {
        row.system_count = sp.stock_quarters;
        if (counted) {
            row.user_count = sp.stock_quarters;
        }
    }

    void refill(event_row& row, stock_position& sp, int status) {
        // Always at least one unit, so a pocket at or above par still gets stock: par 40 with
        // stock 38 adds 4 quarters and ends at 42.
        const std::int64_t q = std::max<std::int64_t>(sp.par_quarters - sp.stock_quarters, 4);
        sp.stock_quarters += q;
        row.status = status;
        row.user = pharmacist();
        row.quantity = q;
        counts_after(row, sp, true);
    }

    void ordinary(event_row& row) {
        const mix_row& m = mix[mix_lookup_[rng_.below(mix_lookup_.size())]];
        row.status = m.status;
        // Pocket, session and alarm events return before a stock position is drawn, so they carry
        // no supply or quantity.
        if (m.act == action::pocket) {
            const pocket& p = rng_.pick(std::span<const pocket>(ref_.pockets));
            row.physical_position = p.physical_position_key;
            row.user = nurse(p.location);
            return;
        }
        if (m.act == action::session) {
            // Session events take a nurse from a randomly chosen location.
            row.user = nurse(rng_.below(ref_.nurses_by_location.size()));
            return;
        }
        if (m.act == action::alarm) {
            return;
        }
        // Every other kind draws a position uniformly and changes its stock in place, so later
        // events see the new count.
        stock_position& sp = ref_.positions[rng_.below(ref_.positions.size())];
        on_position(row, sp);
        row.user = m.pharmacy ? pharmacist() : nurse(sp.location);
        if (m.patient) {
            row.visit = patient_visit(sp.location);
        }
        switch (m.act) {
        case action::remove: {
            const std::int64_t q = dose(sp);
            if (sp.stock_quarters < q) {
                // An empty pocket is refilled before anyone can take from it.
                row.visit.reset();
                // This also overwrites the status and the user, so the row becomes a plain refill
                // by a pharmacist.
                refill(row, sp, 14);
                return;
            }
            sp.stock_quarters -= q;
            row.quantity = -q;
            counts_after(row, sp, sp.counted);
            // Dispense counts, like the user count, are recorded only for counted pockets.
            if (sp.counted) {
                row.user_dispensed = q;
                row.system_dispensed = q;
            }
            return;
        }
        case action::give_back: {
            const std::int64_t q = dose(sp);
            sp.stock_quarters += q;
            row.quantity = q;
            counts_after(row, sp, sp.counted);
            return;
        }
        case action::refill:
            refill(row, sp, m.status);
            return;
        case action::unload: {
            const std::int64_t q =
                m.status == 13 ? sp.stock_quarters : std::min<std::int64_t>(sp.stock_quarters, 4);
            sp.stock_quarters -= q;
            row.quantity = -q;
            counts_after(row, sp, true);
            return;
        }
        case action::count:
            // The user count matches the system count, so ordinary counts never create
            // discrepancies.
            row.quantity = 0;
            counts_after(row, sp, true);
            return;
        case action::waste:
            // Waste is of a dose already removed: the pocket's stock does not change.
            row.quantity = sp.fractional ? -rng_.between(1, 3) : -4;
            // Waste records no counts.
            return;
        default:
            return;
        }
    }

    void discrepancy(event_row& row, open_discrepancy& open) {
        // Discrepancies take turns over the controller types, so that even a small
        // installation has discrepancies whose previous accesses come from every kind of
        // storage position.
        const auto& group = positions_by_type_[next_type_++ % positions_by_type_.size()];
        // With no stock positions there would be no group and the modulo would divide by zero, so
        // the reference data must hold positions.
        open.position = group[rng_.below(group.size())];
        stock_position& sp = ref_.positions[open.position];
        on_position(row, sp);
        row.user = nurse(sp.location);
        row.discrepancy = true;
        const auto r = rng_.below(100);
        const bool removal = r < 65;
        // r below 65 gives a removal (18); 65 to 79 an inventory (15); 80 to 89 a blind count
        // (34); the rest a return (22). Only removals and returns move stock.
        row.status = removal ? 18 : r < 80 ? 15 : r < 90 ? 34 : 22;
        const std::int64_t q = removal || row.status == 22 ? dose(sp) : 0;
        if (removal) {
            row.visit = patient_visit(sp.location);
            // Unlike ordinary removals, a short pocket is not refilled here; its stock is clamped
            // at zero instead.
            sp.stock_quarters = std::max<std::int64_t>(sp.stock_quarters - q, 0);
            row.quantity = -q;
        } else if (row.status == 22) {
            row.visit = patient_visit(sp.location);
            sp.stock_quarters += q;
            row.quantity = q;
        } else {
            row.quantity = 0;
        }
        row.system_count = sp.stock_quarters;
        // The counted amount is off by a unit or two, or by a quarter of a fractional supply.
        std::int64_t off = (sp.fractional && rng_.chance(300)) ? 1 : rng_.between(1, 2) * 4;
        // The count is made low only when the stock covers the difference, so the user count never
        // drops below zero: stock 20 with off 8 gives a user count of 28, or 12 when flipped.
        if (rng_.chance(500) && sp.stock_quarters >= off) {
            off = -off;
        }
        row.user_count = sp.stock_quarters + off;
        if (removal && rng_.chance(300)) {
            // The user also reports taking a different number than the cabinet dispensed.
            row.system_dispensed = q;
            row.user_dispensed = q - off;
        }
        open.event_key = row.key;
        open.visit = row.visit;
        // off is never zero, so every resolution is either a credit or a charge.
        open.difference = off;
    }

    void resolution(event_row& row, open_discrepancy& open) {
        stock_position& sp = ref_.positions[open.position];
        on_position(row, sp);
        row.user = pharmacist();
        row.visit = open.visit;
        // Found more than the cabinet thought: a credit; found less: a charge.
        if (open.visit) {
            // A difference of +8 with a visit gives a patient credit (19) of 8 quarters; a
            // difference of -8 without a visit gives a department charge (38) of 8.
            row.status = open.difference > 0 ? 19 : 29;
        } else {
            row.status = open.difference > 0 ? 39 : 38;
        }
        row.quantity = open.difference > 0 ? open.difference : -open.difference;
        // The charge or credit brings the cabinet's count to what the user counted.
        sp.stock_quarters = std::max<std::int64_t>(sp.stock_quarters + open.difference, 0);
        row.system_count = sp.stock_quarters;
        open.resolved = true;
        open.resolution_event_key = row.key;
        open.resolver = *row.user;
    }

    void insert(const event_row& row) {
        moment posted = row.at;
        const auto r = rng_.below(100);
        if (r < 70) {
            posted += seconds(rng_.below(6));
        } else if (r < 95) {
            posted += seconds(rng_.between(5, 120));
        } else {
            // A cabinet that lost its connection posts its events when it is back.
            posted += seconds(rng_.between(120, 3600));
        }
        // Post dates usually trail event dates by a few seconds and sometimes by up to an hour.
        // Only the post date is capped at the supplied clock, so nothing is posted after the
        // generation time.
        posted = std::min(posted, clock_);
        // Each date column has its own moment_writer. The event-date view must stay valid while
        // the post date is written, and each writer keeps its own day cache.
        insert_.integer(1, row.key)
            .text(2, event_date_.write(row.at))
            .text(3, post_date_.write(posted))
            .integer(4, row.status)
            .integer(5, row.user)
            .integer(6, row.supply)
            .integer(7, row.position)
            .integer(8, row.physical_position)
            .integer(9, row.visit)
            .integer(10, static_cast<std::int64_t>(rng_.chance(300) ? 2 : 1))
            .quarters(11, row.quantity)
            .quarters(12, row.user_count)
            .quarters(13, row.system_count)
            .quarters(14, row.user_dispensed)
            .quarters(15, row.system_dispensed)
            .text(16, row.discrepancy ? "Y" : "N")
            .run();
    }

    void write_log() {
        // Log rows go out in discrepancy-event order, so log keys 1, 2, 3 rise with the events
        // whatever order the plan listed them in.
        std::vector<const open_discrepancy*> by_event;
        for (const auto& open : open_) {
            by_event.push_back(&open);
        }
        std::sort(by_event.begin(), by_event.end(),
                  [](const auto* a, const auto* b) { return a->event_key < b->event_key; });
        const auto texts = resolution_texts();
        std::int64_t log_key = 0;
        for (const auto* open : by_event) {
            // Every planned discrepancy gets exactly one log row.
            log_.integer(1, ++log_key).integer(2, open->event_key);
            if (open->resolved) {
                log_.integer(3, open->resolution_event_key)
                    .text(4, "Y")
                    .text(5, rng_.pick(texts))
                    .integer(6, open->resolver);
            } else {
                // The list of discrepancies joins the log's resolution event as an inner join;
                // until someone resolves it, the log points at the discrepant event itself.
                log_.integer(3, open->event_key).null(4).null(5).null(6);
            }
            log_.run();
        }
    }

    // These are references, not owned copies, so the plan and the reference data must outlive the
    // writer; ref_ is changed as stock moves.
    const event_plan& plan_;
    reference_data& ref_;
    moment clock_;
    random& rng_;
    statement insert_;
    statement log_;
    std::vector<unsigned char> mix_lookup_;
    std::vector<open_discrepancy> open_;
    std::vector<std::vector<std::size_t>> positions_by_type_;
    // Number of discrepancies placed so far, used to rotate through the controller types.
    std::size_t next_type_ = 0;
    moment_writer event_date_;
    moment_writer post_date_;
};

} // namespace

event_counts write_events(sqlite_db& db, const event_plan& plan, reference_data& reference,
                          moment clock, random& rng) {
    // Each call constructs a fresh writer, so the statements and lookup tables are built again
    // every time.
    return event_writer(db, plan, reference, clock, rng).write();
}

} // namespace geninstall
