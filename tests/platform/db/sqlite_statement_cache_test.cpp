/*
 * Tests sqlite_statement_cache directly on an in-memory SQLite connection. take hands out a kept
 * statement for an exact text or nullptr, and a taken statement is removed until it is given back.
 * give_back keeps one statement per text up to the capacity and finalizes the rest, dropping the
 * least recently given back. Every statement the cache keeps is finalized by clear or its
 * destructor. TearDown's plain sqlite3_close returns SQLITE_BUSY while any statement is
 * unfinalized, so a leak in the cache fails the test.
 */
#include "platform/db/sqlite_statement_cache.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

namespace platform::db {
namespace {

// Every statement a test prepares must be finalized by the cache or the test: closing the
// connection with sqlite3_close (not _v2) fails while one is left.
class statement_cache_test : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
    void TearDown() override {
        // Every statement handed to the cache or prepared here must be finalized by now for this
        // close to return SQLITE_OK.
        EXPECT_EQ(sqlite3_close(db_), SQLITE_OK) << "a statement was left unfinalized";
    }

    // A failed prepare is reported but returns a null statement, which the cache tests then
    // receive.
    sqlite3_stmt* prepare(const std::string& text) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, text.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
        return statement;
    }

    sqlite3* db_ = nullptr;
};

// Valid only while the current row stays on the statement; the text is copied into a std::string
// at once.
std::string text_of(sqlite3_stmt* statement, int column) {
    return reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
}

TEST_F(statement_cache_test, a_statement_given_back_half_read_comes_back_from_its_first_row) {
    const std::string text =
        "SELECT coalesce(?1, 'unbound'), x FROM (SELECT 1 AS x UNION ALL SELECT 2) ORDER BY x";
    sqlite_statement_cache cache(4);
    // Empty at first: take must report a miss with nullptr.
    EXPECT_EQ(cache.take(text), nullptr) << "an empty cache handed out a statement";

    sqlite3_stmt* statement = prepare(text);
    // SQLITE_STATIC is enough because the literal outlives the statement.
    ASSERT_EQ(sqlite3_bind_text(statement, 1, "bound", -1, SQLITE_STATIC), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    ASSERT_EQ(text_of(statement, 0), "bound");
    cache.give_back(text, statement);

    // Lookup is by exact text, so a trailing space is a different key.
    EXPECT_EQ(cache.take(text + " "), nullptr) << "another text found this statement";
    sqlite3_stmt* again = cache.take(text);
    ASSERT_EQ(again, statement) << "the statement was prepared for nothing";
    EXPECT_EQ(cache.take(text), nullptr) << "a statement in use was handed out twice";
    ASSERT_EQ(sqlite3_step(again), SQLITE_ROW);
    // The cache must reset the statement and clear its bindings on give_back or take, so ?1 is
    // NULL and coalesce yields 'unbound'.
    EXPECT_EQ(text_of(again, 0), "unbound") << "the last binding stayed";
    // Stepping again from the first row yields x = 1, not the 2 where the half-read statement
    // stopped.
    EXPECT_EQ(sqlite3_column_int(again, 1), 1) << "the statement went on where it stopped";
    sqlite3_finalize(again);
}

TEST_F(statement_cache_test, keeps_the_statements_given_back_last) {
    // Room for two texts; the third given back evicts and finalizes the least recently given back.
    sqlite_statement_cache cache(2);
    cache.give_back("SELECT 1", prepare("SELECT 1"));
    cache.give_back("SELECT 2", prepare("SELECT 2"));
    // Using "SELECT 1" again makes "SELECT 2" the one given back longest ago.
    cache.give_back("SELECT 1", cache.take("SELECT 1"));
    cache.give_back("SELECT 3", prepare("SELECT 3"));

    EXPECT_EQ(cache.take("SELECT 2"), nullptr) << "the least recently used one was kept";
    for (const std::string text : {"SELECT 1", "SELECT 3"}) {
        sqlite3_stmt* kept = cache.take(text);
        ASSERT_NE(kept, nullptr) << text << " was dropped";
        ASSERT_EQ(sqlite3_step(kept), SQLITE_ROW);
        EXPECT_EQ(std::string("SELECT ") + text_of(kept, 0), text)
            << "a statement under the wrong text";
        sqlite3_finalize(kept);
    }
}

TEST_F(statement_cache_test, keeps_one_statement_per_text_and_finalizes_the_rest) {
    sqlite_statement_cache cache(4);
    // Two cursors on the same text had a statement each; both come back.
    cache.give_back("SELECT 1", prepare("SELECT 1"));
    // The second statement for the same text is finalized rather than kept, so only one can be
    // taken and TearDown still closes.
    cache.give_back("SELECT 1", prepare("SELECT 1"));
    sqlite3_stmt* kept = cache.take("SELECT 1");
    EXPECT_NE(kept, nullptr);
    EXPECT_EQ(cache.take("SELECT 1"), nullptr);
    sqlite3_finalize(kept);

    // A null statement is accepted and leaves nothing to take.
    cache.give_back("SELECT 2", nullptr);
    EXPECT_EQ(cache.take("SELECT 2"), nullptr);
}

TEST_F(statement_cache_test, clearing_and_destruction_finalize_what_is_kept) {
    sqlite_statement_cache outer(3);
    {
        // The destructor of inner must finalize both kept statements before the connection closes.
        sqlite_statement_cache inner(3);
        inner.give_back("SELECT 1", prepare("SELECT 1"));
        inner.give_back("SELECT 2", prepare("SELECT 2"));
    }
    outer.give_back("SELECT 1", prepare("SELECT 1"));
    outer.clear();
    EXPECT_EQ(outer.take("SELECT 1"), nullptr) << "a finalized statement could be handed out";
    // Teardown closes the connection only if nothing was left over.
}

TEST_F(statement_cache_test, without_room_nothing_is_kept) {
    // With capacity zero each statement given back is finalized at once.
    sqlite_statement_cache cache(0);
    cache.give_back("SELECT 1", prepare("SELECT 1"));
    EXPECT_EQ(cache.take("SELECT 1"), nullptr);
}

} // namespace
} // namespace platform::db
