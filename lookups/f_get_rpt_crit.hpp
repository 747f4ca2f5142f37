#pragma once

#include "platform/values/datetime.hpp"

#include <cstdint>
#include <optional>

/// The start of a report window: the database clock minus a look-back of days, hours and
/// minutes, deducted field by field with borrows like written arithmetic.
///
/// The three counts are in/out: minutes above 59 are carried into hours and hours above 23
/// into days, and the normalised counts are written back. Zero, negative or null counts
/// deduct nothing. With `ab_hour_precision` true the result keeps the computed time of day;
/// false or null gives midnight of the computed date. Returns 1.
std::int16_t f_get_rpt_crit(std::optional<std::int16_t>& ai_days,
                            std::optional<std::int16_t>& ai_hours,
                            std::optional<std::int16_t>& ai_minutes,
                            std::optional<bool> ab_hour_precision,
                            std::optional<platform::datetime>& adtt_result);
