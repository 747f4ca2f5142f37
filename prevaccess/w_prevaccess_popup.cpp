#include "prevaccess/w_prevaccess_popup.hpp"

#include "app/globals.hpp"

#include <chrono>

using platform::engine::buffer;

w_prevaccess_popup::w_prevaccess_popup() {
    register_prevaccess_definitions();
    dw_1.set_dataobject("dtb_prevaccess_w_hdr");
}

w_prevaccess_popup::~w_prevaccess_popup() = default;

std::unique_ptr<ds_prev_access> w_prevaccess_popup::create_ids_pa_() {
    return std::make_unique<ds_prev_access>();
}

long w_prevaccess_popup::ue_retrieve() {
    // No busy pointer: the run is unattended and nothing is on screen.
    if (!ids_pa) {
        ids_pa = create_ids_pa_();
        ids_pa->settransobject(sqlca);
    }
    dw_1.reset();

    long l_rows_moved = 0;
    long l_retrieve_loops = 0;
    // A 16-bit day count would step past 32767 before it reached a setting above 32759 and
    // wrap. `long` holds at least 32 bits and the count never exceeds the 16-bit setting by
    // more than 14, so every setting ends the search on its own day.
    long i_days_back = 0;
    const long earliest_query_day = ii_earliest_query_day;
    std::optional<platform::date> discrepancy_day;
    if (idtt_event_date) {
        discrepancy_day = platform::date_of(*idtt_event_date);
    }
    std::optional<platform::date> dt_begin_date;
    std::optional<platform::date> dt_last_begin_date;
    std::optional<platform::datetime> dtt_later_datetime;
    bool b_retrieve_more = true;

    while (b_retrieve_more) {
        ++l_retrieve_loops;
        ids_pa->reset();

        if (l_retrieve_loops == 1) {
            dtt_later_datetime = idtt_event_date;
            dt_begin_date = discrepancy_day;
            if (earliest_query_day == 0) {
                b_retrieve_more = false;
            }
        } else {
            switch (l_retrieve_loops) {
            case 2:
                i_days_back = 1;
                break;
            case 3:
                i_days_back = 6;
                break;
            case 4:
                i_days_back = 13;
                break;
            default:
                i_days_back += 14;
                break;
            }
            if (i_days_back >= earliest_query_day) {
                i_days_back = earliest_query_day;
                b_retrieve_more = false;
            }
            dt_begin_date.reset();
            if (discrepancy_day) {
                dt_begin_date = platform::add_days(*discrepancy_day, -i_days_back);
            }
            // The later bound is the last second of the day before the previous slice's
            // earlier bound: an access at exactly 23:59:59 or 00:00:00 there falls between
            // the two slices, as it always has.
            dtt_later_datetime.reset();
            if (dt_last_begin_date) {
                using namespace std::chrono_literals;
                dtt_later_datetime =
                    platform::datetime{platform::add_days(*dt_last_begin_date, -1)} + 23h + 59min +
                    59s;
            }
        }

        const long l_rows = ids_pa->retrieve(il_logpos, il_controllerkey, il_spkey, il_physpos,
                                             dtt_later_datetime, dt_begin_date);
        for (long l_row = 1; l_row <= l_rows; ++l_row) {
            // Always the first row: the data set shrinks by one with every move.
            ids_pa->rowsmove(1, 1, buffer::primary, dw_1, l_rows_moved + 1, buffer::primary);
            ++l_rows_moved;
            if (l_rows_moved >= ii_previous_accesses) {
                b_retrieve_more = false;
                break;
            }
        }
        dt_last_begin_date = dt_begin_date;
    }

    dw_1.setredraw(true);
    return l_rows_moved;
}
