/*
 * Reads the current time from the database session and falls back to the workstation's local clock
 * when that query does not succeed.
 */
#include "lookups/f_getsystemdate.hpp"

#include "app/globals.hpp"

#include <ctime>

platform::datetime workstation_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_sec can reach 60 on a leap second; capping it keeps the value a valid time of day.
    return *platform::make_datetime(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                    static_cast<unsigned>(local.tm_mday), local.tm_hour,
                                    local.tm_min, std::min(local.tm_sec, 59));
}

std::optional<platform::datetime> f_getsystemdate() {
    using platform::db::kind;
    std::optional<platform::datetime> dtmcurrentdatetime;
    const auto row = sqlca.select_one("SELECT SYSDATE FROM DUAL", {}, {kind::datetime});
    // A successful query with no row, or with a null value, returns null here rather than the
    // workstation's clock.
    if (sqlca.sqlcode() == 0) {
        if (row && !(*row)[0].is_null()) {
            dtmcurrentdatetime = (*row)[0].as_datetime();
        }
        return dtmcurrentdatetime;
    }
    return workstation_now();
}
