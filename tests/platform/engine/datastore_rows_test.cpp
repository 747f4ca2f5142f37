/*
 * Exercises the row side of a datastore bound to test_parts over a SQLite file built from
 * part_script. It covers retrieval with named arguments, failed retrievals, reset and rebinding,
 * the current row, find, typed getitem reads of columns and computed fields, insertrow, and
 * rowsmove into a second store bound to test_parts_copy. Each test gets a fresh file and session
 * through the fixture, and most start by retrieving keys 1 to 4 so that row n holds part key n.
 * Calls that return counts or row numbers report failure as -1, while misuse by the caller throws
 * engine_error.
 */
#include "datastore_fixture.hpp"
#include "datastore_test_definitions.hpp"
#include "platform/engine/datastore.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace engine_test;
using platform::decimal;
using platform::engine::buffer;
using platform::engine::datastore;
using platform::engine::engine_error;

decimal number(const char* text) {
    // Dereferences without a check, so it is only for literals that parse.
    return *decimal::parse(text);
}

class datastore_rows : public testing::Test {
protected:
    void SetUp() override {
        register_test_definitions();
        file_.connect(session_);
        parts_.set_dataobject("test_parts");
        parts_.settransobject(session_);
    }

    /// The part keys of a store's rows, in row order.
    static std::vector<long> keys(const datastore& store, const char* key_column = "part_key") {
        std::vector<long> out;
        for (long row = 1; row <= store.rowcount(); ++row) {
            // Both optionals are dereferenced, so every key read here must be non-null and
            // integral.
            out.push_back(static_cast<long>(*store.getitemnumber(row, key_column)->to_int64()));
        }
        return out;
    }

    // The file must exist before the session connects; reverse destruction releases the datastore
    // and session before the file goes.
    sqlite_file file_{part_script};
    platform::db::session session_;
    datastore parts_;
};

TEST_F(datastore_rows, retrieve_binds_arguments_by_name_in_declared_order) {
    // The query names :last_key before :first_key; binding by position in the text would
    // return nothing for (2, 3).
    EXPECT_EQ(parts_.retrieve({2, 3}), 2);
    EXPECT_EQ(keys(parts_), (std::vector<long>{2, 3}));
    // A retrieve that returns rows makes row 1 current.
    EXPECT_EQ(parts_.getrow(), 1);

    EXPECT_EQ(parts_.retrieve({1, 4}), 4);
    EXPECT_EQ(keys(parts_), (std::vector<long>{1, 2, 3, 4}));
}

TEST_F(datastore_rows, retrieve_with_no_match_is_zero_rows_and_no_current_row) {
    EXPECT_EQ(parts_.retrieve({10, 20}), 0);
    EXPECT_EQ(parts_.rowcount(), 0);
    EXPECT_EQ(parts_.getrow(), 0);
}

TEST_F(datastore_rows, failed_retrieve_returns_minus_one_and_leaves_no_rows) {
    ASSERT_EQ(parts_.retrieve({1, 4}), 4);
    session_.commit(); // the session's open transaction would lock the file
    file_.exec("DROP TABLE PART");
    // Once the table is gone the retrieve returns -1, and the rows from the earlier retrieve are
    // dropped rather than kept.
    EXPECT_EQ(parts_.retrieve({1, 4}), -1);
    EXPECT_EQ(parts_.rowcount(), 0);
    EXPECT_EQ(parts_.getrow(), 0);
}

TEST_F(datastore_rows, broken_query_returns_minus_one) {
    datastore broken;
    broken.set_dataobject("test_broken_query");
    broken.settransobject(session_);
    // test_broken_query selects from a table that does not exist; the database error comes back as
    // -1, not as an exception.
    EXPECT_EQ(broken.retrieve({}), -1);
    EXPECT_EQ(broken.rowcount(), 0);
}

TEST_F(datastore_rows, retrieve_misuse_is_an_engine_error) {
    // Misuse throws instead: one argument where test_parts declares two, a store with no
    // definition, and a store with no session.
    EXPECT_THROW(parts_.retrieve({1}), engine_error);
    datastore unbound;
    EXPECT_THROW(unbound.retrieve({}), engine_error);
    datastore no_session;
    no_session.set_dataobject("test_parts");
    EXPECT_THROW(no_session.retrieve({1, 4}), engine_error);
}

TEST_F(datastore_rows, unknown_definition_is_an_engine_error) {
    datastore store;
    EXPECT_THROW(store.set_dataobject("no_such_definition"), engine_error);
    // A failed set_dataobject leaves the store unbound, with an empty definition name.
    EXPECT_EQ(store.dataobject(), "");
}

TEST_F(datastore_rows, reset_and_rebinding_discard_rows) {
    ASSERT_EQ(parts_.retrieve({1, 4}), 4);
    // reset returns 1 and leaves no rows and no current row. Binding another definition drops
    // retrieved rows too.
    EXPECT_EQ(parts_.reset(), 1);
    EXPECT_EQ(parts_.rowcount(), 0);
    EXPECT_EQ(parts_.getrow(), 0);

    ASSERT_EQ(parts_.retrieve({1, 4}), 4);
    parts_.set_dataobject("test_parts_copy");
    EXPECT_EQ(parts_.dataobject(), "test_parts_copy");
    EXPECT_EQ(parts_.rowcount(), 0);
}

TEST_F(datastore_rows, setrow_accepts_only_rows_held) {
    ASSERT_EQ(parts_.retrieve({1, 4}), 4);
    // setrow returns 1 on success. Rows outside 1 to rowcount return -1 and keep the current row.
    EXPECT_EQ(parts_.setrow(3), 1);
    EXPECT_EQ(parts_.getrow(), 3);
    for (long row : {0L, -1L, 5L}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(parts_.setrow(row), -1);
        EXPECT_EQ(parts_.getrow(), 3);
    }
}

TEST_F(datastore_rows, find_searches_the_given_range) {
    ASSERT_EQ(parts_.retrieve({1, 4}), 4);
    struct find_case {
        const char* expression;
        long first, last;
        long expected;
    };
    // find returns the first matching row in first..last, 0 when none matches and -1 for an
    // expression it cannot evaluate. Flags are Y, null, null, Y and amounts 2.5, 0.1, 7, -3. So
    // IsNull(flag) first holds at row 2, and row 4 is the only row with a non-null flag and a
    // negative amount. Function and column names match whatever the case.
    const find_case cases[] = {
        {"IsNull(flag)", 1, 4, 2},
        {"isnull( FLAG )", 1, 4, 2},
        {"IsNull(flag)", 3, 4, 3},
        {"IsNull(flag)", 4, 4, 0},
        {"IsNull(flag)", 0, 99, 2}, // clamped to the rows held
        {"IsNull(flag)", 3, 2, 0},  // an empty range
        {"not IsNull(flag) and amount < 0", 1, 4, 4},
        {"part_name = 'nut'", 1, 4, 3},
        {"big", 1, 4, 3},          // a computed field built on another
        {"flag = 'Y'", 2, 3, 0},   // null flags compare as false, not as a match
        {"IsNull(flag", 1, 4, -1}, // malformed
        {"IsNull(no_such_column)", 1, 4, -1},
        {"", 1, 4, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " " + std::to_string(c.first) + ".." +
                     std::to_string(c.last));
        EXPECT_EQ(parts_.find(c.expression, c.first, c.last), c.expected);
    }
}

TEST_F(datastore_rows, getitem_reads_each_kind_and_null) {
    ASSERT_EQ(parts_.retrieve({1, 4}), 4);
    // part_name keeps its trailing blanks, and names match whatever the case. A null column reads
    // as nullopt rather than as an error, in every getitem function.
    EXPECT_EQ(parts_.getitemstring(1, "part_name"), "bolt  ");
    EXPECT_EQ(parts_.getitemstring(2, "PART_NAME"), std::nullopt);
    EXPECT_EQ(parts_.getitemnumber(2, "amount"), number("0.1"));
    EXPECT_EQ(parts_.getitemdecimal(4, "Amount"), decimal(-3));
    EXPECT_EQ(parts_.getitemdecimal(3, "grade"), std::nullopt);
    EXPECT_EQ(parts_.getitemdatetime(1, "made"), platform::make_datetime(2012, 6, 19, 8, 0, 0));
    EXPECT_EQ(parts_.getitemdatetime(3, "made"), std::nullopt);
}

TEST_F(datastore_rows, getitem_evaluates_computed_fields_per_row) {
    ASSERT_EQ(parts_.retrieve({1, 4}), 4);
    // label trims the name, so 'bolt  ' becomes 'bolt', and row 2's null name takes the '' branch
    // of the if. Row 3's amount 7 gives double_amount 14, so big, built on it, is 1; row 1 gives 5
    // and 0.
    EXPECT_EQ(parts_.getitemstring(1, "label"), "bolt (2.5)");
    EXPECT_EQ(parts_.getitemstring(2, "label"), " (0.1)");
    EXPECT_EQ(parts_.getitemnumber(3, "double_amount"), decimal(14));
    EXPECT_EQ(parts_.getitemnumber(3, "big"), decimal(1));
    EXPECT_EQ(parts_.getitemnumber(1, "big"), decimal(0));
}

TEST_F(datastore_rows, getitem_errors) {
    ASSERT_EQ(parts_.retrieve({1, 4}), 4);
    struct error_case {
        const char* what;
        void (*read)(const datastore&);
    };
    // Each read names a missing field, a row outside 1 to 4, or a getitem function for a kind
    // other than the field's; each must throw engine_error rather than return a value.
    const error_case cases[] = {
        {"unknown name", [](const datastore& s) { (void)s.getitemstring(1, "no_such"); }},
        {"row 0", [](const datastore& s) { (void)s.getitemstring(0, "part_name"); }},
        {"row past the end", [](const datastore& s) { (void)s.getitemnumber(5, "amount"); }},
        {"number read as text", [](const datastore& s) { (void)s.getitemstring(1, "amount"); }},
        {"text read as number", [](const datastore& s) { (void)s.getitemnumber(1, "flag"); }},
        {"text read as datetime",
         [](const datastore& s) { (void)s.getitemdatetime(1, "part_name"); }},
        {"datetime read as decimal", [](const datastore& s) { (void)s.getitemdecimal(1, "made"); }},
        {"computed text read as number",
         [](const datastore& s) { (void)s.getitemnumber(1, "label"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.read(parts_), engine_error);
    }
}

TEST_F(datastore_rows, insertrow_places_a_row_of_initial_values) {
    ASSERT_EQ(parts_.retrieve({1, 2}), 2);
    // insertrow(n) inserts before row n and returns the new row's number. The row takes each
    // column's initial value from part_columns: 'new' for the name, 0 for grade, and null where
    // none is given.
    EXPECT_EQ(parts_.insertrow(2), 2);
    ASSERT_EQ(parts_.rowcount(), 3);
    EXPECT_EQ(parts_.getitemnumber(1, "part_key"), decimal(1));
    EXPECT_EQ(parts_.getitemnumber(2, "part_key"), std::nullopt);
    EXPECT_EQ(parts_.getitemstring(2, "part_name"), "new");
    EXPECT_EQ(parts_.getitemnumber(2, "grade"), decimal(0));
    EXPECT_EQ(parts_.getitemstring(2, "flag"), std::nullopt);
    EXPECT_EQ(parts_.getitemnumber(3, "part_key"), decimal(2));

    // With three rows held, 0 appends as row 4 and 99 as row 5; a negative row fails with -1 and
    // adds nothing.
    EXPECT_EQ(parts_.insertrow(0), 4);
    EXPECT_EQ(parts_.insertrow(99), 5);
    EXPECT_EQ(parts_.insertrow(-1), -1);
    EXPECT_EQ(parts_.rowcount(), 5);
}

TEST_F(datastore_rows, insertrow_into_an_empty_store_makes_it_current) {
    // The new row in an empty store becomes current, and its flag, having no initial value, is
    // null, so find matches it.
    EXPECT_EQ(parts_.insertrow(0), 1);
    EXPECT_EQ(parts_.rowcount(), 1);
    EXPECT_EQ(parts_.getrow(), 1);
    EXPECT_EQ(parts_.find("IsNull(flag)", 1, 1), 1);
}

// The target store is bound to test_parts_copy but gets no session and no retrieve. The rows it
// holds come only from rowsmove, while parts_ starts with keys 1 to 4.
class datastore_rowsmove : public datastore_rows {
protected:
    void SetUp() override {
        datastore_rows::SetUp();
        view_.set_dataobject("test_parts_copy");
        ASSERT_EQ(parts_.retrieve({1, 4}), 4);
    }
    datastore view_;
};

TEST_F(datastore_rowsmove, first_row_one_at_a_time_to_the_end_keeps_order) {
    for (long moved = 0; moved < 4; ++moved) {
        // Each pass moves parts' row 1 to before the view's rowcount()+1, which appends, so the
        // keys arrive in their original order.
        ASSERT_EQ(
            parts_.rowsmove(1, 1, buffer::primary, view_, view_.rowcount() + 1, buffer::primary),
            1);
    }
    EXPECT_EQ(parts_.rowcount(), 0);
    EXPECT_EQ(keys(view_, "copy_key"), (std::vector<long>{1, 2, 3, 4}));
    // The moved rows are read through the target's own definition.
    EXPECT_EQ(view_.getitemstring(3, "copy_label"), "nut/3");
    // The datetime column keeps its value through the move.
    EXPECT_EQ(view_.getitemdatetime(1, "made"), platform::make_datetime(2012, 6, 19, 8, 0, 0));
}

TEST_F(datastore_rowsmove, a_range_goes_before_the_given_row) {
    // A target row of 0 appends. Key 1 goes first, then parts' row 3, which after the first move
    // holds key 4.
    ASSERT_EQ(parts_.rowsmove(1, 1, buffer::primary, view_, 0, buffer::primary), 1);
    ASSERT_EQ(parts_.rowsmove(3, 3, buffer::primary, view_, 0, buffer::primary), 1);
    // parts now holds 2, 3; the view 1, 4.
    ASSERT_EQ(parts_.rowsmove(1, 2, buffer::primary, view_, 2, buffer::primary), 1);
    EXPECT_EQ(keys(view_, "copy_key"), (std::vector<long>{1, 2, 3, 4}));
    EXPECT_EQ(parts_.rowcount(), 0);
}

TEST_F(datastore_rowsmove, invalid_moves_change_nothing) {
    datastore other;
    other.set_dataobject("test_parts_other");
    datastore unbound;
    struct move_case {
        const char* what;
        long first, last;
        buffer from;
        datastore* target;
        long before;
    };
    // Each case must return -1 and leave both stores as they were. The cases are bad ranges, a
    // negative target row, moving from the deleted buffer, the store itself as target,
    // test_parts_other (whose first column is a string where test_parts has a number), and an
    // unbound target.
    const move_case cases[] = {
        {"first row 0", 0, 1, buffer::primary, &view_, 0},
        {"last before first", 3, 2, buffer::primary, &view_, 0},
        {"last past the end", 3, 5, buffer::primary, &view_, 0},
        {"negative before", 1, 1, buffer::primary, &view_, -1},
        {"from the deleted buffer", 1, 1, buffer::deleted, &view_, 0},
        {"into itself", 1, 1, buffer::primary, &parts_, 0},
        {"columns of another kind", 1, 1, buffer::primary, &other, 0},
        {"target without definition", 1, 1, buffer::primary, &unbound, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parts_.rowsmove(c.first, c.last, c.from, *c.target, c.before, buffer::primary),
                  -1);
        EXPECT_EQ(keys(parts_), (std::vector<long>{1, 2, 3, 4}));
        EXPECT_EQ(view_.rowcount(), 0);
        EXPECT_EQ(other.rowcount(), 0);
    }
}

TEST_F(datastore_rowsmove, current_rows_follow_the_moved_rows) {
    // Rows 1 and 2 leave while row 4 is current, so the current row shifts to 2 and still holds
    // key 4. The view was empty before, and now has row 1 current.
    ASSERT_EQ(parts_.setrow(4), 1);
    ASSERT_EQ(parts_.rowsmove(1, 2, buffer::primary, view_, 0, buffer::primary), 1);
    EXPECT_EQ(parts_.getrow(), 2);
    EXPECT_EQ(*parts_.getitemnumber(parts_.getrow(), "part_key"), decimal(4));
    EXPECT_EQ(view_.getrow(), 1);
}

} // namespace
