/*
 * Tests the order in which event_loop runs window events. recording_app opens a recording_window
 * through the loop, and every handler appends to the shared journal, so each test clears it first
 * and compares the whole sequence. A triggered event runs inside the calling step and hands back
 * its handler's value. A posted event waits until the running step and the app's open have
 * returned. A handler that throws ends the run: systemerror runs, then close, and the queued
 * events are dropped.
 */
#include "platform/events/event_loop.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::events::event_loop;

// Global so the window's handlers and the app write into one sequence; each test clears it before
// running the loop.
std::vector<std::string> journal;

class recording_window : public platform::events::window {
public:
    explicit recording_window(event_loop& loop, bool fail_in_second = false)
        : window(loop), fail_in_second_(fail_in_second) {
        define_event("ue_first", [this] {
            journal.push_back("first");
            // Posted from inside a triggered handler, yet "later" lands after "app open returns",
            // not before "first returns".
            postevent("ue_later");
            journal.push_back("first returns");
            return 7L;
        });
        define_event("ue_second", [this] {
            journal.push_back("second");
            if (fail_in_second_) {
                throw std::runtime_error("broken");
            }
            return 0L;
        });
        define_event("ue_later", [] {
            journal.push_back("later");
            return 0L;
        });
        define_event("ue_close", [this] {
            journal.push_back("close window");
            close();
            return 0L;
        });
    }
    void open(const std::string& parameter) override {
        journal.push_back("open " + parameter);
        // The upper-case name still reaches ue_first, and the handler's 7 comes back as the
        // result.
        result = triggerevent("UE_FIRST");
        // No handler is defined under this name; the test expects -1.
        missing = triggerevent("ue_missing");
        triggerevent("ue_second");
        // Queued behind ue_later; closing the window here is why the app's close reports 0 open
        // windows.
        postevent("ue_close");
        journal.push_back("open returns");
    }
    long result = 0;
    long missing = 0;

private:
    bool fail_in_second_;
};

class recording_app : public platform::events::application {
public:
    recording_app(event_loop& loop, bool fail) : loop_(loop), fail_(fail) {}
    void open() override {
        window = &loop_.open<recording_window>("Report", fail_);
        journal.push_back("app open returns");
    }
    void close() override { journal.push_back("app close, windows open: " + std::to_string(loop_.open_windows())); }
    void systemerror(const std::exception_ptr&) override {
        journal.push_back("systemerror");
        stopped_ = true;
    }
    // The failing test expects run to return 3 because systemerror set stopped_.
    int exit_status() const override { return stopped_ ? 3 : 0; }
    recording_window* window = nullptr;

private:
    event_loop& loop_;
    bool fail_;
    bool stopped_ = false;
};

TEST(EventLoop, TriggeredEventsRunAtOncePostedOnesAfterTheRunningStep) {
    journal.clear();
    event_loop loop;
    recording_app app(loop, false);
    EXPECT_EQ(loop.run(app), 0);
    const std::vector<std::string> expected = {
        "open Report", "first", "first returns", "second", "open returns", "app open returns",
        "later", "close window", "app close, windows open: 0"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(app.window->result, 7);
    EXPECT_EQ(app.window->missing, -1);
}

TEST(EventLoop, RuntimeErrorStopsTheRunRunsSystemErrorThenClose) {
    journal.clear();
    event_loop loop;
    recording_app app(loop, true);
    EXPECT_EQ(loop.run(app), 3);
    // Nothing after the failing step runs: neither the rest of the open step nor the queue.
    const std::vector<std::string> expected = {"open Report", "first", "first returns", "second",
                                               "systemerror", "app close, windows open: 0"};
    EXPECT_EQ(journal, expected);
}

} // namespace
