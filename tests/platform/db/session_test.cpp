#include "platform/db/session.hpp"
#include "test_databases.hpp"
#include "tests/support/servers.hpp"

#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace platform::db {
namespace {

datetime at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return *make_datetime(y, mo, d, h, mi, s);
}

decimal number(const char* text) {
    return *decimal::parse(text);
}

// Every test here runs once on the SQLite file and once on MariaDB over ODBC.
class session_test : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "mariadb") {
            CNTVAR_REQUIRE_MARIADB(admin);
            database_ = db_test::make_mariadb_database(admin);
        } else {
            database_ = db_test::make_sqlite_database();
        }
        database_->configure(sqlca_);
        ASSERT_EQ(sqlca_.connect(), 0) << sqlca_.sqlerrtext();
    }

    long count(const std::string& table) {
        const auto r = sqlca_.select_one("SELECT COUNT(*) FROM " + table, {}, {kind::number});
        EXPECT_EQ(sqlca_.sqlcode(), 0) << sqlca_.sqlerrtext();
        return r ? static_cast<long>(*(*r)[0].as_number().to_int64()) : -1;
    }

    std::unique_ptr<db_test::test_database> database_;
    session sqlca_;
};

struct select_case {
    const char* name;
    const char* sql;
    std::vector<bind> binds;
    std::vector<kind> kinds;
    int sqlcode;
    row expected; ///< compared when sqlcode is 0
};

TEST_P(session_test, select_one_gives_the_row_and_its_result_code) {
    const std::string long_text(10000, 'x');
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
        const auto result = sqlca_.select_one(c.sql, c.binds, c.kinds);
        ASSERT_EQ(sqlca_.sqlcode(), c.sqlcode) << sqlca_.sqlerrtext();
        EXPECT_EQ(result.has_value(), c.sqlcode == 0);
        if (c.sqlcode == 0 && result) {
            EXPECT_EQ(*result, c.expected);
        }
        if (c.sqlcode == -1) {
            EXPECT_FALSE(sqlca_.sqlerrtext().empty());
        }
    }
}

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
    if (GetParam() == "sqlite") {
        EXPECT_EQ((*r)[0].as_datetime(), at(2012, 6, 20, 7, 3, 7));
        return;
    }
    // The server's clock is the machine's local clock.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const auto here =
        at(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
           static_cast<unsigned>(local.tm_mday), local.tm_hour, local.tm_min, local.tm_sec);
    EXPECT_LT(std::chrono::abs((*r)[0].as_datetime() - here), std::chrono::minutes(5));
}

TEST_P(session_test, cursor_streams_rows_in_order) {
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
    EXPECT_FALSE(rows->next(r)) << "a finished cursor stays finished";
}

TEST_P(session_test, single_row_selects_run_while_a_cursor_is_open) {
    // A report reads the rows of one query while it looks up values with others.
    auto rows = sqlca_.open("SELECT ITEMKEY FROM ITEM ORDER BY ITEMKEY", {}, {kind::number});
    row r;
    std::vector<value> names;
    while (rows->next(r)) {
        const auto name = sqlca_.select_one("SELECT NAME FROM ITEM WHERE ITEMKEY = :k",
                                            {{"k", kind::number, r[0]}}, {kind::text});
        ASSERT_EQ(sqlca_.sqlcode(), 0) << sqlca_.sqlerrtext();
        names.push_back((*name)[0]);
    }
    const std::vector<value> expected = {"Aspirin", "Morphine", "it's :x", value(),
                                         "Z\xC3\xBCrich"};
    EXPECT_EQ(names, expected);
}

TEST_P(session_test, cursor_reports_a_bad_value_when_its_row_is_read) {
    auto rows = sqlca_.open("SELECT AMOUNT FROM DOSE ORDER BY DOSEKEY", {}, {kind::number});
    row r;
    ASSERT_TRUE(rows->next(r));
    EXPECT_EQ(r, row{number("1.5")});
    ASSERT_TRUE(rows->next(r));
    EXPECT_EQ(r, row{2});
    try {
        rows->next(r);
        ADD_FAILURE() << "'lots' was read as a number";
    } catch (const db_error& e) {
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
        sqlca_.commit();
        ASSERT_EQ(sqlca_.sqlcode(), 0);
        try {
            sqlca_.open(c.sql, c.binds, c.kinds);
            ADD_FAILURE() << "no error";
        } catch (const db_error& e) {
            EXPECT_EQ(e.sqlstate().size(), 5u) << e.sqlstate();
            EXPECT_EQ(e.statement(), c.sql);
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        EXPECT_EQ(sqlca_.sqlcode(), -1);
        EXPECT_FALSE(sqlca_.sqlerrtext().empty());
    }
}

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
    database_->execute_outside("INSERT INTO NOTE VALUES (1)");
    EXPECT_EQ(count("NOTE"), 0) << "a committed change appeared inside the transaction";
    sqlca_.commit();
    EXPECT_EQ(sqlca_.sqlcode(), 0) << sqlca_.sqlerrtext();
    EXPECT_EQ(count("NOTE"), 1);

    database_->execute_outside("INSERT INTO NOTE VALUES (2)");
    EXPECT_EQ(count("NOTE"), 1);
    sqlca_.rollback();
    EXPECT_EQ(sqlca_.sqlcode(), 0) << sqlca_.sqlerrtext();
    EXPECT_EQ(count("NOTE"), 2);
}

TEST_P(session_test, after_disconnect_nothing_reaches_the_database) {
    auto rows = sqlca_.open("SELECT ITEMKEY FROM ITEM ORDER BY ITEMKEY", {}, {kind::number});
    row r;
    ASSERT_TRUE(rows->next(r));

    sqlca_.disconnect();
    EXPECT_FALSE(sqlca_.connected());
    EXPECT_THROW(rows->next(r), db_error) << "a cursor outlived its connection";

    EXPECT_FALSE(sqlca_.select_one("SELECT NAME FROM ITEM", {}, {kind::text}));
    EXPECT_EQ(sqlca_.sqlcode(), -1);
    EXPECT_EQ(sqlca_.sqlerrtext(), "not connected");
    EXPECT_THROW(sqlca_.open("SELECT NAME FROM ITEM", {}, {}), db_error);
    sqlca_.commit();
    EXPECT_EQ(sqlca_.sqlcode(), -1);
    sqlca_.rollback();
    EXPECT_EQ(sqlca_.sqlcode(), -1);

    sqlca_.disconnect();
    EXPECT_EQ(sqlca_.sqlcode(), -1) << "disconnecting twice did something";

    EXPECT_EQ(sqlca_.connect(), 0) << sqlca_.sqlerrtext();
    EXPECT_EQ(count("ITEM"), 5);
}

TEST_P(session_test, cursor_outliving_its_session_fails_cleanly) {
    std::unique_ptr<cursor> rows;
    {
        session other;
        database_->configure(other);
        ASSERT_EQ(other.connect(), 0) << other.sqlerrtext();
        rows = other.open("SELECT ITEMKEY FROM ITEM", {}, {});
    }
    row r;
    EXPECT_THROW(rows->next(r), db_error);
}

INSTANTIATE_TEST_SUITE_P(backends, session_test, testing::Values("sqlite", "mariadb"),
                         [](const auto& backend) { return backend.param; });

} // namespace
} // namespace platform::db
