#pragma once

#include "platform/engine/datastore.hpp"
#include "platform/values/datetime.hpp"
#include "reportdefs/ds_prev_access.hpp"

#include <cstdint>
#include <memory>
#include <optional>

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

    /// Fills `dw_1` with the accesses to the storage position of the keys below that came
    /// before `idtt_event_date`, newest time slice first, at most `ii_previous_accesses` rows
    /// and no earlier than `ii_earliest_query_day` days before that day. Creates `ids_pa` on
    /// first use and binds it to `sqlca`. A slice whose query fails counts as empty. Returns
    /// the number of rows placed in `dw_1`.
    long ue_retrieve();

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
