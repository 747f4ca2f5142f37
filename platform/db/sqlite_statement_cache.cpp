#include "platform/db/sqlite_statement_cache.hpp"

#include <sqlite3.h>

namespace platform::db {

sqlite_statement_cache::sqlite_statement_cache(std::size_t capacity) : capacity_(capacity) {}

sqlite3_stmt* sqlite_statement_cache::take(const std::string& text) {
    const auto found = by_text_.find(text);
    if (found == by_text_.end()) {
        return nullptr;
    }
    const auto position = found->second;
    sqlite3_stmt* statement = position->statement;
    by_text_.erase(found);
    recent_.erase(position);
    return statement;
}

void sqlite_statement_cache::give_back(const std::string& text, sqlite3_stmt* statement) noexcept {
    if (statement == nullptr) {
        return;
    }
    // Reset ends a half-done read as finalizing would; the error it may repeat from the last
    // step was already reported by the cursor.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (capacity_ == 0 || by_text_.contains(text)) {
        sqlite3_finalize(statement);
        return;
    }
    try {
        recent_.push_front({text, statement});
        by_text_.emplace(recent_.front().text, recent_.begin());
    } catch (...) {
        // Out of memory only costs the next open a prepare.
        if (!recent_.empty() && recent_.front().statement == statement) {
            recent_.pop_front();
        }
        sqlite3_finalize(statement);
        return;
    }
    if (recent_.size() > capacity_) {
        const entry& oldest = recent_.back();
        by_text_.erase(oldest.text);
        sqlite3_finalize(oldest.statement);
        recent_.pop_back();
    }
}

void sqlite_statement_cache::clear() noexcept {
    for (const auto& e : recent_) {
        sqlite3_finalize(e.statement);
    }
    by_text_.clear();
    recent_.clear();
}

} // namespace platform::db
