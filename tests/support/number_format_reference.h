// A slow, plainly correct model of the SDF %f text, for checking the fast
// formatter: the exact decimal expansion of the double, then the two half-up
// roundings done on decimal strings, digit by digit.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace reference_format {

// A big natural number in base 10^9, lowest limb first; room for the 767
// significant digits of the longest double.
class BigNatural {
public:
    explicit BigNatural(std::uint64_t value) {
        do {
            limbs_[used_++] = static_cast<std::uint32_t>(value % kBase);
            value /= kBase;
        } while (value != 0);
    }

    // factor below 2^31.
    void MultiplyBy(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (int i = 0; i < used_; ++i) {
            const std::uint64_t t = static_cast<std::uint64_t>(limbs_[i]) * factor + carry;
            limbs_[i] = static_cast<std::uint32_t>(t % kBase);
            carry = t / kBase;
        }
        while (carry != 0) {
            limbs_[used_++] = static_cast<std::uint32_t>(carry % kBase);
            carry /= kBase;
        }
    }

    std::string Digits() const {
        std::string text = std::to_string(limbs_[used_ - 1]);
        for (int i = used_ - 2; i >= 0; --i) {
            char limb[9];
            std::uint32_t rest = limbs_[i];
            for (int d = 8; d >= 0; --d, rest /= 10) limb[d] = static_cast<char>('0' + rest % 10);
            text.append(limb, 9);
        }
        return text;
    }

private:
    static constexpr std::uint32_t kBase = 1000000000u;
    std::uint32_t limbs_[90] = {};
    int used_ = 0;
};

// Adds one unit in the last place of a string of decimal digits.
inline std::string Increment(std::string digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    return "1" + digits;
}

// The %f text of `value` as the SDF file writes it.
inline std::string ReferenceFixed(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return "0.000000";
    const std::string sign = value < 0 ? "-" : "";

    // Exact expansion: |value| = mantissa x 2^exponent = digits x 10^-decimals.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((1ull << 52) - 1);
    int exponent = biased == 0 ? -1074 : biased - 1075;
    if (biased != 0) mantissa |= 1ull << 52;
    BigNatural big(mantissa);
    int decimals = 0;
    while (exponent > 0) {  // by 2^30 at most per step
        const int step = exponent < 30 ? exponent : 30;
        big.MultiplyBy(1u << step);
        exponent -= step;
    }
    while (exponent < 0) {  // by 5^13 at most per step; each 5 is a 10 over a 2
        const int step = -exponent < 13 ? -exponent : 13;
        std::uint32_t power_of_five = 1;
        for (int i = 0; i < step; ++i) power_of_five *= 5;
        big.MultiplyBy(power_of_five);
        exponent += step;
        decimals += step;
    }
    std::string digits = big.Digits();
    // Position of the decimal point counted from the first digit.
    int point = static_cast<int>(digits.size()) - decimals;

    // First rounding: 17 significant digits, half up; later digits become zeros.
    if (digits.size() > 17) {
        const bool up = digits[17] >= '5';
        digits.resize(17);
        if (up) {
            digits = Increment(digits);
            if (digits.size() == 18) {
                digits.resize(17);
                ++point;
            }
        }
    }

    // Fixed notation: integer digits and at least seven decimals.
    std::string integer, fraction;
    if (point > 0) {
        if (static_cast<int>(digits.size()) < point) digits += std::string(point - digits.size(), '0');
        integer = digits.substr(0, point);
        fraction = digits.substr(point);
    } else {
        integer = "0";
        fraction = std::string(-point, '0') + digits;
    }
    if (fraction.size() < 7) fraction += std::string(7 - fraction.size(), '0');

    // Second rounding: six decimals, half up.
    std::string fixed = integer + fraction.substr(0, 6);
    if (fraction[6] >= '5') fixed = Increment(fixed);
    std::string whole = fixed.substr(0, fixed.size() - 6);
    const std::size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? "0" : whole.substr(first);
    return sign + whole + "." + fixed.substr(fixed.size() - 6);
}

}  // namespace reference_format
