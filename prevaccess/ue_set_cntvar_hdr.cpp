/*
 * Writes the three header labels on dw_1 that do not come from the discrepancy data: the running
 * count, the department name and the subtitle.
 */
#include "app/globals.hpp"
#include "lookups/f_replace_chars.hpp"
#include "prevaccess/w_prevaccess_popup.hpp"

namespace {

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

void w_prevaccess_popup::ue_set_cntvar_hdr(long ai_count, long ai_total,
                                           const std::optional<std::string>& as_deptname) {
    std::string count_text;
    // The "Discrepancy n of m" text appears only when several are printed; other modes clear the
    // label.
    if (is_open_param == "printmultiple") {
        count_text = "Discrepancy " + std::to_string(ai_count) + " of " + std::to_string(ai_total);
    }
    dw_1.modify("st_cntvar_count.text='" + count_text + "'");

    const std::string name = trim(as_deptname.value_or(""));
    // A blank or null department shows as " ". Example: " Pharmacy " becomes "Department:
    // Pharmacy".
    const std::string department =
        name.empty() ? " " : "Department:  " + *f_replace_chars(name, "'", "~'");
    dw_1.modify("st_department_name.text='" + department + "'");

    // Only the first three characters of gs_app_short_name are used, or all of it when it is
    // shorter.
    dw_1.modify("st_subtitle.text='Fwgqcgffu " + gs_app_short_name.substr(0, 3) + "'");
}
