/*
 * Prints one archive job with a previous-access sheet for each row of ids_cntvars whose resolution
 * flag is null. If there are none, it prints a single blank sheet headed "Discrepancy 0 of 0". A
 * first pass counts the unresolved rows so each header can read "n of total". A second pass then,
 * for each row, refills ids_detail by event key, loads and retrieves the sheet, and prints it with
 * a bookmark. A close that does not return 1 sets delivery_failed, yet the method still returns 0.
 */
#include "app/print_jobs.hpp"
#include "lookups/f_getsystemdate.hpp"
#include "prevaccess/w_prevaccess_popup.hpp"
#include "reportdefs/ds_discrepancy.hpp"
#include "reportdefs/ds_discrp_resolution.hpp"
#include "run/w_autorpt.hpp"

namespace {

// A find expression that matches rows whose resolution_flag is null.
const char* const unresolved = "IsNull(resolution_flag)";

// One reading of the database clock names the job and dates its archive file, so a run at
// midnight cannot file a job of 23:59:59 under the next day.
long open_job() {
    // Without a system date the job name gets an empty time and the job is opened with no date.
    const std::optional<platform::datetime> now = f_getsystemdate();
    std::string s_time;
    if (now) {
        s_time = platform::format_datetime(*now, "hh:mm:ss");
    }
    return print_open("Discrepancy Report (" + s_time + ")", now);
}

// The archive's readers jump between discrepancies by these entries.
std::string bookmark(const w_prevaccess_popup& sheet, const ds_discrp_resolution& detail,
                     const std::string& count_line) {
    std::string entry = count_line;
    // Only the first detail row's supply name is used, and only when it is not null.
    if (detail.rowcount() >= 1) {
        if (const auto supply = detail.getitemstring(1, "supply_generic_name")) {
            entry += " - " + *supply;
        }
    }
    if (sheet.idtt_event_date) {
        entry += " - " + platform::format_datetime(*sheet.idtt_event_date, "mm/dd/yyyy hh:mm");
    }
    return entry;
}

} // namespace

long w_autorpt::ue_print_cntvar() {
    const long l_rows = ids_cntvars->rowcount();
    long l_findrow = 0;
    if (l_rows > 0) {
        // find searches rows 1..l_rows and returns a positive row number on a match; anything else
        // means no match.
        l_findrow = ids_cntvars->find(unresolved, 1, l_rows);
    }
    if (l_findrow <= 0) {
        ue_print_blank_cntvar();
        return 0;
    }

    // Counted in a wide type: a run is not limited to 32,767 discrepancies.
    long i_unresolved = 0;
    const long l_firstrow = l_findrow;
    while (l_findrow > 0) {
        ++i_unresolved;
        // On the last row the search stops, because a start past l_rows would leave an empty
        // range.
        l_findrow = l_findrow < l_rows ? ids_cntvars->find(unresolved, l_findrow + 1, l_rows) : 0;
    }

    auto w_pa_sheet = std::make_unique<w_prevaccess_popup>();
    w_pa_sheet->open("printmultiple");
    const long l_printjob = open_job();

    long i_count = 0;
    l_findrow = l_firstrow;
    while (l_findrow > 0) {
        ++i_count;
        ids_cntvars->setrow(l_findrow);
        // The event key is truncated to a whole number, and a null key is passed as a null
        // argument.
        const auto l_eventkey = ids_cntvars->getitemdecimal(l_findrow, "event_key");
        ids_detail->reset();
        ids_detail->retrieve(
            {l_eventkey ? platform::value(l_eventkey->truncate(0)) : platform::value()});
        w_pa_sheet->ue_load_cntvar();
        w_pa_sheet->ue_set_cntvar_hdr(i_count, i_unresolved, std::string());
        w_pa_sheet->ue_retrieve();
        print_report(l_printjob, w_pa_sheet->dw_1,
                     bookmark(*w_pa_sheet, *ids_detail,
                              "Discrepancy " + std::to_string(i_count) + " of " +
                                  std::to_string(i_unresolved)));
        l_findrow = l_findrow < l_rows ? ids_cntvars->find(unresolved, l_findrow + 1, l_rows) : 0;
    }
    // The job is closed after the last sheet, and a failed close only raises the flag.
    if (print_close(l_printjob) != 1) {
        delivery_failed = true;
    }
    return 0;
}

long w_autorpt::ue_print_blank_cntvar() {
    auto w_pa_sheet = std::make_unique<w_prevaccess_popup>();
    w_pa_sheet->open("printmultiple");
    const long l_printjob = open_job();
    // Adds one empty row so the header has a row to print on.
    w_pa_sheet->dw_1.insertrow(0);
    w_pa_sheet->ue_set_cntvar_hdr(0, 0, std::string());
    print_report(l_printjob, w_pa_sheet->dw_1, "Discrepancy 0 of 0");
    if (print_close(l_printjob) != 1) {
        delivery_failed = true;
    }
    return 0;
}
