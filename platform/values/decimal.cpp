/*
 * Implements the decimal type as a 128-bit integer coefficient paired with a count of decimal
 * places, so a value is coefficient × 10^-scale. A group of helpers does the digit work that every
 * operation shares: powers of ten, digit counts, rounding a coefficient by whole digits, bringing
 * two operands to one scale, and plain-text output. Each result is built through the private
 * constructor, which normalises it. When a result would need more than 38 digits, parse, +, * and
 * divide give up fraction digits first, and they throw decimal_overflow only when the integer part
 * cannot fit.
 */
#include "platform/values/decimal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

using int128 = decimal::int128;
// 10^38 is below 2^127 (about 1.7e38), so any coefficient of this many digits fits int128 and can
// also be negated without overflow.
constexpr int max_digits = 38;

// Builds 10^n by repeated multiplication. Values of n up to 38 fit in int128.
int128 power_of_ten(int n) {
    int128 result = 1;
    for (int i = 0; i < n; ++i) {
        result *= 10;
    }
    return result;
}

int128 magnitude(int128 v) { return v < 0 ? -v : v; }

// Zero counts as one digit, and the sign is ignored, so -120 gives 3.
int digit_count(int128 v) {
    v = magnitude(v);
    int digits = 1;
    while (v >= 10) {
        v /= 10;
        ++digits;
    }
    return digits;
}

// Divides by 10^n rounding half away from zero.
int128 shift_right_rounded(int128 v, int n) {
    // A shift of zero or less leaves the value as it is.
    if (n <= 0) {
        return v;
    }
    // Any coefficient is below 10^38, which is less than half of 10^39, so it rounds to 0 here.
    if (n > max_digits) {
        return 0;
    }
    const int128 divisor = power_of_ten(n);
    int128 quotient = v / divisor;
    const int128 remainder = magnitude(v % divisor);
    // For a halfway remainder the quotient moves away from zero. Example: v=-25, n=1 gives
    // quotient -2 and remainder 5; 5*2 >= 10, so the result is -3. remainder*2 cannot overflow
    // because remainder is below 10^38.
    if (remainder * 2 >= divisor) {
        quotient += v < 0 ? -1 : 1;
    }
    return quotient;
}

// Returns true on overflow. `out` then holds the wrapped product, and callers discard it.
bool multiply_overflows(int128 a, int128 b, int128& out) {
    return __builtin_mul_overflow(a, b, &out);
}

// Brings both coefficients to the same scale. When the finer one cannot be scaled up, the
// finer operand gives up fraction digits instead.
void align(int128& a, int& sa, int128& b, int& sb) {
    // Example: a=1.5 (15, scale 1) and b=2.25 (225, scale 2). The coarse 15 becomes 150 at scale 2
    // in one step. When scaling up would pass 38 digits, the finer coefficient is rounded one
    // place per pass until the two scales meet.
    while (sa != sb) {
        int128& coarse = sa < sb ? a : b;
        int& coarse_scale = sa < sb ? sa : sb;
        int128& fine = sa < sb ? b : a;
        int& fine_scale = sa < sb ? sb : sa;
        int128 scaled;
        if (!multiply_overflows(coarse, power_of_ten(fine_scale - coarse_scale), scaled) &&
            digit_count(scaled) <= max_digits) {
            coarse = scaled;
            coarse_scale = fine_scale;
        } else {
            fine = shift_right_rounded(fine, 1);
            --fine_scale;
        }
    }
}

// Zero gives "0". The sign is dropped; plain adds it back.
std::string digits_of(int128 v) {
    v = magnitude(v);
    std::string text;
    do {
        text.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    std::reverse(text.begin(), text.end());
    return text;
}

// Writes |coefficient| * 10^-scale in plain notation.
std::string plain(int128 coefficient, int scale) {
    std::string digits = digits_of(coefficient);
    if (scale > 0) {
        if (static_cast<int>(digits.size()) <= scale) {
            digits.insert(0, static_cast<std::size_t>(scale) - digits.size() + 1, '0');
        }
        digits.insert(digits.size() - static_cast<std::size_t>(scale), ".");
    }
    return (coefficient < 0 ? "-" : "") + digits;
}

} // namespace

// Example: (150, scale 2), that is 1.50, becomes (15, scale 1). Zero always ends with scale 0, so
// every zero is stored the same way.
void decimal::normalise() {
    while (scale_ > 0 && coefficient_ % 10 == 0) {
        coefficient_ /= 10;
        --scale_;
    }
    if (coefficient_ == 0) {
        scale_ = 0;
    }
}

// Leading zeros are left out of `digits` but still count as fraction digits after the point.
// "-0.050" gives digits "50", 3 fraction digits, so coefficient 50 at scale 3, which normalises to
// 5 at scale 2.
std::optional<decimal> decimal::parse(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    int fraction_digits = 0;
    bool seen_point = false;
    bool seen_digit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            seen_digit = true;
            if (!(digits.empty() && c == '0')) {
                digits.push_back(c);
            }
            if (seen_point) {
                ++fraction_digits;
            }
        } else if (c == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    if (!seen_digit) {
        return std::nullopt;
    }
    // Exponent digits are capped at 100000 so `exponent` cannot overflow a long. Scales that large
    // are then rounded to 38 places or rejected by the steps below.
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exp_negative = text[i] == '-';
            ++i;
        }
        // A bare "e" or "e-" with nothing after it is rejected. A non-digit after it is caught by
        // the end-of-text check below.
        if (i == text.size()) {
            return std::nullopt;
        }
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
        }
        if (exp_negative) {
            exponent = -exponent;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    // value = digits * 10^(exponent - fraction_digits)
    long scale = fraction_digits - exponent;
    // Too many significant digits: keep the leading ones, rounding the rest away.
    int128 coefficient = 0;
    std::size_t kept = std::min(digits.size(), static_cast<std::size_t>(max_digits));
    for (std::size_t k = 0; k < kept; ++k) {
        coefficient = coefficient * 10 + (digits[k] - '0');
    }
    const long dropped = static_cast<long>(digits.size() - kept);
    if (dropped > 0) {
        // Digits past the first 38 are cut, and the first cut digit decides the rounding. Each cut
        // digit moves the scale down one so the value stays the same size.
        if (digits[kept] >= '5') {
            coefficient += 1;
        }
        scale -= dropped;
    }
    // More than 38 decimal places are rounded away. "1e-40" gives coefficient 1 at scale 40;
    // shifting 2 digits rounds it to 0.
    if (scale > max_digits) {
        coefficient = shift_right_rounded(coefficient, static_cast<int>(scale - max_digits));
        scale = max_digits;
    }
    // A negative scale means trailing zeros in an integer. "12e3" has scale -3 and becomes 12000
    // at scale 0. It is rejected once the integer needs more than 38 digits.
    while (scale < 0) {
        int128 scaled;
        if (multiply_overflows(coefficient, 10, scaled) || digit_count(scaled) > max_digits) {
            return std::nullopt;
        }
        coefficient = scaled;
        ++scale;
    }
    return decimal(negative ? -coefficient : coefficient, static_cast<int>(scale));
}

// "%.15g" can give exponent text such as "1e+20", which parse accepts. 0.1 prints as "0.1" and so
// becomes an exact tenth.
decimal decimal::from_double(double value) {
    if (!std::isfinite(value)) {
        throw decimal_overflow("not a finite number");
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    auto parsed = parse(buffer);
    if (!parsed) {
        throw decimal_overflow(std::string("number out of range: ") + buffer);
    }
    return *parsed;
}

std::string decimal::to_exact_string() const { return plain(coefficient_, scale_); }

std::string decimal::to_string() const {
    constexpr int significant = 15;
    const int digits = digit_count(coefficient_);
    int128 coefficient = coefficient_;
    int scale = scale_;
    // Example: 1234567890.123456789 has 19 digits at scale 9. It is rounded by 4 digits to
    // 123456789012346 at scale 5, and prints as "1234567890.12346".
    if (digits > significant) {
        coefficient = shift_right_rounded(coefficient, digits - significant);
        scale -= digits - significant;
    }
    // Rounding may have made a 16-digit coefficient (9.99... -> 10.0...); drop the zero.
    if (digit_count(coefficient) > significant) {
        coefficient /= 10;
        --scale;
    }
    // Rounding can leave new trailing zeros in the fraction; these are removed for printing only.
    while (scale > 0 && coefficient % 10 == 0) {
        coefficient /= 10;
        --scale;
    }
    if (coefficient == 0) {
        return "0";
    }
    if (scale >= 0) {
        return plain(coefficient, scale);
    }
    // The integer part is wider than 15 digits.
    const int integer_digits = digit_count(coefficient) - scale;
    // Integers of up to 15 digits are written out in full, with the zeros added back.
    if (integer_digits <= significant) {
        return plain(coefficient * power_of_ten(-scale), 0);
    }
    // Only the significant digits stay in the mantissa; the exponent comes from integer_digits,
    // not from the scale.
    while (coefficient % 10 == 0) {
        coefficient /= 10;
        ++scale;
    }
    std::string mantissa = digits_of(coefficient);
    if (mantissa.size() > 1) {
        mantissa.insert(1, ".");
    }
    return (coefficient < 0 ? "-" : "") + mantissa + "e+" + std::to_string(integer_digits - 1);
}

double decimal::to_double() const {
    // Goes through the exact text so strtod does the one binary rounding.
    return std::strtod(to_exact_string().c_str(), nullptr);
}

std::optional<std::int64_t> decimal::to_int64() const {
    // Integer division truncates towards zero, so -2.7 gives -2.
    const int128 whole = coefficient_ / power_of_ten(scale_);
    if (whole > INT64_MAX || whole < INT64_MIN) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

decimal decimal::abs() const { return decimal(magnitude(coefficient_), scale_); }

decimal decimal::round(int places) const {
    // When there are no more decimals than `places`, there is nothing to round.
    if (places >= scale_) {
        return *this;
    }
    // Example: 2.345 (2345, scale 3) with round(2) shifts one digit: remainder 5 rounds up, giving
    // 235 at scale 2, which is 2.35. With round(-2), 1234 shifts two digits to 12, and is then
    // multiplied back to 1200.
    const int128 shifted = shift_right_rounded(coefficient_, scale_ - places);
    if (places >= 0) {
        return decimal(shifted, places);
    }
    int128 result;
    if (multiply_overflows(shifted, power_of_ten(-places), result)) {
        throw decimal_overflow("rounded value out of range");
    }
    return decimal(result, 0);
}

decimal decimal::truncate(int places) const {
    if (places >= scale_) {
        return *this;
    }
    const int drop = scale_ - places;
    // Cutting more than 38 digits always leaves 0. Example: -2.79 with truncate(1) gives -279/10 =
    // -27, which is -2.7.
    const int128 shifted = drop > max_digits ? 0 : coefficient_ / power_of_ten(drop);
    if (places >= 0) {
        return decimal(shifted, places);
    }
    return decimal(shifted * power_of_ten(-places), 0);
}

decimal operator+(const decimal& a, const decimal& b) {
    decimal::int128 x = a.coefficient_, y = b.coefficient_;
    int sx = a.scale_, sy = b.scale_;
    align(x, sx, y, sy);
    decimal::int128 sum;
    // When the aligned sum passes 38 digits but fractions remain, each operand is rounded one
    // place and the two are added at one fewer decimal. With no fraction left, the integer part
    // cannot fit.
    if (__builtin_add_overflow(x, y, &sum) || digit_count(sum) > max_digits) {
        if (sx == 0) {
            throw decimal_overflow("sum out of range");
        }
        return decimal(shift_right_rounded(x, 1) + shift_right_rounded(y, 1), sx - 1);
    }
    return decimal(sum, sx);
}

decimal decimal::operator-() const { return decimal(-coefficient_, scale_); }

// Subtraction is the sum with the negated right operand, so it shares the + rules for overflow and
// digit loss.
decimal operator-(const decimal& a, const decimal& b) { return a + (-b); }

decimal operator*(const decimal& a, const decimal& b) {
    decimal::int128 x = a.coefficient_, y = b.coefficient_;
    int sx = a.scale_, sy = b.scale_;
    decimal::int128 product;
    while (multiply_overflows(x, y, product) || digit_count(product) > max_digits) {
        // Give up a fraction digit of the finer operand and try again.
        if (sx == 0 && sy == 0) {
            throw decimal_overflow("product out of range");
        }
        // The operand with more decimals loses a digit; on a tie the left one does. The loop
        // repeats until the product fits or both operands are integers.
        if (sx >= sy) {
            x = shift_right_rounded(x, 1);
            --sx;
        } else {
            y = shift_right_rounded(y, 1);
            --sy;
        }
    }
    int scale = sx + sy;
    // Two fine operands can add up to more than 38 places, for example 20+20; the product is then
    // rounded back to 38.
    if (scale > max_digits) {
        product = shift_right_rounded(product, scale - max_digits);
        scale = max_digits;
    }
    return decimal(product, scale);
}

decimal decimal::divide(const decimal& a, const decimal& b, int places) {
    if (b.coefficient_ == 0) {
        throw std::domain_error("division by zero");
    }
    // Example: 1/3 with places 2 gives shift 2+0-0+1=3, numerator 1000, quotient 333. The extra
    // digit is rounded off, leaving 33 at scale 2, which is 0.33. The extra digit makes the result
    // round rather than truncate.
    places = std::clamp(places, 0, max_digits);
    // a/b = (ca / cb) * 10^(sb - sa); compute ca * 10^(places + sb - sa + 1) / cb, then round.
    for (int p = places; p >= 0; --p) {
        const int shift = p + b.scale_ - a.scale_ + 1;
        decimal::int128 numerator = a.coefficient_;
        decimal::int128 denominator = b.coefficient_;
        bool overflow = false;
        if (shift >= 0) {
            overflow = shift > max_digits ||
                       multiply_overflows(numerator, power_of_ten(shift), numerator);
        } else if (-shift > max_digits || multiply_overflows(denominator, power_of_ten(-shift),
                                                             denominator)) {
            // When the denominator cannot be scaled, |a/b| at p places is below half a unit, so
            // the rounded quotient is zero.
            return decimal();
        }
        if (overflow) {
            // When the numerator will not fit at p places, the next pass tries one place fewer.
            continue;
        }
        const decimal::int128 quotient = numerator / denominator;
        return decimal(shift_right_rounded(quotient, 1), p);
    }
    // The numerator did not fit even at 0 places: the integer part of the quotient is too wide.
    throw decimal_overflow("quotient out of range");
}

std::strong_ordering operator<=>(const decimal& a, const decimal& b) {
    // Opposite signs decide at once; this also covers one side being zero.
    if (a.sign() != b.sign()) {
        return a.sign() <=> b.sign();
    }
    decimal::int128 x = a.coefficient_, y = b.coefficient_;
    int sx = a.scale_, sy = b.scale_;
    const int common = std::max(sx, sy);
    // Compare without losing digits: scale the coarser up when it fits, else compare
    // integer parts first.
    decimal::int128 px, py;
    // Both operands at the finer scale compare exactly when neither scaling overflows. Otherwise
    // differing integer parts decide. Only when those are equal does the comparison fall back to
    // the sign of a - b.
    if (!multiply_overflows(x, power_of_ten(common - sx), px) &&
        !multiply_overflows(y, power_of_ten(common - sy), py)) {
        return px <=> py;
    }
    const decimal::int128 ix = x / power_of_ten(sx), iy = y / power_of_ten(sy);
    if (ix != iy) {
        return ix <=> iy;
    }
    return (a - b).sign() <=> 0;
}

} // namespace platform
