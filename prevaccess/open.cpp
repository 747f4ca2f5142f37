/*
 * Prepares the popup for a run: it stores the open mode and gw_autorpt's access limits, and sets
 * dw_1's data object and print orientation.
 */
#include "prevaccess/w_prevaccess_popup.hpp"
#include "run/w_autorpt.hpp"

void w_prevaccess_popup::open(const std::string& mode) {
    is_open_param = mode;
    ii_previous_accesses = gw_autorpt->ii_prev_accesses;
    ii_earliest_query_day = gw_autorpt->ii_earliest_query_day;
    // Only changes the data object when it differs from the one named here.
    if (dw_1.dataobject() != "dtb_prevaccess_w_hdr") {
        dw_1.set_dataobject("dtb_prevaccess_w_hdr");
    }
    // The current orientation is kept as text, and anything other than "1" is set to 1.
    is_print_orientation = std::to_string(dw_1.print_orientation());
    if (is_print_orientation != "1") {
        dw_1.set_print_orientation(1);
    }
}
