#pragma once

#include "platform/db/session.hpp"

#include <vector>

namespace platform::db {

class cursor_registry;

/// A cursor that holds a statement of a connection. When the connection goes away first, the
/// registry detaches it: its statement is released and `next` then throws db_error instead
/// of touching a closed connection.
class registered_cursor : public cursor {
public:
    explicit registered_cursor(cursor_registry& registry);
    ~registered_cursor() override;
    registered_cursor(const registered_cursor&) = delete;
    registered_cursor& operator=(const registered_cursor&) = delete;

    /// Called by the registry before the connection closes.
    void detach() noexcept;

protected:
    bool attached() const { return registry_ != nullptr; }
    /// Frees the backend statement; called once, by detach or by the derived destructor.
    virtual void release() noexcept = 0;
    /// Throws db_error when the session has disconnected since `open`.
    void require_attached(const std::string& statement) const;

private:
    cursor_registry* registry_;
};

/// The cursors open on one connection.
class cursor_registry {
public:
    cursor_registry() = default;
    cursor_registry(const cursor_registry&) = delete;
    cursor_registry& operator=(const cursor_registry&) = delete;
    ~cursor_registry() { detach_all(); }

    void detach_all() noexcept;

private:
    friend class registered_cursor;
    std::vector<registered_cursor*> open_;
};

} // namespace platform::db
