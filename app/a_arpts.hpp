#pragma once

#include "platform/events/event_loop.hpp"

/// The application object: sets the global constants, opens the report run window and ends
/// the program when that window has closed or a runtime error stopped the run.
class a_arpts : public platform::events::application {
public:
    explicit a_arpts(platform::events::event_loop& loop) : loop_(loop) {}

    void open() override;
    void close() override;
    void systemerror(const std::exception_ptr& error) override;
    int exit_status() const override { return status_; }

private:
    platform::events::event_loop& loop_;
    bool stopped_by_error_ = false;
    int status_ = 0;
};
