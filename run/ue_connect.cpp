/*
 * Connects the shared transaction using the settings file, then reads the facility's report
 * look-back and database version. A failed connect returns -1 at once, before either value is
 * touched. Otherwise it sets gs_dbversion and idt_facility_rptcrit, the date the look-back reaches
 * back to from the database's current date, and returns 0.
 */
#include "app/globals.hpp"
#include "app/settings_file.hpp"
#include "lookups/f_getsystemdate.hpp"
#include "run/w_autorpt.hpp"

#include <algorithm>
#include <cstdlib>

namespace {

// Strips spaces only, not tabs. Empty or all-space input gives "", and "  4.2 " gives "4.2".
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

std::int16_t w_autorpt::ue_connect() {
    using platform::db::kind;
    std::int16_t i_stat = 0;
    const std::string s_id = profile_string(gs_ini_file, "Database", "LogId", "");
    const std::string s_pass = profile_string(gs_ini_file, "Database", "LogPassword", "");
    sqlca.DBMS = profile_string(gs_ini_file, "Database", "DBMS", "O73 ORACLE v7.x");
    sqlca.ServerName = profile_string(gs_ini_file, "Database", "ServerName", "");
    // The settings' login is used only when both id and password are present, so a lone id is
    // never paired with another password.
    if (s_id.empty() || s_pass.empty()) {
        sqlca.LogId = "ktouser";
        sqlca.LogPassword = "pelunar";
    } else {
        sqlca.LogId = s_id;
        sqlca.LogPassword = s_pass;
    }
    sqlca.Database = profile_string(gs_ini_file, "Database", "Database", "");
    sqlca.DbParm = profile_string(gs_ini_file, "Database", "DbParm", "");

    sqlca.connect();
    // Only -1 counts as failure; any other code goes on to the facility query.
    if (sqlca.sqlcode() == -1) {
        return -1;
    }

    long l_rx_rptdays = 0;
    std::string s_dbv;
    const auto row =
        sqlca.select_one("SELECT REPORTDATECRITERIA , DBVERSION FROM FACILITY WHERE FACILITYKEY =1",
                         {}, {kind::number, kind::text});
    if (row) {
        // A null column is read as its start value, as are the values of a failed query.
        if (!(*row)[0].is_null()) {
            // A 32-bit count, as the facility row defines it; larger values saturate.
            const auto whole = (*row)[0].as_number().to_int64().value_or(0);
            l_rx_rptdays =
                static_cast<long>(std::clamp<std::int64_t>(whole, -2147483647, 2147483647));
        }
        if (!(*row)[1].is_null()) {
            s_dbv = (*row)[1].as_text();
        }
    }
    s_dbv = trim(s_dbv);
    // A blank version from the facility row falls back to the "system" setting "dbv", and to "4.2"
    // when that is absent.
    gs_dbversion = s_dbv.empty() ? profile_string(gs_ini_file, "system", "dbv", "4.2") : s_dbv;

    long l_rptdays = l_rx_rptdays;
    // Forces the sign negative so 30 and -30 both mean 30 days back. The clamp above keeps labs
    // within range.
    l_rptdays = -std::labs(l_rptdays);
    // The day step takes a 16-bit count: a look-back beyond it is clamped, not wrapped.
    const long days = std::max(l_rptdays, -32768L);
    // Cleared first so that an unreadable system date leaves no date rather than an earlier run's.
    idt_facility_rptcrit.reset();
    if (const auto now = f_getsystemdate()) {
        idt_facility_rptcrit = platform::add_days(platform::date_of(*now), days);
    }
    return i_stat;
}
