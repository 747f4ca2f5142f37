/*
 * Carries excess minutes into hours and excess hours into days, then reads the database clock. It
 * subtracts minutes, hours and days in that order, keeping the date apart from the time of day so
 * that each borrow moves the date by exactly one day.
 */
#include "lookups/f_get_rpt_crit.hpp"

#include "lookups/f_getsystemdate.hpp"

#include <algorithm>

namespace {

// Counts are 16-bit; a carry that would leave that range saturates instead of wrapping into
// a look-back of the opposite sign.
std::int16_t to16(long v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768L, 32767L));
}

} // namespace

std::int16_t f_get_rpt_crit(std::optional<std::int16_t>& ai_days,
                            std::optional<std::int16_t>& ai_hours,
                            std::optional<std::int16_t>& ai_minutes,
                            std::optional<bool> ab_hour_precision,
                            std::optional<platform::datetime>& adtt_result) {
    // Worked: 125 minutes gives 2 extra hours. Hours rise by 2 when present, and minutes become
    // 125 − 120 = 5.
    if (ai_minutes && *ai_minutes > 59) {
        const long i_extra_hours = *ai_minutes / 60;
        if (i_extra_hours >= 1) {
            if (ai_hours) {
                ai_hours = to16(*ai_hours + i_extra_hours);
            }
            ai_minutes = to16(*ai_minutes - i_extra_hours * 60);
        }
    }
    // Worked: 50 hours gives 2 extra days, and hours become 2.
    if (ai_hours && *ai_hours > 23) {
        const long i_extra_days = *ai_hours / 24;
        if (i_extra_days >= 1) {
            if (ai_days) {
                ai_days = to16(*ai_days + i_extra_days);
            }
            ai_hours = to16(*ai_hours - i_extra_days * 24);
        }
    }

    const std::optional<platform::datetime> dtt_now = f_getsystemdate();
    if (!dtt_now) {
        // A null clock makes every derived value null, the result included.
        adtt_result.reset();
        return 1;
    }
    platform::date dt_new = platform::date_of(*dtt_now);
    const std::chrono::hh_mm_ss<std::chrono::seconds> tm_new{platform::time_of_day(*dtt_now)};
    long i_hour = tm_new.hours().count();
    long i_minute = tm_new.minutes().count();
    const long i_second = tm_new.seconds().count();

    // Worked: at 10:20 with 45 minutes the borrow gives 60 − (45 − 20) = 35 and hour 9, so 09:35.
    // At 00:20 the hour wraps to 23 and the date goes back one day.
    if (ai_minutes && *ai_minutes > 0) {
        if (i_minute >= *ai_minutes) {
            i_minute -= *ai_minutes;
        } else {
            i_minute = 60 - (*ai_minutes - i_minute);
            if (--i_hour < 0) {
                i_hour = 23;
                dt_new = platform::add_days(dt_new, -1);
            }
        }
    }
    // Worked: at hour 3 with 5 hours the result is 24 − (5 − 3) = 22 on the previous day.
    if (ai_hours && *ai_hours > 0) {
        if (i_hour >= *ai_hours) {
            i_hour -= *ai_hours;
        } else {
            i_hour = 24 - (*ai_hours - i_hour);
            dt_new = platform::add_days(dt_new, -1);
        }
    }
    if (ai_days && *ai_days > 0) {
        dt_new = platform::add_days(dt_new, -*ai_days);
    }

    // Without hour precision the computed time of day is dropped and only the date remains, at
    // midnight.
    if (ab_hour_precision.value_or(false)) {
        adtt_result = dt_new + std::chrono::hours{i_hour} + std::chrono::minutes{i_minute} +
                      std::chrono::seconds{i_second};
    } else {
        adtt_result = platform::datetime{dt_new};
    }
    return 1;
}
