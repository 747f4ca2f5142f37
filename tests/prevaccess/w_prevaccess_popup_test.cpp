// The backward slice search of the previous-access window over SQLite installations: which
// slices it asks for, in which order rows arrive, where the row limit cuts, and reuse of the
// slice data set.

#include "app/globals.hpp"
#include "prevaccess/w_prevaccess_popup.hpp"
#include "tests/prevaccess/prevaccess_fixture.hpp"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using pa_fixture::at;
using pa_fixture::event;
using platform::add_days;
using platform::date;
using platform::datetime;

constexpr date D{std::chrono::year{2026} / 3 / 10};
const datetime discrepancy_time = datetime{D} + 14h + 30min;

// One retrieval as the window asked for it.
struct slice {
    std::optional<datetime> later;
    std::optional<date> earlier;
    friend bool operator==(const slice&, const slice&) = default;
};

std::ostream& operator<<(std::ostream& out, const slice& s) {
    return out << (s.later ? platform::to_iso_text(*s.later) : "null") << " back to "
               << (s.earlier ? platform::to_iso_text(datetime{*s.earlier}) : "null");
}

// The real slice data set, with every retrieval it is asked for written down.
class recording_ds_prev_access : public ds_prev_access {
public:
    explicit recording_ds_prev_access(std::vector<slice>& log) : log_(log) {}
    long retrieve(std::optional<long> al_logpos, std::optional<long> al_contkey,
                  std::optional<long> al_spkey, std::optional<long> al_physpos,
                  std::optional<datetime> adt_event, std::optional<date> adt_end_date) override {
        log_.push_back({adt_event, adt_end_date});
        return ds_prev_access::retrieve(al_logpos, al_contkey, al_spkey, al_physpos, adt_event,
                                        adt_end_date);
    }

private:
    std::vector<slice>& log_;
};

class recording_popup : public w_prevaccess_popup {
public:
    std::vector<slice> slices;
    int created = 0;

protected:
    std::unique_ptr<ds_prev_access> create_ids_pa_() override {
        ++created;
        return std::make_unique<recording_ds_prev_access>(slices);
    }
};

class prevaccess_search : public ::testing::Test {
protected:
    void SetUp() override {
        gs_dbversion.clear();
        popup_.il_logpos = pa_fixture::type1.logpos;
        popup_.il_controllerkey = pa_fixture::type1.contkey;
        popup_.il_spkey = pa_fixture::type1.spkey;
        popup_.il_physpos = pa_fixture::type1.physpos;
        popup_.idtt_event_date = discrepancy_time;
    }
    // Accesses to the discrepancy's supply position at the given moments, keys from 1.
    void accesses(const std::vector<std::string>& moments) {
        std::vector<event> events;
        for (const std::string& m : moments) {
            events.push_back({.key = static_cast<long>(events.size()) + 1,
                              .date = m,
                              .status = 18,
                              .spkey = "100"});
        }
        db_.exec(pa_fixture::insert_sql(events));
    }

    pa_fixture::connected_installation db_;
    recording_popup popup_;
};

slice day_slice(long later_days_back, long earlier_days_back) {
    return {datetime{add_days(D, -later_days_back)} + 23h + 59min + 59s,
            add_days(D, -earlier_days_back)};
}

TEST_F(prevaccess_search, slices_widen_going_back_and_stop_at_the_earliest_day) {
    const slice first{discrepancy_time, D};
    const struct {
        std::int16_t earliest_day;
        std::vector<slice> expected;
    } cases[] = {
        {0, {first}},
        {1, {first, day_slice(1, 1)}},
        {5, {first, day_slice(1, 1), day_slice(2, 5)}},
        {13, {first, day_slice(1, 1), day_slice(2, 6), day_slice(7, 13)}},
        {30,
         {first, day_slice(1, 1), day_slice(2, 6), day_slice(7, 13), day_slice(14, 27),
          day_slice(28, 30)}},
        {41,
         {first, day_slice(1, 1), day_slice(2, 6), day_slice(7, 13), day_slice(14, 27),
          day_slice(28, 41)}},
        {42,
         {first, day_slice(1, 1), day_slice(2, 6), day_slice(7, 13), day_slice(14, 27),
          day_slice(28, 41), day_slice(42, 42)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.earliest_day);
        popup_.slices.clear();
        popup_.ii_earliest_query_day = c.earliest_day;
        EXPECT_EQ(popup_.ue_retrieve(), 0);
        EXPECT_EQ(popup_.slices, c.expected);
        EXPECT_EQ(popup_.dw_1.rowcount(), 0);
    }
}

// A 16-bit day count would wrap past 32767 before it reached the largest settings; the search
// must still end on the earliest day after the same slices.
TEST_F(prevaccess_search, largest_earliest_day_ends_on_that_day) {
    popup_.ii_earliest_query_day = 32767;
    EXPECT_EQ(popup_.ue_retrieve(), 0);
    // 4 fixed slices, then one per 14 days from day 13 until day 32767 is reached
    const std::size_t expected = 4 + (32767 - 13 + 13) / 14; // rounded up
    ASSERT_EQ(popup_.slices.size(), expected);
    EXPECT_EQ(popup_.slices.back().earlier, add_days(D, -32767));
    const slice& before_last = popup_.slices[popup_.slices.size() - 2];
    EXPECT_EQ(before_last.earlier, add_days(D, -(13 + 14 * static_cast<long>(expected - 5))));
    EXPECT_EQ(popup_.slices.back().later,
              datetime{add_days(*before_last.earlier, -1)} + 23h + 59min + 59s);
}

TEST_F(prevaccess_search, accesses_on_slice_boundaries_fall_between_slices) {
    accesses({
        at(D, 14, 30, 0),                // 1: the discrepancy's own moment
        at(D, 14, 29, 59),               // 2
        at(D, 0, 0, 0),                  // 3: 00:00:00 of D, slice 1's earlier bound
        at(add_days(D, -1), 23, 59, 59), // 4: slice 2's later bound
        at(add_days(D, -1), 0, 0, 1),    // 5
        at(add_days(D, -1), 0, 0, 0),    // 6
        at(add_days(D, -2), 23, 59, 59), // 7
        at(add_days(D, -2), 23, 59, 58), // 8
        at(add_days(D, -6), 0, 0, 0),    // 9: slice 3's earlier bound
        at(add_days(D, -7), 12, 0, 0),   // 10
        at(add_days(D, -13), 0, 0, 1),   // 11
        at(add_days(D, -13), 0, 0, 0),   // 12: the earliest day's 00:00:00
        at(add_days(D, -14), 12, 0, 0),  // 13: before the earliest day
        at(D, 15, 0, 0),                 // 14: after the discrepancy
    });
    popup_.ii_previous_accesses = 100;
    popup_.ii_earliest_query_day = 13;
    EXPECT_EQ(popup_.ue_retrieve(), 5);
    std::vector<long> keys = pa_fixture::event_keys(popup_.dw_1);
    ASSERT_EQ(keys.size(), 5u);
    // 10 and 11 share the fourth slice, in the order the query gives
    std::sort(keys.begin() + 3, keys.end());
    EXPECT_EQ(keys, (std::vector<long>{2, 5, 8, 10, 11}));
}

TEST_F(prevaccess_search, limit_cuts_the_slice_that_completes_it) {
    accesses({at(D, 8, 0, 0), at(D, 9, 0, 0), at(D, 10, 0, 0), at(add_days(D, -1), 8, 0, 0),
              at(add_days(D, -1), 9, 0, 0), at(add_days(D, -1), 10, 0, 0),
              at(add_days(D, -1), 11, 0, 0), at(add_days(D, -3), 11, 0, 0)});
    // The order the query returns the second slice in decides which two rows are kept.
    ds_prev_access probe;
    probe.settransobject(sqlca);
    ASSERT_EQ(probe.retrieve(popup_.il_logpos, popup_.il_controllerkey, popup_.il_spkey,
                             popup_.il_physpos, day_slice(1, 1).later, day_slice(1, 1).earlier),
              4);
    const std::vector<long> second_slice = pa_fixture::event_keys(probe);

    popup_.ii_previous_accesses = 5;
    popup_.ii_earliest_query_day = 13;
    EXPECT_EQ(popup_.ue_retrieve(), 5);
    EXPECT_EQ(popup_.slices.size(), 2u);
    const std::vector<long> keys = pa_fixture::event_keys(popup_.dw_1);
    ASSERT_EQ(keys.size(), 5u);
    std::vector<long> first_three(keys.begin(), keys.begin() + 3);
    std::sort(first_three.begin(), first_three.end());
    EXPECT_EQ(first_three, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(std::vector<long>(keys.begin() + 3, keys.end()),
              std::vector<long>(second_slice.begin(), second_slice.begin() + 2));
}

TEST_F(prevaccess_search, limit_reached_exactly_at_a_slice_end_queries_no_further) {
    accesses({at(D, 8, 0, 0), at(D, 9, 0, 0), at(add_days(D, -1), 8, 0, 0)});
    popup_.ii_previous_accesses = 2;
    popup_.ii_earliest_query_day = 13;
    EXPECT_EQ(popup_.ue_retrieve(), 2);
    EXPECT_EQ(popup_.slices.size(), 1u);
}

TEST_F(prevaccess_search, rows_arrive_newest_slice_first) {
    accesses({at(add_days(D, -20), 8, 0, 0), at(add_days(D, -4), 8, 0, 0),
              at(add_days(D, -1), 8, 0, 0), at(D, 8, 0, 0), at(add_days(D, -10), 8, 0, 0)});
    popup_.ii_previous_accesses = 10;
    popup_.ii_earliest_query_day = 30;
    EXPECT_EQ(popup_.ue_retrieve(), 5);
    EXPECT_EQ(pa_fixture::event_keys(popup_.dw_1), (std::vector<long>{4, 3, 2, 5, 1}));
    EXPECT_EQ(popup_.slices.size(), 6u);
}

TEST_F(prevaccess_search, earliest_day_zero_searches_only_the_discrepancy_day) {
    accesses({at(D, 8, 0, 0), at(add_days(D, -1), 8, 0, 0)});
    popup_.ii_earliest_query_day = 0;
    EXPECT_EQ(popup_.ue_retrieve(), 1);
    EXPECT_EQ(pa_fixture::event_keys(popup_.dw_1), (std::vector<long>{1}));
}

TEST_F(prevaccess_search, second_call_empties_the_view_and_reuses_the_data_set) {
    accesses({at(D, 8, 0, 0), at(add_days(D, -1), 8, 0, 0)});
    popup_.ii_earliest_query_day = 13;
    popup_.dw_1.setredraw(false);
    EXPECT_EQ(popup_.ue_retrieve(), 2);
    EXPECT_TRUE(popup_.dw_1.redraw());
    const ds_prev_access* first = popup_.ids_pa.get();

    // The next discrepancy is earlier: only the older access precedes it.
    popup_.idtt_event_date = datetime{D} + 1h;
    popup_.il_spkey = 100;
    EXPECT_EQ(popup_.ue_retrieve(), 1);
    EXPECT_EQ(pa_fixture::event_keys(popup_.dw_1), (std::vector<long>{2}));
    EXPECT_EQ(popup_.created, 1);
    EXPECT_EQ(popup_.ids_pa.get(), first);
}

TEST_F(prevaccess_search, unknown_event_time_finds_nothing_and_ends) {
    accesses({at(D, 8, 0, 0)});
    popup_.idtt_event_date.reset();
    popup_.ii_earliest_query_day = 13;
    EXPECT_EQ(popup_.ue_retrieve(), 0);
    EXPECT_EQ(popup_.slices.size(), 4u);
}

// A failing slice query counts as an empty slice: the search goes on to the next one.
TEST_F(prevaccess_search, failing_slice_is_skipped) {
    accesses({at(D, 8, 0, 0)});
    db_.exec("ALTER TABLE SUPPLYPO RENAME TO SUPPLYPO_GONE;");
    popup_.ii_earliest_query_day = 5;
    EXPECT_EQ(popup_.ue_retrieve(), 0);
    EXPECT_EQ(popup_.slices.size(), 3u);
}

} // namespace
