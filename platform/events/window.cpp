#include "platform/events/window.hpp"

#include "platform/events/event_loop.hpp"

#include <algorithm>
#include <cctype>

namespace platform::events {

window::~window() = default;

bool window::ci_less::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

void window::define_event(std::string name, std::function<long()> body) {
    events_.insert_or_assign(std::move(name), std::move(body));
}

long window::triggerevent(std::string_view name) {
    const auto found = events_.find(name);
    if (found == events_.end()) {
        return -1;
    }
    return found->second();
}

int window::postevent(std::string_view name) {
    const auto found = events_.find(name);
    if (found == events_.end()) {
        return -1;
    }
    // The queued step looks the window's state up when it runs: a window closed in the
    // meantime takes no more events.
    loop_->post([this, body = found->second] {
        if (open_) {
            body();
        }
    });
    return 1;
}

void window::close() {
    open_ = false;
}

} // namespace platform::events
