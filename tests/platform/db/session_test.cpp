/*
 * Exercises the database session against two backends, a temporary SQLite file and a MariaDB
 * database reached over ODBC, chosen by the test parameter. SetUp builds a fresh database through
 * db_test, configures the session on it and connects. The tests then drive select_one for single
 * rows, open and cursor::next for streamed rows, and commit, rollback, disconnect and connect for
 * the life of the connection. select_one reports through sqlcode and sqlerrtext: 0 with a row, 100
 * with none, -1 on an error. open and a failing next throw db_error carrying the SQLSTATE and the
 * statement text. The later tests run one statement text many times, side by side and across a
 * reconnect, so that nothing of one run shows in the next.
 */
#include "platform/db/session.hpp"
#include "test_databases.hpp"
#include "tests/support/servers.hpp"

#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace platform::db {
namespace {

// Callers pass only valid calendar values, so the optional from make_datetime is dereferenced
// without a check; hours, minutes and seconds default to midnight.
datetime at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return *make_datetime(y, mo, d, h, mi, s);
}

// Only well-formed literals are passed, so the parsed decimal is dereferenced directly; tests
// compare exact decimals this way rather than doubles.
decimal number(const char* text) {
    return *decimal::parse(text);
}

// Every test here runs once on the SQLite file and once on MariaDB over ODBC.
class session_test : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "mariadb") {
            // After this macro, admin holds the administrator connection string that
            // make_mariadb_database splits and uses.
            CNTVAR_REQUIRE_MARIADB(admin);
            database_ = db_test::make_mariadb_database(admin);
        } else {
            database_ = db_test::make_sqlite_database();
        }
        // Configuration must come before connect, since it sets the DBMS and target fields the
        // connection reads.
        database_->configure(sqlca_);
        ASSERT_EQ(sqlca_.connect(), 0) << sqlca_.sqlerrtext();
    }

    // Counts rows through the session under test, so the result reflects that session's
    // transaction snapshot; it returns -1 when no row comes back.
    long count(const std::string& table) {
        const auto r = sqlca_.select_one("SELECT COUNT(*) FROM " + table, {}, {kind::number});
        EXPECT_EQ(sqlca_.sqlcode(), 0) << sqlca_.sqlerrtext();
        return r ? static_cast<long>(*(*r)[0].as_number().to_int64()) : -1;
    }

    // Declared before sqlca_, so the session is destroyed first and disconnects while the database
    // it points at still exists.
    std::unique_ptr<db_test::test_database> database_;
    session sqlca_;
};

struct select_case {
    const char* name;
    const char* sql;
    std::vector<bind> binds;
    std::vector<kind> kinds;
    // Expected value of sqlcode after the call: 0 for a row, 100 for no row, -1 for an error.
    int sqlcode;
    row expected; ///< compared when sqlcode is 0
};

TEST_P(session_test, select_one_gives_the_row_and_its_result_code) {
    const std::string long_text(10000, 'x');
    // Rows come from the ITEM and DOSE fixture in test_databases.cpp, e.g. ITEMKEY 1 is Aspirin,
    // 2.33333, 2012-06-19 00:00:00 and ITEMKEY 4 is all NULL.
    const select_case cases[] = {
        {"row with every kind",
         "SELECT NAME, QTY, EVENTDATE FROM ITEM WHERE ITEMKEY = :k",
         {{"k", kind::number, 1}},
         {kind::text, kind::number, kind::datetime},
         0,
         {"Aspirin", number("2.33333"), at(2012, 6, 19)}},
        {"no row",
         "SELECT NAME FROM ITEM WHERE ITEMKEY = :k",
         {{"k", kind::number, 99}},
         {kind::text},
         100,
         {}},
        {"nulls",
         "SELECT NAME, QTY, EVENTDATE FROM ITEM WHERE ITEMKEY = :k",
         {{"k", kind::number, 4}},
         {kind::text, kind::number, kind::datetime},
         0,
         {value(), value(), value()}},
        {"tenth stays a tenth",
         "SELECT QTY FROM ITEM WHERE ITEMKEY = 2",
         {},
         {kind::number},
         0,
         {number("0.1")}},
        {"negative with many digits",
         "SELECT QTY FROM ITEM WHERE ITEMKEY = 3",
         {},
         {kind::number},
         0,
         {number("-1234567.891")}},
        {"number as text has no padding",
         "SELECT QTY FROM ITEM WHERE ITEMKEY = 1",
         {},
         {kind::text},
         0,
         {"2.33333"}},
        {"natural kinds",
         "SELECT ITEMKEY, NAME, QTY FROM ITEM WHERE ITEMKEY = 5",
         {},
         {},
         0,
         {5, "Z\xC3\xBCrich", 12}},
        {"text kept byte for byte",
         "SELECT NAME FROM ITEM WHERE ITEMKEY = 5",
         {},
         {kind::text},
         0,
         {"Z\xC3\xBCrich"}},
        {"first of several rows",
         "SELECT ITEMKEY FROM ITEM WHERE ITEMKEY < 4 ORDER BY ITEMKEY DESC",
         {},
         {kind::number},
         0,
         {3}},
        {"bound fraction finds its row",
         "SELECT ITEMKEY FROM ITEM WHERE QTY = :q",
         {{"q", kind::number, number("2.33333")}},
         {kind::number},
         0,
         {1}},
        {"bound text with quote and colon",
         "SELECT ITEMKEY FROM ITEM WHERE NAME = :n",
         {{"n", kind::text, "it's :x"}},
         {kind::number},
         0,
         {3}},
        {"literal holding :x is not a bind",
         "SELECT ITEMKEY FROM ITEM WHERE NAME = 'it''s :x' AND ITEMKEY = :k",
         {{"k", kind::number, 3}},
         {kind::number},
         0,
         {3}},
        {"quoted identifier holding a colon",
         "SELECT NAME AS \"a:b\" FROM ITEM WHERE ITEMKEY = :k",
         {{"k", kind::number, 1}},
         {kind::text},
         0,
         {"Aspirin"}},
        {"every occurrence takes the value",
         "SELECT COUNT(*) FROM ITEM WHERE ITEMKEY = :k OR ITEMKEY = :k + 1",
         {{"k", kind::number, 1}},
         {kind::number},
         0,
         {2}},
        {"null bind matches nothing",
         "SELECT COUNT(*) FROM ITEM WHERE NAME = :n",
         {{"n", kind::text, value()}},
         {kind::number},
         0,
         {0}},
        {"long bound text comes back whole",
         "SELECT :t FROM DUAL",
         {{"t", kind::text, long_text}},
         {kind::text},
         0,
         {long_text}},
        {"day text read as a datetime",
         "SELECT '2012-06-19' FROM DUAL",
         {},
         {kind::datetime},
         0,
         {at(2012, 6, 19)}},
        {"datetime read as a date",
         "SELECT EVENTDATE FROM ITEM WHERE ITEMKEY = 2",
         {},
         {kind::date},
         0,
         {at(2012, 6, 19)}},
        {"syntax error", "SELEKT NAME FROM ITEM", {}, {kind::text}, -1, {}},
        {"unknown table", "SELECT NAME FROM NO_SUCH_TABLE", {}, {kind::text}, -1, {}},
        {"unknown bind name",
         "SELECT NAME FROM ITEM WHERE ITEMKEY = :key",
         {{"k", kind::number, 1}},
         {kind::text},
         -1,
         {}},
        {"text that is no number",
         "SELECT NAME FROM ITEM WHERE ITEMKEY = 1",
         {},
         {kind::number},
         -1,
         {}},
        {"text that is no datetime",
         "SELECT NAME FROM ITEM WHERE ITEMKEY = 1",
         {},
         {kind::datetime},
         -1,
         {}},
        {"number where a datetime is read",
         "SELECT QTY FROM ITEM WHERE ITEMKEY = 1",
         {},
         {kind::datetime},
         -1,
         {}},
        {"fewer kinds than columns",
         "SELECT NAME, QTY FROM ITEM WHERE ITEMKEY = 1",
         {},
         {kind::text},
         -1,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty kinds vector, as in "natural kinds", lets each column come back in its own
        // kind; a kinds vector shorter than the column list is an error.
        const auto result = sqlca_.select_one(c.sql, c.binds, c.kinds);
        ASSERT_EQ(sqlca_.sqlcode(), c.sqlcode) << sqlca_.sqlerrtext();
        // A row is returned only on success: code 100 and code -1 both yield an empty optional.
        EXPECT_EQ(result.has_value(), c.sqlcode == 0);
        if (c.sqlcode == 0 && result) {
            EXPECT_EQ(*result, c.expected);
        }
        // Every error case must also leave a message, not just the code.
        if (c.sqlcode == -1) {
            EXPECT_FALSE(sqlca_.sqlerrtext().empty());
        }
    }
}

// ITEM stores 2012-06-18 23:59:59, 2012-06-19 00:00:00, 2012-06-19 07:03:07, 2012-06-20 00:00:00
// and one NULL, which never counts. So "> 2012-06-19" finds items 2 and 5, and ">=" adds item 1
// for 3. A date bind drops its time, which is why 15:30 still gives 3; "< 07:03:07" finds items 1
// and 3.
TEST_P(session_test, bound_datetime_and_date_compare_with_stored_moments) {
    // ITEM 1 happened at 2012-06-19 00:00:00: after the day it is not, on or after it it is.
    struct compare_case {
        const char* name;
        const char* op;
        bind limit;
        long count;
    };
    const compare_case cases[] = {
        {"date, after", ">", {"d", kind::date, at(2012, 6, 19)}, 2},
        {"date, on or after", ">=", {"d", kind::date, at(2012, 6, 19)}, 3},
        {"date given with a time", ">=", {"d", kind::date, at(2012, 6, 19, 15, 30)}, 3},
        {"date given as day text", ">", {"d", kind::date, "2012-06-19"}, 2},
        {"datetime, after", ">", {"d", kind::datetime, at(2012, 6, 19)}, 2},
        {"datetime, on or after", ">=", {"d", kind::datetime, at(2012, 6, 19)}, 3},
        {"datetime, before", "<", {"d", kind::datetime, at(2012, 6, 19, 7, 3, 7)}, 2},
        {"datetime, equal", "=", {"d", kind::datetime, at(2012, 6, 19, 7, 3, 7)}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The operator is spliced into the text while the limit is always bound as :d.
        const auto r = sqlca_.select_one(std::string("SELECT COUNT(*) FROM ITEM WHERE EVENTDATE ") +
                                             c.op + " :d",
                                         {c.limit}, {kind::number});
        ASSERT_EQ(sqlca_.sqlcode(), 0) << sqlca_.sqlerrtext();
        EXPECT_EQ((*r)[0], value(c.count));
    }
}

TEST_P(session_test, sysdate_comes_from_dual) {
    const auto r = sqlca_.select_one("SELECT SYSDATE FROM DUAL", {}, {kind::datetime});
    ASSERT_EQ(sqlca_.sqlcode(), 0) << sqlca_.sqlerrtext();
    ASSERT_TRUE((*r)[0].is_datetime());
    // The SQLite DUAL is a view with a fixed SYSDATE of 2012-06-20 07:03:07, so the exact moment
    // can be checked.
    if (GetParam() == "sqlite") {
        EXPECT_EQ((*r)[0].as_datetime(), at(2012, 6, 20, 7, 3, 7));
        return;
    }
    // The server's clock is the machine's local clock.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1 before building a
    // datetime.
    const auto here =
        at(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
           static_cast<unsigned>(local.tm_mday), local.tm_hour, local.tm_min, local.tm_sec);
    // A five-minute window allows for clock skew and test run time without accepting a date off by
    // hours.
    EXPECT_LT(std::chrono::abs((*r)[0].as_datetime() - here), std::chrono::minutes(5));
}

TEST_P(session_test, cursor_streams_rows_in_order) {
    // The bound limit of 4 keeps ITEMKEY 5 out, and ITEMKEY 4 shows that a NULL QTY comes back as
    // an empty value.
    auto rows = sqlca_.open("SELECT ITEMKEY, QTY FROM ITEM WHERE ITEMKEY <= :last ORDER BY ITEMKEY",
                            {{"last", kind::number, 4}}, {kind::number, kind::number});
    EXPECT_EQ(sqlca_.sqlcode(), 0);
    std::vector<row> got;
    row r;
    while (rows->next(r)) {
        got.push_back(r);
    }
    const std::vector<row> expected = {
        {1, number("2.33333")}, {2, number("0.1")}, {3, number("-1234567.891")}, {4, value()}};
    EXPECT_EQ(got, expected);
    // Calling next again after it returned false must keep returning false rather than restart or
    // throw.
    EXPECT_FALSE(rows->next(r)) << "a finished cursor stays finished";
}

TEST_P(session_test, single_row_selects_run_while_a_cursor_is_open) {
    // A report reads the rows of one query while it looks up values with others.
    auto rows = sqlca_.open("SELECT ITEMKEY FROM ITEM ORDER BY ITEMKEY", {}, {kind::number});
    row r;
    std::vector<value> names;
    while (rows->next(r)) {
        // Each lookup runs on the same session while the outer cursor is mid-read, so select_one
        // must not disturb it.
        const auto name = sqlca_.select_one("SELECT NAME FROM ITEM WHERE ITEMKEY = :k",
                                            {{"k", kind::number, r[0]}}, {kind::text});
        ASSERT_EQ(sqlca_.sqlcode(), 0) << sqlca_.sqlerrtext();
        names.push_back((*name)[0]);
    }
    // ITEMKEY 4 has a NULL name, so the fourth entry is an empty value.
    const std::vector<value> expected = {"Aspirin", "Morphine", "it's :x", value(),
                                         "Z\xC3\xBCrich"};
    EXPECT_EQ(names, expected);
}

TEST_P(session_test, cursor_reports_a_bad_value_when_its_row_is_read) {
    // DOSE holds '1.5', '2', 'lots', '4' as text, so the third row cannot be read as a number.
    auto rows = sqlca_.open("SELECT AMOUNT FROM DOSE ORDER BY DOSEKEY", {}, {kind::number});
    row r;
    ASSERT_TRUE(rows->next(r));
    EXPECT_EQ(r, row{number("1.5")});
    ASSERT_TRUE(rows->next(r));
    EXPECT_EQ(r, row{2});
    // The error is raised by next on the bad row, not by open, so the first two rows are still
    // delivered.
    try {
        rows->next(r);
        ADD_FAILURE() << "'lots' was read as a number";
    } catch (const db_error& e) {
        // 22018 is the standard SQLSTATE for an invalid character value in a cast.
        EXPECT_EQ(e.sqlstate(), "22018");
        EXPECT_EQ(e.statement(), "SELECT AMOUNT FROM DOSE ORDER BY DOSEKEY");
    }
}

TEST_P(session_test, open_throws_a_typed_error_and_sets_the_result_code) {
    struct failing_case {
        const char* name;
        const char* sql;
        std::vector<bind> binds;
        std::vector<kind> kinds;
    };
    const failing_case cases[] = {
        {"syntax error", "SELEKT 1 FROM DUAL", {}, {}},
        {"unknown table", "SELECT A FROM NO_SUCH_TABLE", {}, {}},
        {"unknown bind", "SELECT NAME FROM ITEM WHERE ITEMKEY = :nokey", {}, {}},
        {"kinds do not match the columns",
         "SELECT NAME, QTY FROM ITEM",
         {},
         {kind::text, kind::text, kind::text}},
        {"bind value of the wrong kind",
         "SELECT NAME FROM ITEM WHERE ITEMKEY = :k",
         {{"k", kind::number, "one"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A successful commit first resets sqlcode to 0, so the -1 checked after the attempt can
        // only come from open.
        sqlca_.commit();
        ASSERT_EQ(sqlca_.sqlcode(), 0);
        try {
            sqlca_.open(c.sql, c.binds, c.kinds);
            ADD_FAILURE() << "no error";
        } catch (const db_error& e) {
            // SQLSTATE codes are always five characters, whichever backend raised the error.
            EXPECT_EQ(e.sqlstate().size(), 5u) << e.sqlstate();
            EXPECT_EQ(e.statement(), c.sql);
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        EXPECT_EQ(sqlca_.sqlcode(), -1);
        EXPECT_FALSE(sqlca_.sqlerrtext().empty());
    }
}

// The opening loop shows commit and rollback succeed with no transaction open, twice in a row.
// After that a NOTE row inserted on another connection stays invisible until the session ends its
// read transaction.
TEST_P(session_test, commit_and_rollback_end_the_read_transaction) {
    // Nothing open yet: ending it succeeds, as often as asked.
    for (int i = 0; i < 2; ++i) {
        sqlca_.commit();
        EXPECT_EQ(sqlca_.sqlcode(), 0) << sqlca_.sqlerrtext();
        sqlca_.rollback();
        EXPECT_EQ(sqlca_.sqlcode(), 0) << sqlca_.sqlerrtext();
    }
    // Reads see one snapshot until the transaction ends.
    EXPECT_EQ(count("NOTE"), 0);
    // execute_outside writes on a separate connection, so the change is committed but lies outside
    // this session's snapshot.
    database_->execute_outside("INSERT INTO NOTE VALUES (1)");
    EXPECT_EQ(count("NOTE"), 0) << "a committed change appeared inside the transaction";
    sqlca_.commit();
    EXPECT_EQ(sqlca_.sqlcode(), 0) << sqlca_.sqlerrtext();
    EXPECT_EQ(count("NOTE"), 1);

    database_->execute_outside("INSERT INTO NOTE VALUES (2)");
    EXPECT_EQ(count("NOTE"), 1);
    // Rollback ends the snapshot just as commit does; with nothing written by the session the two
    // differ only in name here.
    sqlca_.rollback();
    EXPECT_EQ(sqlca_.sqlcode(), 0) << sqlca_.sqlerrtext();
    EXPECT_EQ(count("NOTE"), 2);
}

// After disconnect, every call reports failure: the open cursor and open throw db_error, while
// select_one, commit and rollback set sqlcode -1. A second disconnect also fails, and a fresh
// connect makes the session usable again.
TEST_P(session_test, after_disconnect_nothing_reaches_the_database) {
    auto rows = sqlca_.open("SELECT ITEMKEY FROM ITEM ORDER BY ITEMKEY", {}, {kind::number});
    row r;
    ASSERT_TRUE(rows->next(r));

    sqlca_.disconnect();
    EXPECT_FALSE(sqlca_.connected());
    EXPECT_THROW(rows->next(r), db_error) << "a cursor outlived its connection";

    EXPECT_FALSE(sqlca_.select_one("SELECT NAME FROM ITEM", {}, {kind::text}));
    EXPECT_EQ(sqlca_.sqlcode(), -1);
    // The exact message is checked because it is the only way a caller tells a dropped connection
    // from a query error.
    EXPECT_EQ(sqlca_.sqlerrtext(), "not connected");
    EXPECT_THROW(sqlca_.open("SELECT NAME FROM ITEM", {}, {}), db_error);
    sqlca_.commit();
    EXPECT_EQ(sqlca_.sqlcode(), -1);
    sqlca_.rollback();
    EXPECT_EQ(sqlca_.sqlcode(), -1);

    sqlca_.disconnect();
    EXPECT_EQ(sqlca_.sqlcode(), -1) << "disconnecting twice did something";

    EXPECT_EQ(sqlca_.connect(), 0) << sqlca_.sqlerrtext();
    // All five ITEM rows are visible once reconnected.
    EXPECT_EQ(count("ITEM"), 5);
}

TEST_P(session_test, cursor_outliving_its_session_fails_cleanly) {
    std::unique_ptr<cursor> rows;
    {
        // This session lives only inside the block; the cursor it opens outlives it.
        session other;
        database_->configure(other);
        ASSERT_EQ(other.connect(), 0) << other.sqlerrtext();
        rows = other.open("SELECT ITEMKEY FROM ITEM", {}, {});
    }
    row r;
    // next must fail with db_error, not touch a destroyed connection.
    EXPECT_THROW(rows->next(r), db_error);
}

// Reports run the same statement once per discrepancy; the SQLite backend keeps prepared
// statements for that, and nothing of one run may show in the next.

std::vector<value> read_all(cursor& rows) {
    // Collects only the first column of each row until next returns false.
    std::vector<value> got;
    row r;
    while (rows.next(r)) {
        got.push_back(r.at(0));
    }
    return got;
}

// One text used by the reuse tests below; only the :last bind changes between runs.
constexpr const char* keys_up_to =
    "SELECT ITEMKEY FROM ITEM WHERE ITEMKEY <= :last ORDER BY ITEMKEY";

TEST_P(session_test, the_same_statement_with_new_binds_reads_the_rows_of_those_binds) {
    struct reuse_case {
        // A NULL or 0 limit matches no ITEMKEY, since ITEMKEY <= NULL is never true and keys start
        // at 1.
        value last;
        std::vector<value> keys;
        value name; ///< of ITEMKEY = last
    };
    const reuse_case cases[] = {
        {2, {1, 2}, "Morphine"}, {5, {1, 2, 3, 4, 5}, "Z\xC3\xBCrich"},
        {0, {}, value()},        {value(), {}, value()},
        {1, {1}, "Aspirin"},     {4, {1, 2, 3, 4}, value()},
    };
    // Two rounds repeat every case after the statement has already been run with other binds, so
    // leftover bindings or positions would show.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            SCOPED_TRACE(testing::Message() << "round " << round << ", case " << i);
            auto rows = sqlca_.open(keys_up_to, {{"last", kind::number, c.last}}, {kind::number});
            EXPECT_EQ(read_all(*rows), c.keys);
            const auto name = sqlca_.select_one("SELECT NAME FROM ITEM WHERE ITEMKEY = :k",
                                                {{"k", kind::number, c.last}}, {kind::text});
            // With no keys up to last there is no item named by last either, so the lookup returns
            // code 100.
            if (c.keys.empty()) {
                EXPECT_EQ(sqlca_.sqlcode(), 100);
            } else {
                ASSERT_EQ(sqlca_.sqlcode(), 0) << sqlca_.sqlerrtext();
                EXPECT_EQ((*name)[0], c.name);
            }
        }
    }
}

// Two cursors on the identical text are read in turn: after two steps each sits on key 2, and
// "two" with limit 2 is then exhausted while "all" is not.
TEST_P(session_test, cursors_on_the_same_text_read_side_by_side) {
    auto all = sqlca_.open(keys_up_to, {{"last", kind::number, 5}}, {kind::number});
    auto two = sqlca_.open(keys_up_to, {{"last", kind::number, 2}}, {kind::number});
    row a, b;
    ASSERT_TRUE(all->next(a));
    ASSERT_TRUE(two->next(b));
    ASSERT_TRUE(all->next(a));
    ASSERT_TRUE(two->next(b));
    EXPECT_EQ(a, row{2});
    EXPECT_EQ(b, row{2});
    EXPECT_FALSE(two->next(b));
    // A third on the same text while the first is still half-read.
    auto three = sqlca_.open(keys_up_to, {{"last", kind::number, 3}}, {kind::number});
    EXPECT_EQ(read_all(*three), (std::vector<value>{1, 2, 3}));
    EXPECT_EQ(read_all(*all), (std::vector<value>{3, 4, 5}));
    // Dropping all three and opening again must still give a fresh run with the new limit.
    two.reset();
    three.reset();
    all.reset();
    auto again = sqlca_.open(keys_up_to, {{"last", kind::number, 2}}, {kind::number});
    EXPECT_EQ(read_all(*again), (std::vector<value>{1, 2}));
}

// The abandoned cursor stops at key 2; the reopened statement must start again at key 1.
TEST_P(session_test, a_statement_opened_again_starts_from_its_first_row) {
    row r;
    {
        auto abandoned = sqlca_.open(keys_up_to, {{"last", kind::number, 5}}, {kind::number});
        ASSERT_TRUE(abandoned->next(r));
        ASSERT_TRUE(abandoned->next(r));
    }
    EXPECT_EQ(read_all(*sqlca_.open(keys_up_to, {{"last", kind::number, 5}}, {kind::number})),
              (std::vector<value>{1, 2, 3, 4, 5}));

    // A cursor that stopped at a bad value.
    const char* amounts = "SELECT AMOUNT FROM DOSE ORDER BY DOSEKEY";
    // Each attempt fails on the 'lots' row; the second must again begin with 1.5, so a statement
    // left after an error is reset before reuse.
    for (int i = 0; i < 2; ++i) {
        auto rows = sqlca_.open(amounts, {}, {kind::number});
        ASSERT_TRUE(rows->next(r));
        EXPECT_EQ(r, row{number("1.5")}) << "attempt " << i;
        ASSERT_TRUE(rows->next(r));
        EXPECT_THROW(rows->next(r), db_error);
    }

    // A finished cursor that is still alive must leave alone the statement it gave up.
    auto finished = sqlca_.open(keys_up_to, {{"last", kind::number, 1}}, {kind::number});
    EXPECT_EQ(read_all(*finished), (std::vector<value>{1}));
    auto current = sqlca_.open(keys_up_to, {{"last", kind::number, 3}}, {kind::number});
    ASSERT_TRUE(current->next(r));
    EXPECT_EQ(r, row{1});
    // The finished cursor stays finished even after its text is opened again by another cursor.
    EXPECT_FALSE(finished->next(r));
    EXPECT_EQ(read_all(*current), (std::vector<value>{2, 3}));
}

TEST_P(session_test, disconnect_detaches_cursors_whatever_their_statements_state) {
    row r;
    // Opened and released at once, so a statement of this text has already been given back before
    // the next opens.
    sqlca_.open(keys_up_to, {{"last", kind::number, 2}}, {kind::number}).reset();
    auto finished = sqlca_.open(keys_up_to, {{"last", kind::number, 1}}, {kind::number});
    EXPECT_EQ(read_all(*finished), (std::vector<value>{1}));
    auto half_read = sqlca_.open(keys_up_to, {{"last", kind::number, 3}}, {kind::number});
    ASSERT_TRUE(half_read->next(r));

    sqlca_.disconnect();
    // Both the half-read and the finished cursor fail once the session has disconnected.
    EXPECT_THROW(half_read->next(r), db_error);
    EXPECT_THROW(finished->next(r), db_error);

    ASSERT_EQ(sqlca_.connect(), 0) << sqlca_.sqlerrtext();
    EXPECT_EQ(read_all(*sqlca_.open(keys_up_to, {{"last", kind::number, 2}}, {kind::number})),
              (std::vector<value>{1, 2}));
    // After reconnecting, the old cursor still throws instead of reading from the new connection.
    EXPECT_THROW(half_read->next(r), db_error) << "an old cursor reached the new connection";
}

// 40 texts differ only by the trailing "AND i = i" clause. Key i % 5 + 1 picks the name: i = 7
// asks for key 3 and expects "it's :x". The second round runs the texts in reverse order.
TEST_P(session_test, more_distinct_statements_than_are_kept_all_run) {
    // Each text differs; the key it asks for and the name it must find vary with it.
    const std::vector<value> names = {"Aspirin", "Morphine", "it's :x", value(), "Z\xC3\xBCrich"};
    const auto statement = [](int i) {
        return "SELECT NAME FROM ITEM WHERE ITEMKEY = :k AND " + std::to_string(i) + " = " +
               std::to_string(i);
    };
    constexpr int distinct = 40;
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < distinct; ++n) {
            const int i = round == 0 ? n : distinct - 1 - n;
            const auto found =
                sqlca_.select_one(statement(i), {{"k", kind::number, i % 5 + 1}}, {kind::text});
            ASSERT_EQ(sqlca_.sqlcode(), 0) << i << ": " << sqlca_.sqlerrtext();
            EXPECT_EQ((*found)[0], names[static_cast<std::size_t>(i % 5)]) << i;
        }
    }
    // As many open at once, given back together.
    std::vector<std::unique_ptr<cursor>> open;
    for (int i = 0; i < distinct; ++i) {
        open.push_back(sqlca_.open(statement(i), {{"k", kind::number, i % 5 + 1}}, {kind::text}));
    }
    for (int i = 0; i < distinct; ++i) {
        row r;
        ASSERT_TRUE(open[static_cast<std::size_t>(i)]->next(r)) << i;
        EXPECT_EQ(r[0], names[static_cast<std::size_t>(i % 5)]) << i;
    }
    open.clear();
    for (int i = 0; i < distinct; ++i) {
        const auto found =
            sqlca_.select_one(statement(i), {{"k", kind::number, 5 - i % 5}}, {kind::text});
        ASSERT_EQ(sqlca_.sqlcode(), 0) << i << ": " << sqlca_.sqlerrtext();
        EXPECT_EQ((*found)[0], names[static_cast<std::size_t>(4 - i % 5)]) << i;
    }
}

// The parameter string doubles as the test name suffix and as the value GetParam compares in
// SetUp.
INSTANTIATE_TEST_SUITE_P(backends, session_test, testing::Values("sqlite", "mariadb"),
                         [](const auto& backend) { return backend.param; });

} // namespace
} // namespace platform::db
