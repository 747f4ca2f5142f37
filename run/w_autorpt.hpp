#pragma once

#include "platform/events/window.hpp"
#include "platform/values/datetime.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ds_discrepancy;
class ds_discrp_resolution;

/// The report run window: holds the state of one run and performs it while it opens
/// (log on, report window, retrieval, printing), then queues its own closing. Never shown.
class w_autorpt : public platform::events::window {
public:
    explicit w_autorpt(platform::events::event_loop& loop);
    ~w_autorpt() override;

    void open(const std::string& parameter) override;

    std::int16_t ue_connect();
    long ue_init();
    long ue_retrieve();
    long ue_print();
    long ue_close();
    long ue_init_cntvar();
    long ue_print_cntvar();
    long ue_print_blank_cntvar();

    /// The exit status this run has earned so far (see app/exit_status.hpp).
    int outcome() const;

    std::string is_report;
    std::string is_rpt4;
    std::string is_msg_title;
    std::string title = "Discrepancy Report";
    std::optional<platform::date> idt_facility_rptcrit;
    std::optional<platform::datetime> idtt_rptcrit;
    std::optional<platform::datetime> idtt_now;
    bool ib_date_criteria = false;
    std::unique_ptr<ds_discrepancy> ids_cntvars;
    std::unique_ptr<ds_discrp_resolution> ids_detail;
    std::int16_t ii_prev_accesses = 0;
    std::int16_t ii_earliest_query_day = 0;

    /// Set when the print job of the run could not be delivered anywhere.
    bool delivery_failed = false;
    /// Set when the database refused the discrepancy list; the run still prints its blank
    /// report, and the exit status tells the scheduler that it is not to be trusted.
    bool list_unreadable = false;

private:
    std::int16_t i_stat_ = 0;
};

/// The one report run window of the program, for the windows that read its state.
extern w_autorpt* gw_autorpt;
