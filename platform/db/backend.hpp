#pragma once

#include "platform/db/cursor_registry.hpp"
#include "platform/db/session.hpp"

#include <memory>
#include <string>
#include <vector>

namespace platform::db {

/// One logged-on connection. Every failure is thrown as db_error; the session turns it into
/// its result code. Transactions behave as a client session without autocommit: the first
/// statement after log-on, commit or rollback opens one, and commit or rollback with none
/// open succeeds.
class backend {
public:
    virtual ~backend() = default;
    /// Runs a query; `kinds` is empty or has one kind per result column.
    virtual std::unique_ptr<cursor> open(const std::string& sql, const std::vector<bind>& binds,
                                         const std::vector<kind>& kinds) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    /// Rolls back what is open, releases every cursor's statement and logs off. Never throws.
    virtual void close() noexcept = 0;
};

/// Log-on; throws db_error when refused.
std::unique_ptr<backend> connect_sqlite(const std::string& path);
std::unique_ptr<backend> connect_odbc(const std::string& connection_string);

} // namespace platform::db
