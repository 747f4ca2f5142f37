#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform::events {

class event_loop;

/// A window of the program: an object with named events, opened with one text parameter.
/// Unattended programs never show it; it exists to carry state and run its events.
class window {
public:
    explicit window(event_loop& loop) : loop_(&loop) {}
    virtual ~window();
    window(const window&) = delete;
    window& operator=(const window&) = delete;

    /// The open step, run synchronously by `event_loop::open`.
    virtual void open(const std::string& parameter) = 0;

    /// Runs the named event at once and returns its result; -1 when the window has no event
    /// of that name. Names are compared without regard to case.
    long triggerevent(std::string_view name);
    /// Queues the named event behind the running step. 1 when queued, -1 when unknown.
    int postevent(std::string_view name);

    /// Closes the window: it no longer counts as open and no queued event of it runs.
    void close();
    bool is_open() const { return open_; }

protected:
    /// Makes an event known by its name.
    void define_event(std::string name, std::function<long()> body);
    event_loop& loop() { return *loop_; }

private:
    friend class event_loop;
    struct ci_less {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    event_loop* loop_;
    std::map<std::string, std::function<long()>, ci_less> events_;
    bool open_ = false;
};

} // namespace platform::events
