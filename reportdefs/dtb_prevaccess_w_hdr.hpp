#pragma once

#include "platform/engine/definition.hpp"

#include <string>

/// The per-discrepancy report "dtb_prevaccess_w_hdr": a header describing one discrepancy
/// (texts set at run time) over a list of the earlier accesses to the same storage position.
///
/// Its query returns the accesses of one storage position inside one time slice, both bounds
/// exclusive. Retrieval arguments, in order: al_logpos, al_contkey, al_spkey, al_physpos
/// (numbers, any of them may be null and then matches nothing), adt_event (datetime, the later
/// bound), adt_end_date (date, the earlier bound at 00:00:00). 24 result columns.
platform::engine::definition dtb_prevaccess_w_hdr_definition();

/// The select list shared by both variants of the previous-access query, up to and not
/// including the last item (the physical position description), without "SELECT".
std::string prevaccess_select_items_before_position();

/// The optional joins every previous-access statement ends with: the supply, the discrepancy
/// log row, the visit and its patient and location may all be missing.
std::string prevaccess_common_outer_joins();

/// The statuses of an access that the previous-access list shows.
inline constexpr const char* prevaccess_statuses =
    "34, 33, 18, 15, 13, 22, 16, 14, 12, 47, 37, 72, 73, 92, 93, 94, 95, 96, 102, 105, 107, "
    "113, 122";

/// Orders a slice newest first (by event date, then event key). The row limit cuts a slice,
/// so the accesses kept must be the ones nearest the discrepancy; the slices themselves are
/// retrieved newest first.
inline constexpr const char* prevaccess_newest_first = " ORDER BY 8 DESC, 2 DESC";
