// Computed fields and conditional attributes of the previous-access report, evaluated on rows
// retrieved from a SQLite installation.

#include "app/globals.hpp"
#include "platform/engine/datastore.hpp"
#include "reportdefs/ds_prev_access.hpp"
#include "tests/prevaccess/prevaccess_fixture.hpp"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using pa_fixture::event;

// Every loaded access is placed on this day, and every retrieval takes its slice of this day up to
// noon.
constexpr platform::date day{std::chrono::year{2026} / 3 / 10};

// Loads the accesses, each on supply position 100 on day D, and retrieves them.
class prevaccess_fields : public ::testing::Test {
protected:
    // Rewrites each event before inserting it: the time is set to 09:00 so that it falls inside
    // the slice from midnight to noon, and an event with neither a supply nor a physical position
    // is put on supply position 100 so that the type-1 retrieval returns it.
    void load(std::vector<event> events) {
        for (event& e : events) {
            e.date = pa_fixture::at(day, 9, 0, 0);
            // Only events with both keys NULL are moved; an event with just a physical position
            // keeps it, so the position test can check rows that have no supply position.
            if (e.spkey == "NULL" && e.ppkey == "NULL") {
                e.spkey = "100";
            }
        }
        db_.exec(pa_fixture::insert_sql(events));
        gs_dbversion.clear();
        ds_.settransobject(sqlca);
        // Requiring the row count to equal the number of events proves that every loaded access
        // lies in the slice; on failure the assertion leaves load early and the test stops here.
        ASSERT_EQ(ds_.retrieve(pa_fixture::type1.logpos, pa_fixture::type1.contkey,
                               pa_fixture::type1.spkey, pa_fixture::type1.physpos,
                               platform::datetime{day} + 12h, day),
                  static_cast<long>(events.size()));
    }
    // A result of 0 means the key was not retrieved, since rows are numbered from 1; the failure
    // is recorded but 0 is still returned, so later checks on that row fail as well.
    long row(long key) const {
        const long r = pa_fixture::row_of(ds_, key);
        EXPECT_NE(r, 0) << "event " << key << " not retrieved";
        return r;
    }
    // Searches the layout objects one by one and throws for an unknown name, so a misspelt object
    // fails the test instead of reading as invisible.
    const platform::engine::layout_object& object(const std::string& name) const {
        for (const auto& o : ds_.layout().objects) {
            if (o.name == name) {
                return o;
            }
        }
        throw std::runtime_error("no layout object " + name);
    }
    // Visibility is evaluated for the event's row with a default print context.
    bool visible(long key, const std::string& name) const {
        return ds_.visible(row(key), object(name), platform::engine::print_context{});
    }

    pa_fixture::connected_installation db_;
    ds_prev_access ds_;
};

// An empty expected value means the field is null for that row.
struct amount_case {
    const char* name;
    event access;
    const char* field;
    std::optional<std::string> expected;
};

// Supply 1 is 2.5 mL, 2 'vial' without units, 3 no size with mg, 4 size 2 without units,
// 6 'vial' with units ea.
TEST_F(prevaccess_fields, amounts_scale_by_a_numeric_size_for_statuses_18_14_22) {
    // Worked through: supply 1 has size 2.5 mL, so status 18 with quantity 3 gives 7.5 mL, and
    // waste of -3 also shows 7.5 mL because amounts are shown as absolute values; 0.493827 × 2.5 =
    // 1.2345675, which rounds to four places as 1.2346; supply 4 with size 2 gives 1.5 × 2 = 3 and
    // a blank unit, hence "3 "; status 12 leaves 1.23456 unscaled, giving 1.2346; whole results
    // print without decimals.
    const amount_case cases[] = {
        {"dispense scaled", {.key = 1, .status = 18, .quantity = "3"}, "cf_event_field", "7.5 mL"},
        {"return scaled", {.key = 2, .status = 14, .quantity = "3"}, "cf_event_field", "7.5 mL"},
        {"waste negative", {.key = 3, .status = 22, .quantity = "-3"}, "cf_event_field", "7.5 mL"},
        {"size not a number, no units",
         {.key = 4, .status = 18, .supplykey = "2", .quantity = "3"},
         "cf_event_field",
         "3 "},
        {"size not a number, units still shown",
         {.key = 5, .status = 18, .supplykey = "6", .quantity = "3"},
         "cf_event_field",
         "3 ea"},
        {"null size",
         {.key = 6, .status = 18, .supplykey = "3", .quantity = "3"},
         "cf_event_field",
         "3 mg"},
        {"no supply",
         {.key = 7, .status = 18, .supplykey = "NULL", .quantity = "3"},
         "cf_event_field",
         "3 "},
        {"other status unscaled",
         {.key = 8, .status = 12, .quantity = "3"},
         "cf_event_field",
         "3 "},
        {"five decimals rounded",
         {.key = 9, .status = 12, .quantity = "1.23456"},
         "cf_event_field",
         "1.2346 "},
        {"three decimals kept",
         {.key = 10, .status = 12, .quantity = "1.234"},
         "cf_event_field",
         "1.234 "},
        {"negative shown absolute",
         {.key = 11, .status = 12, .quantity = "-2"},
         "cf_event_field",
         "2 "},
        {"scaled then rounded",
         {.key = 12, .status = 18, .quantity = "0.493827"},
         "cf_event_field",
         "1.2346 mL"},
        {"size without units",
         {.key = 13, .status = 18, .supplykey = "4", .quantity = "1.5"},
         "cf_event_field",
         "3 "},
        {"null quantity",
         {.key = 14, .status = 12, .quantity = "NULL"},
         "cf_event_field",
         std::nullopt},
        {"user count scaled",
         {.key = 15, .status = 18, .user_count = "-2.5"},
         "cf_user_count_field",
         "6.25 mL"},
        {"user count rounded",
         {.key = 16, .status = 12, .user_count = "-1.23456"},
         "cf_user_count_field",
         "1.2346 "},
        {"system count scaled",
         {.key = 17, .status = 14, .system_count = "4"},
         "cf_system_count_field",
         "10 mL"},
        {"system count rounded",
         {.key = 18, .status = 12, .system_count = "2.33333"},
         "cf_system_count_field",
         "2.3333 "},
        {"user dispense scaled",
         {.key = 19, .status = 22, .user_dispense = "-2"},
         "cf_user_dispense_field",
         "5 mL"},
        {"user dispense unscaled",
         {.key = 20, .status = 37, .user_dispense = "1.234"},
         "cf_user_dispense_field",
         "1.234 "},
        {"system dispense scaled",
         {.key = 21, .status = 18, .system_dispense = "3"},
         "cf_sys_dispense_field",
         "7.5 mL"},
        {"system dispense rounded",
         {.key = 22, .status = 12, .system_dispense = "-0.12345"},
         "cf_sys_dispense_field",
         "0.1235 "},
    };
    // Every case is loaded in a single retrieval, so the keys must be distinct for each row lookup
    // to find its own event.
    std::vector<event> events;
    for (const amount_case& c : cases) {
        events.push_back(c.access);
    }
    load(events);
    for (const amount_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ds_.getitemstring(row(c.access.key), c.field), c.expected);
    }
    // The second copy of the user dispense amount agrees with the first.
    EXPECT_EQ(ds_.getitemnumber(row(19), "cf_user_dispense_amt"),
              ds_.getitemnumber(row(19), "cf_user_dispense_amt2"));
}

// By these cases a name reads "LAST, FIRST / id" with padding trimmed; a missing first name drops
// its comma ("DOE / 123"), a missing last name leaves a leading ", "; a room without a location
// starts with " / ", one without a bed drops the separator, and an access with no visit shows
// empty patient and room.
TEST_F(prevaccess_fields, patient_room_and_user_compose_their_parts) {
    // visit 1: DOE / JANE / 123 in 4 West bed B2 (all padded); visit 2: DOE, no first name,
    // 123, no location, bed B7; visit 4: first name only, location missing, no bed.
    load({{.key = 1, .userkey = "2", .visitkey = "1"},
          {.key = 2, .userkey = "3", .visitkey = "2"},
          {.key = 3, .userkey = "4", .visitkey = "4"},
          {.key = 4, .userkey = "1", .visitkey = "NULL"},
          {.key = 5, .userkey = "1", .visitkey = "3"}});
    const struct {
        long key;
        const char* patient;
        const char* room;
        const char* user;
    } cases[] = {
        {1, "DOE, JANE / 123", "4 West / B2", "DOE, JOHN"},
        {2, "DOE / 123", " / B7", ", ANN"},
        {3, ", JANE", "", "SMITH"},
        {4, "", "", "SMITH, ANN"},
        {5, "", "4 West", "SMITH, ANN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ds_.getitemstring(row(c.key), "patient"), c.patient);
        EXPECT_EQ(ds_.getitemstring(row(c.key), "room"), c.room);
        EXPECT_EQ(ds_.getitemstring(row(c.key), "user"), c.user);
    }
}

// The position column holds two overlapping objects and exactly one shows per row: the supply
// position description whenever there is a supply position, even if a physical position is also
// set, and otherwise the physical position description.
TEST_F(prevaccess_fields, position_column_shows_one_of_the_two_descriptions) {
    load({{.key = 1, .spkey = "100", .ppkey = "200"},
          {.key = 2, .status = 37, .ppkey = "200"},
          {.key = 3, .spkey = "100"}});
    EXPECT_TRUE(visible(1, "cspdescription"));
    EXPECT_FALSE(visible(1, "ppdescription"));
    EXPECT_FALSE(visible(2, "cspdescription"));
    EXPECT_TRUE(visible(2, "ppdescription"));
    EXPECT_EQ(ds_.getitemstring(row(2), "ppdescription"), "Bare 4");
    EXPECT_TRUE(visible(3, "cspdescription"));
    EXPECT_FALSE(visible(3, "ppdescription"));
}

// From these cases, the line is marked when the two dispense counts differ (a null against a
// number counts as a difference), or when both remaining counts are present and differ; a single
// null remaining count, or nulls throughout, leave it unmarked.
TEST_F(prevaccess_fields, discrepant_line_marks_counts_that_disagree) {
    const struct {
        const char* name;
        event access;
        bool marked;
    } cases[] = {
        {"dispense 2 and null", {.key = 1, .user_dispense = "2"}, true},
        {"dispense null and 2", {.key = 2, .system_dispense = "2"}, true},
        {"dispense null, remaining 5 and 5",
         {.key = 3, .user_count = "5", .system_count = "5"},
         false},
        {"dispense null, remaining 5 and 4",
         {.key = 4, .user_count = "5", .system_count = "4"},
         true},
        {"dispense null, one remaining null", {.key = 5, .user_count = "5"}, false},
        {"dispense 3 and 3, a remaining null",
         {.key = 6, .system_count = "5", .user_dispense = "3", .system_dispense = "3"},
         false},
        {"dispense 3 and 3, remaining 5 and 4",
         {.key = 7,
          .user_count = "5",
          .system_count = "4",
          .user_dispense = "3",
          .system_dispense = "3"},
         true},
        {"dispense 3 and 4, remaining equal",
         {.key = 8,
          .user_count = "5",
          .system_count = "5",
          .user_dispense = "3",
          .system_dispense = "4"},
         true},
        {"all null", {.key = 9}, false},
    };
    std::vector<event> events;
    for (const auto& c : cases) {
        events.push_back(c.access);
    }
    load(events);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visible(c.access.key, "l_10"), c.marked);
    }
}

} // namespace
