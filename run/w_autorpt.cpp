/*
 * Runs one automatic report while the window opens. The opening parameter picks the report kind,
 * and then log-on, set-up, retrieval and printing run in that order, with a close queued at the
 * end. Each step is a member bound to a named event that the window fires, and the steps pass
 * state to each other through the members. ue_init turns an unknown kind into "error", which stops
 * the later steps. outcome then reads the flags the steps left behind to choose the exit status.
 */
#include "run/w_autorpt.hpp"

#include "app/exit_status.hpp"
#include "app/globals.hpp"
#include "app/settings_file.hpp"
#include "lookups/f_get_rpt_crit.hpp"
#include "lookups/f_getsystemdate.hpp"
#include "platform/settings/profile.hpp"
#include "reportdefs/ds_discrepancy.hpp"
#include "reportdefs/ds_discrp_resolution.hpp"

#include <algorithm>
#include <cctype>

// Points at the most recently constructed run window; the destructor clears it only while it still
// points at that window.
w_autorpt* gw_autorpt = nullptr;

namespace {

// Strips leading and trailing spaces (not tabs) and lowercases the rest, so "  DISCREPANCY " gives
// "discrepancy"; an empty or all-space string gives "".
std::string trimmed_lower(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    std::string result = s.substr(first, s.find_last_not_of(' ') - first + 1);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Text that is not a whole number counts as 0; beyond 16 bits it saturates.
std::int16_t to_integer(const std::string& text) {
    const long v = platform::settings::parse_whole_number(text).value_or(0);
    // For example, "40000" gives 32767 and "abc" gives 0.
    return static_cast<std::int16_t>(std::clamp(v, -32768L, 32767L));
}

} // namespace

w_autorpt::w_autorpt(platform::events::event_loop& loop) : window(loop) {
    gw_autorpt = this;
    // Binding each name to a member lets triggerevent and postevent in open reach the steps by
    // name.
    define_event("ue_init", [this] { return ue_init(); });
    define_event("ue_retrieve", [this] { return ue_retrieve(); });
    define_event("ue_print", [this] { return ue_print(); });
    define_event("ue_close", [this] { return ue_close(); });
    define_event("ue_init_cntvar", [this] { return ue_init_cntvar(); });
}

w_autorpt::~w_autorpt() {
    if (gw_autorpt == this) {
        gw_autorpt = nullptr;
    }
}

void w_autorpt::open(const std::string& parameter) {
    is_report = trimmed_lower(parameter);
    // Only the first four characters choose the report, so "disc" and "discrepancy" both run the
    // discrepancy report; a shorter parameter yields a shorter key that matches no kind.
    is_rpt4 = is_report.substr(0, 4);
    i_stat_ = ue_connect();
    // The same check is repeated before each step because ue_init can set is_rpt4 to "error", and
    // that must stop retrieval and printing.
    if (i_stat_ != -1 && is_rpt4 != "error") {
        triggerevent("ue_init");
    }
    if (i_stat_ != -1 && is_rpt4 != "error") {
        triggerevent("ue_retrieve");
    }
    if (i_stat_ != -1 && is_rpt4 != "error") {
        triggerevent("ue_print");
    }
    // Queued rather than triggered, so the window closes after open returns, whether or not the
    // steps ran.
    postevent("ue_close");
}

long w_autorpt::ue_init() {
    ib_date_criteria = false;
    if (is_rpt4 == "disc") {
        is_msg_title = "Discrepancy";
        ib_date_criteria = true;
    } else {
        // Marking an unknown kind here makes open skip the remaining steps and makes outcome
        // report the run as not run.
        is_rpt4 = "error";
        return 0;
    }
    is_msg_title += " Auto Report";
    title = is_msg_title;

    if (ib_date_criteria) {
        // A missing setting defaults to "F", and uppercasing also accepts "f", so the facility
        // date is the default source of the criteria.
        const std::string s_rptcrit_source =
            upper(profile_string(gs_ini_file, "reports", "rptcriteriasource", "F"));
        std::string s_rptcrit_days = profile_string(gs_ini_file, "reports", "rptcriteriadays", "");
        std::string s_rptcrit_hours =
            profile_string(gs_ini_file, "reports", "rptcriteriahours", "");
        if (s_rptcrit_source == "F") {
            idtt_rptcrit.reset();
            // Without a facility date the criteria stay empty.
            if (idt_facility_rptcrit) {
                idtt_rptcrit = platform::datetime{*idt_facility_rptcrit};
            }
        } else {
            // Blank settings count as zero days or hours before they are converted.
            if (s_rptcrit_days.empty()) {
                s_rptcrit_days = "0";
            }
            if (s_rptcrit_hours.empty()) {
                s_rptcrit_hours = "0";
            }
            std::optional<std::int16_t> i_rptcrit_days = to_integer(s_rptcrit_days);
            std::optional<std::int16_t> i_rptcrit_hours = to_integer(s_rptcrit_hours);
            std::optional<std::int16_t> i_min = 0;
            f_get_rpt_crit(i_rptcrit_days, i_rptcrit_hours, i_min, true, idtt_rptcrit);
        }
        idtt_now = f_getsystemdate();
    }
    if (is_rpt4 == "disc") {
        // Runs inside ue_init, after both the criteria and the current time have been set.
        triggerevent("ue_init_cntvar");
    }
    return 0;
}

long w_autorpt::ue_print() {
    if (is_rpt4 == "disc") {
        return ue_print_cntvar();
    }
    return 0;
}

long w_autorpt::ue_close() {
    close();
    return 0;
}

int w_autorpt::outcome() const {
    // The checks run in this order, so a failed log-on outweighs every later flag, and an unknown
    // kind outweighs delivery and retrieval problems.
    if (i_stat_ == -1) {
        return exit_logon_failed;
    }
    if (is_rpt4 == "error") {
        return exit_not_run;
    }
    if (delivery_failed) {
        return exit_delivery_failed;
    }
    return list_unreadable ? exit_list_unreadable : exit_delivered;
}
