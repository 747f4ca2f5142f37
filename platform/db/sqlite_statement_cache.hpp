#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3_stmt;

namespace platform::db {

/// Prepared SQLite statements that no cursor is using, keyed by their positional text, so that
/// a statement run again and again is prepared once. Holds at most `capacity` statements;
/// giving back one more finalizes the one given back longest ago. Not thread-safe, like the
/// connection it belongs to.
class sqlite_statement_cache {
public:
    explicit sqlite_statement_cache(std::size_t capacity);
    ~sqlite_statement_cache() { clear(); }
    sqlite_statement_cache(const sqlite_statement_cache&) = delete;
    sqlite_statement_cache& operator=(const sqlite_statement_cache&) = delete;

    /// Removes the statement kept for `text` and hands it over; null when none is kept. The
    /// caller owns it until it gives it back (or finalizes it).
    sqlite3_stmt* take(const std::string& text);

    /// Resets `statement` (prepared from `text`), clears its bindings and keeps it. When one
    /// is already kept for `text`, `statement` is finalized instead. Null does nothing.
    void give_back(const std::string& text, sqlite3_stmt* statement) noexcept;

    /// Finalizes every kept statement; must run before the connection closes.
    void clear() noexcept;

private:
    struct entry {
        std::string text;
        sqlite3_stmt* statement;
    };
    std::size_t capacity_;
    std::list<entry> recent_; ///< most recently given back first
    std::unordered_map<std::string_view, std::list<entry>::iterator> by_text_;
};

} // namespace platform::db
