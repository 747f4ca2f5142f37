#include "app/a_arpts.hpp"

#include "app/exit_status.hpp"
#include "app/globals.hpp"
#include "app/print_jobs.hpp"
#include "run/w_autorpt.hpp"

void a_arpts::open() {
    gs_app_short_name = "KTO";
    gs_ini_file = "kto.ini";
    loop_.open<w_autorpt>("Discrepancy Report");
}

void a_arpts::systemerror(const std::exception_ptr&) {
    // Unattended: no message, no log. The error ends the run; close follows. A job the run
    // had opened is cancelled rather than delivered half-printed.
    stopped_by_error_ = true;
    abandon_print_jobs();
}

void a_arpts::close() {
    sqlca.disconnect();
    if (stopped_by_error_) {
        status_ = exit_runtime_error;
    } else if (gw_autorpt == nullptr) {
        status_ = exit_runtime_error;
    } else {
        status_ = gw_autorpt->outcome();
    }
}
