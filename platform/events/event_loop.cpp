/*
 * Runs the application's start-up, then drains the posted steps in FIFO order; steps posted by a
 * running step join the back of the queue. When the queue is empty, or an exception stops the run,
 * every window is marked closed, close runs, and the exit status is returned.
 */
#include "platform/events/event_loop.hpp"

namespace platform::events {

void event_loop::adopt(std::unique_ptr<window> w) {
    w->open_ = true;
    windows_.push_back(std::move(w));
}

void event_loop::post(std::function<void()> step) {
    queue_.push_back(std::move(step));
}

std::size_t event_loop::open_windows() const {
    std::size_t n = 0;
    for (const auto& w : windows_) {
        n += w->is_open() ? 1 : 0;
    }
    return n;
}

int event_loop::run(application& app) {
    try {
        app.open();
        while (!queue_.empty()) {
            auto step = std::move(queue_.front());
            queue_.pop_front();
            step();
        }
    } catch (...) {
        // An unhandled error ends the run at once: nothing queued runs any more.
        queue_.clear();
        app.systemerror(std::current_exception());
    }
    // Marks every window closed before close runs, so is_open reads false inside it even for
    // windows never closed by hand.
    for (auto& w : windows_) {
        w->open_ = false;
    }
    app.close();
    return app.exit_status();
}

} // namespace platform::events
