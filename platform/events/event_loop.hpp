#pragma once

#include "platform/events/window.hpp"

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::events {

/// The program's life as an application object sees it.
class application {
public:
    virtual ~application() = default;
    /// Start-up: typically opens the first window.
    virtual void open() = 0;
    /// Runs once when the last window has closed, and after a system-error stop.
    virtual void close() = 0;
    /// Runs when any step raised an exception nothing handled. No further step runs after
    /// it; `close` follows.
    virtual void systemerror(const std::exception_ptr& error) = 0;
    /// The process exit status once `close` has run.
    virtual int exit_status() const = 0;
};

/// A single-threaded event loop: posted steps run one after another in the order posted,
/// each after the step that posted it has returned. The program ends when no window is open
/// and nothing is queued; an exception escaping any step stops it in order (systemerror,
/// then close).
class event_loop {
public:
    /// Runs the application to its end and returns its exit status.
    int run(application& app);

    /// Creates a window, counts it as open and runs its open step synchronously with the
    /// parameter. The loop owns the window until the program ends, so a reference held by
    /// another window stays valid after `close`.
    template <class W, class... Args> W& open(const std::string& parameter, Args&&... args) {
        auto created = std::make_unique<W>(*this, std::forward<Args>(args)...);
        W& w = *created;
        adopt(std::move(created));
        w.open(parameter);
        return w;
    }

    /// Queues a step.
    void post(std::function<void()> step);

    /// Number of windows open now.
    std::size_t open_windows() const;

private:
    void adopt(std::unique_ptr<window> w);
    std::vector<std::unique_ptr<window>> windows_;
    std::deque<std::function<void()>> queue_;
};

} // namespace platform::events
