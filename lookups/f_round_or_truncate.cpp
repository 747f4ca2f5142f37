/*
 * Settles the null, non-numeric and already-short cases on the text itself and parses a decimal
 * only when digits must be removed. Inputs that need no shortening therefore keep their exact
 * digits.
 */
#include "lookups/f_round_or_truncate.hpp"

#include "platform/engine/expression.hpp"
#include "platform/values/decimal.hpp"

namespace {

std::string trim(const std::string& s) {
    // Only spaces are trimmed; tabs and other whitespace stay and can make the text fail the
    // number test below.
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

std::optional<std::string> f_round_or_truncate(const std::optional<std::string>& as_real,
                                               std::optional<std::int16_t> ai_places,
                                               std::optional<bool> ab_round_not_truncate,
                                               std::optional<bool> ab_null_eq_zero) {
    if (!as_real) {
        if (ab_null_eq_zero.value_or(false)) {
            return "0";
        }
        return std::nullopt;
    }
    const std::string s_number = trim(*as_real);
    if (s_number.empty() || !platform::engine::is_number_text(s_number)) {
        return as_real;
    }
    const std::size_t l_pos = s_number.find('.');
    if (l_pos == std::string::npos) {
        return s_number;
    }
    // Worked: for "12.3456" the point is at index 2 and the size is 7, so there are 4 decimals.
    // With 2 places the value is shortened; with a null place count it comes back trimmed.
    const auto decimals = static_cast<long>(s_number.size() - l_pos - 1);
    if (!ai_places || decimals <= *ai_places) {
        return s_number;
    }
    const auto value = platform::decimal::parse(s_number);
    if (!value) {
        return as_real;
    }
    // Worked: "2.345" to 2 places gives 2.35 when rounding and 2.34 when truncating. "-2.345"
    // truncates towards zero to -2.34.
    const platform::decimal shortened = ab_round_not_truncate.value_or(false)
                                            ? value->round(*ai_places)
                                            : value->truncate(*ai_places);
    // Every kept digit is written: the general format would cut a long number at 15 digits.
    return shortened.to_exact_string();
}
