#pragma once

#include "platform/engine/datastore.hpp"
#include "platform/values/datetime.hpp"
#include "reportdefs/ds_prev_access.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

/// The previous-access window: builds, for one discrepancy at a time, the report the main
/// window prints. Nothing shows it; it holds the report view `dw_1`, the slice data set
/// `ids_pa` and the keys and limits of the discrepancy being reported.
class w_prevaccess_popup {
public:
    /// Creates the report view on "dtb_prevaccess_w_hdr" (the window never looks at the
    /// database version). Throws what loading the definition throws.
    w_prevaccess_popup();
    virtual ~w_prevaccess_popup();
    w_prevaccess_popup(const w_prevaccess_popup&) = delete;
    w_prevaccess_popup& operator=(const w_prevaccess_popup&) = delete;

    /// Opening with the mode ("display", "print1" or "printmultiple"): copies the two limits
    /// of the report run window, puts "dtb_prevaccess_w_hdr" on `dw_1` and forces landscape
    /// printing.
    void open(const std::string& mode);

    /// Takes the keys and the event time of the current discrepancy from the report run
    /// window and, unless the mode is "display", writes its description into the header
    /// texts of `dw_1`. Returns 1. Missing detail rows read as nulls.
    long ue_load_cntvar();

    /// Sets the count line (mode "printmultiple" only), the department line and the subtitle.
    void ue_set_cntvar_hdr(long ai_count, long ai_total,
                           const std::optional<std::string>& as_deptname);

    /// Fills `dw_1` with the accesses to the storage position of the keys below that came
    /// before `idtt_event_date`, newest time slice first, at most `ii_previous_accesses` rows
    /// and no earlier than `ii_earliest_query_day` days before that day. Creates `ids_pa` on
    /// first use and binds it to `sqlca`. A slice whose query fails counts as empty. Returns
    /// the number of rows placed in `dw_1`.
    long ue_retrieve();

    /// The mode the window was opened in.
    std::string is_open_param;
    /// The report view's print orientation as read at opening.
    std::string is_print_orientation;

    /// The report view that gets printed.
    platform::engine::datastore dw_1;
    /// The slice data set; null until the first `ue_retrieve`.
    std::unique_ptr<ds_prev_access> ids_pa;

    /// Retrieval keys of the discrepant storage position; null matches nothing.
    std::optional<long> il_logpos, il_controllerkey, il_physpos, il_spkey;
    /// Time of the discrepant access.
    std::optional<platform::datetime> idtt_event_date;
    /// Row limit; the main window guarantees at least 1. Until the window is opened it holds
    /// the main window's default.
    std::int16_t ii_previous_accesses = 5;
    /// How many days before the discrepancy's day the search may reach; the main window
    /// guarantees at least 0. Until the window is opened it holds the main window's default.
    std::int16_t ii_earliest_query_day = 13;

protected:
    /// Makes the slice data set on first use.
    virtual std::unique_ptr<ds_prev_access> create_ids_pa_();
};
