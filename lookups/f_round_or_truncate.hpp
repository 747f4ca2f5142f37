#pragma once

#include <cstdint>
#include <optional>
#include <string>

/// Shortens the decimal part of a number written as text to `ai_places` places, rounding
/// (halves away from zero) or cutting towards zero, on the exact decimal value of the text.
///
/// A null input gives "0" when `ab_null_eq_zero` is true, else null. A text that is not a
/// number (blanks around it aside) comes back unchanged, blanks included. A number without a
/// point, or with no more decimals than wanted, comes back trimmed and otherwise unchanged.
/// A shortened number is written without trailing zeros (9.999 to 2 places gives 10).
std::optional<std::string> f_round_or_truncate(const std::optional<std::string>& as_real,
                                               std::optional<std::int16_t> ai_places,
                                               std::optional<bool> ab_round_not_truncate,
                                               std::optional<bool> ab_null_eq_zero);
