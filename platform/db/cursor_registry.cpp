/*
 * Ties cursors to the connection whose statements they hold. Each cursor adds itself to the
 * registry's list when it is built and removes itself when it is destroyed. Before the connection
 * closes, detach_all releases every listed statement and cuts each cursor's link, so later
 * destruction or reads never reach a registry that is gone.
 */
#include "platform/db/cursor_registry.hpp"

#include <algorithm>

namespace platform::db {

registered_cursor::registered_cursor(cursor_registry& registry) : registry_(&registry) {
    registry.open_.push_back(this);
}

registered_cursor::~registered_cursor() {
    if (registry_ != nullptr) {
        auto& open = registry_->open_;
        // Runs only while attached. After detach the registry may already be destroyed, so its
        // list must not be touched.
        open.erase(std::remove(open.begin(), open.end(), this), open.end());
    }
}

void registered_cursor::detach() noexcept {
    if (registry_ != nullptr) {
        // Releases the statement while the connection is still alive. Clearing registry_
        // afterwards keeps a second detach from releasing it again.
        release();
        registry_ = nullptr;
    }
}

void registered_cursor::require_attached(const std::string& statement) const {
    if (registry_ == nullptr) {
        throw db_error("08003", 0, "not connected: the session disconnected", statement);
    }
}

// Detaching only clears each cursor's own pointer, so the list is walked unchanged and then
// emptied in one step.
void cursor_registry::detach_all() noexcept {
    // Detaching does not touch the list, so it can be walked and then cleared.
    for (auto* c : open_) {
        c->detach();
    }
    open_.clear();
}

} // namespace platform::db
