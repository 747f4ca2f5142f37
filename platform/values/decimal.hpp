#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

/// An exact decimal number: a signed coefficient of up to 38 digits and a scale of 0 to 38
/// decimal places. Quantities read from a database keep exactly the digits they were stored
/// with, and rounding works on those digits, never on a binary approximation.
///
/// Values are kept normalised (no trailing zeros in the fraction), so equal numbers compare
/// and print alike whatever precision they came with. Arithmetic that cannot fit 38 digits
/// first gives up fraction digits (rounding half away from zero); an integer part that does
/// not fit throws `decimal_overflow`.
class decimal {
public:
    __extension__ using int128 = __int128;

    decimal() = default;
    decimal(std::int64_t whole) : coefficient_(whole) {} // NOLINT: numbers convert freely

    /// Reads plain decimal text: optional sign, digits with at most one '.', optional
    /// exponent ("e-3"). No blanks, no thousands separators. nullopt when it is no number or
    /// its integer part exceeds 38 digits.
    static std::optional<decimal> parse(std::string_view text);

    /// From a binary double, through its shortest 15-significant-digit text; used only for
    /// values that arrive as doubles from a database driver.
    static decimal from_double(double value);

    /// General format: at most 15 significant digits (rounded half away from zero), no
    /// trailing zeros, no exponent below 1e15; "1.5e+20" style beyond.
    std::string to_string() const;
    /// Every digit, no rounding: what `parse` would read back to the same value.
    std::string to_exact_string() const;

    double to_double() const;
    /// Integer part (towards zero); nullopt when it does not fit 64 bits.
    std::optional<std::int64_t> to_int64() const;

    int sign() const { return coefficient_ < 0 ? -1 : (coefficient_ > 0 ? 1 : 0); }
    int scale() const { return scale_; }
    decimal abs() const;
    /// Rounded to `places` decimals, halves away from zero; negative places round to tens,
    /// hundreds, ...
    decimal round(int places) const;
    /// Cut towards zero to `places` decimals.
    decimal truncate(int places) const;

    friend decimal operator+(const decimal& a, const decimal& b);
    friend decimal operator-(const decimal& a, const decimal& b);
    friend decimal operator*(const decimal& a, const decimal& b);
    decimal operator-() const;
    /// Quotient to at most `places` decimals; throws std::domain_error on division by zero.
    static decimal divide(const decimal& a, const decimal& b, int places = 18);

    friend std::strong_ordering operator<=>(const decimal& a, const decimal& b);
    friend bool operator==(const decimal& a, const decimal& b) { return (a <=> b) == 0; }

private:
    decimal(int128 coefficient, int scale) : coefficient_(coefficient), scale_(scale) {
        normalise();
    }
    void normalise();

    int128 coefficient_ = 0;
    int scale_ = 0;
};

class decimal_overflow : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

} // namespace platform
