#include "export/number_format.h"

#include <cstdint>
#include <cstring>

// A value is formatted in two roundings: to 17 significant digits, then to six
// decimals, both half up. The first is done exactly by scaling the binary value
// with a power of five into 128 bits, so the digit after the 17th and the test
// "remainder at least one half" come from integer arithmetic, not from a double
// product that could itself round across a boundary.

namespace {

constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

constexpr std::uint64_t kPow5[24] = {1ull,
                                     5ull,
                                     25ull,
                                     125ull,
                                     625ull,
                                     3125ull,
                                     15625ull,
                                     78125ull,
                                     390625ull,
                                     1953125ull,
                                     9765625ull,
                                     48828125ull,
                                     244140625ull,
                                     1220703125ull,
                                     6103515625ull,
                                     30517578125ull,
                                     152587890625ull,
                                     762939453125ull,
                                     3814697265625ull,
                                     19073486328125ull,
                                     95367431640625ull,
                                     476837158203125ull,
                                     2384185791015625ull,
                                     11920928955078125ull};

constexpr std::uint64_t k17Digits = 100000000000000000ull;  // 10^17: one digit too many
constexpr std::uint64_t k16Digits = 10000000000000000ull;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

struct Uint128 {
    std::uint64_t high;
    std::uint64_t low;
};

Uint128 Multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    const std::uint64_t a_low = a & 0xffffffffu, a_high = a >> 32;
    const std::uint64_t b_low = b & 0xffffffffu, b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low, low_high = a_low * b_high;
    const std::uint64_t high_low = a_high * b_low, high_high = a_high * b_high;
    const std::uint64_t middle = (low_low >> 32) + (low_high & 0xffffffffu) + (high_low & 0xffffffffu);
    return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
            (middle << 32) | (low_low & 0xffffffffu)};
#endif
}

// Bits `shift` and up of `value`, shift in 1 .. 127; the caller knows they fit.
std::uint64_t ShiftRight(const Uint128 &value, int shift) {
    if (shift >= 64) return value.high >> (shift - 64);
    return (value.low >> shift) | (value.high << (64 - shift));
}

bool BitAt(const Uint128 &value, int bit) {
    if (bit >= 64) return ((value.high >> (bit - 64)) & 1u) != 0;
    return ((value.low >> bit) & 1u) != 0;
}

// Writes exactly `count` digits of `value` (zero-padded), lowest last.
void WriteDigitsBackwards(std::uint64_t value, char *end, int count) {
    while (count >= 2) {
        const unsigned pair = static_cast<unsigned>(value % 100);
        value /= 100;
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * pair, 2);
        count -= 2;
    }
    if (count == 1) *--end = static_cast<char>('0' + value % 10);
}

int DigitCount(std::uint64_t value) {
    int count = 1;
    for (; value >= 10000; value /= 10000) count += 4;
    return count + (value >= 1000 ? 3 : value >= 100 ? 2 : value >= 10 ? 1 : 0);
}

// Counted first, so the digits go straight to `out`: a copy of variable length
// would cost a library call per number.
char *WriteUnsigned(std::uint64_t value, char *out) {
    const int count = DigitCount(value);
    WriteDigitsBackwards(value, out + count, count);
    return out + count;
}

char *WriteZeros(char *out, int count) {
    std::memset(out, '0', static_cast<std::size_t>(count));
    return out + count;
}

// floor(n / divisor) for every n below 2^57 as (n * multiplier) >> shift: with
// shift = 57 + ceil(log2(divisor)) and multiplier = ceil(2^shift / divisor),
// the error of the multiplier stays below one unit of the quotient. A product
// instead of a division whose divisor changes with the magnitude of the value.
struct Reciprocal {
    std::uint64_t multiplier;
    int shift;
};

constexpr Reciprocal MakeReciprocal(std::uint64_t divisor) {
    int log2_ceiling = 0;
    while ((std::uint64_t{1} << log2_ceiling) < divisor) ++log2_ceiling;
    const int shift = 57 + log2_ceiling;
    // Long division of 2^shift, one bit at a time.
    std::uint64_t quotient = 0, remainder = 0;
    for (int bit = shift; bit >= 0; --bit) {
        remainder = (remainder << 1) | (bit == shift ? 1u : 0u);
        quotient <<= 1;
        if (remainder >= divisor) {
            remainder -= divisor;
            quotient |= 1;
        }
    }
    return {quotient + (remainder != 0 ? 1u : 0u), shift};
}

struct ReciprocalTable {
    Reciprocal of[18];
};

constexpr ReciprocalTable MakeReciprocalTable() {
    ReciprocalTable table{};
    for (int k = 1; k < 18; ++k) table.of[k] = MakeReciprocal(kPow10[k]);
    return table;
}

constexpr ReciprocalTable kPow10Reciprocals = MakeReciprocalTable();

// digits / 10^dropped rounded half up; digits below 10^17, dropped 1 .. 17.
std::uint64_t DropDigitsHalfUp(std::uint64_t digits, int dropped) {
    if (dropped > 17) return 0;  // digits < 10^17: less than half of 10^18
    const Reciprocal &reciprocal = kPow10Reciprocals.of[dropped];
    const std::uint64_t quotient = ShiftRight(Multiply(digits, reciprocal.multiplier), reciprocal.shift);
    const std::uint64_t remainder = digits - quotient * kPow10[dropped];
    return quotient + (remainder >= kPow10[dropped] / 2 ? 1 : 0);
}

// `millionths` / 10^6 with six decimals.
char *WriteMillionths(std::uint64_t millionths, char *out) {
    const std::uint64_t whole = millionths / 1000000u;
    // Most coordinates are below 100: their integer part needs no loop.
    if (whole < 10) {
        *out++ = static_cast<char>('0' + whole);
    } else if (whole < 100) {
        std::memcpy(out, kDigitPairs + 2 * whole, 2);
        out += 2;
    } else {
        out = WriteUnsigned(whole, out);
    }
    *out = '.';
    const std::uint32_t decimals = static_cast<std::uint32_t>(millionths - whole * 1000000u);
    const std::uint32_t high = decimals / 10000u, rest = decimals - high * 10000u;
    const std::uint32_t middle = rest / 100u, low = rest - middle * 100u;
    std::memcpy(out + 1, kDigitPairs + 2 * high, 2);
    std::memcpy(out + 3, kDigitPairs + 2 * middle, 2);
    std::memcpy(out + 5, kDigitPairs + 2 * low, 2);
    return out + 7;
}

// The value digits x 10^power, digits a 17-digit integer, with six decimals.
char *WriteScaled(std::uint64_t digits, int power, char *out) {
    if (power >= 0) {
        out = WriteUnsigned(digits, out);
        out = WriteZeros(out, power);
        std::memcpy(out, ".000000", 7);
        return out + 7;
    }
    const int decimals = -power;
    if (decimals <= 6) {
        out = WriteUnsigned(digits / kPow10[decimals], out);
        *out++ = '.';
        WriteDigitsBackwards(digits % kPow10[decimals], out + decimals, decimals);
        return WriteZeros(out + decimals, 6 - decimals);
    }
    // Second rounding: half up on the digit after the sixth decimal.
    return WriteMillionths(DropDigitsHalfUp(digits, decimals - 6), out);
}

// Values of 2^64 and above are integers with up to 309 digits: their exact
// digits come from a small base-10^9 multiplication, which is slow but rare.
char *WriteLargeInteger(std::uint64_t mantissa, int exponent, char *out) {
    constexpr std::uint32_t kLimbBase = 1000000000u;
    std::uint32_t limbs[40] = {};
    int used = 0;
    for (std::uint64_t rest = mantissa; rest != 0; rest /= kLimbBase) limbs[used++] = rest % kLimbBase;
    while (exponent > 0) {
        const int step = exponent < 29 ? exponent : 29;
        exponent -= step;
        std::uint64_t carry = 0;
        for (int i = 0; i < used; ++i) {
            const std::uint64_t t = (static_cast<std::uint64_t>(limbs[i]) << step) + carry;
            limbs[i] = static_cast<std::uint32_t>(t % kLimbBase);
            carry = t / kLimbBase;
        }
        while (carry != 0) {
            limbs[used++] = static_cast<std::uint32_t>(carry % kLimbBase);
            carry /= kLimbBase;
        }
    }
    char text[9 * 40];
    char *end = WriteUnsigned(limbs[used - 1], text);
    for (int i = used - 2; i >= 0; --i) {
        WriteDigitsBackwards(limbs[i], end + 9, 9);
        end += 9;
    }
    const int length = static_cast<int>(end - text);
    std::uint64_t digits = 0;
    for (int i = 0; i < 17; ++i) digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
    int power = length - 17;
    if (text[17] >= '5') ++digits;
    if (digits == k17Digits) {
        digits = k16Digits;
        ++power;
    }
    return WriteScaled(digits, power, out);
}

// Floats widened to double, the bulk of every scene, take a short path. With
// the value m x 2^e, m below 2^24, the value x 10^7 is m x 5^7 x 2^(e + 7): an
// integer of at most 48 bits and a fraction that is a multiple of 2^-37. Its
// last integer digit is the seventh decimal, which alone decides the second
// rounding. The first rounding, to 17 significant digits, cannot carry into
// that digit: it would need the fraction within 10^(digits - 17) / 2 of 1,
// closer than any multiple of 2^-37 of a product below 2^41 ever gets.
constexpr int kFloatDroppedBits = 52 - 23;
constexpr std::uint64_t kBelowFloatPrecision = (std::uint64_t{1} << kFloatDroppedBits) - 1;

// mantissa x 2^exponent, a float between 2^-21 and 2^24 widened to double.
char *WriteWidenedFloat(std::uint64_t mantissa, int exponent, char *out) {
    const std::uint64_t product = (mantissa >> kFloatDroppedBits) * kPow5[7];
    const int shift = -(exponent + kFloatDroppedBits + 7);  // -7 .. 37
    const std::uint64_t tenths = shift <= 0 ? product << -shift : product >> shift;
    return WriteMillionths(tenths / 10 + (tenths % 10 >= 5 ? 1 : 0), out);
}

}  // namespace

char *FormatFixed(double value, char *out) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased_exponent = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((1ull << 52) - 1);

    if (biased_exponent == 0x7ff) {
        if (negative) *out++ = '-';
        std::memcpy(out, fraction == 0 ? "inf" : "nan", 3);
        return out + 3;
    }
    // Zero of either sign has no sign; a negative value that rounds to zero keeps it.
    if (biased_exponent == 0 && fraction == 0) {
        std::memcpy(out, "0.000000", 8);
        return out + 8;
    }
    *out = '-';
    out += negative ? 1 : 0;  // the sign of random data mispredicts as a branch
    // Below 2^-21 (about 4.8e-7) no rounding reaches 0.0000005.
    if (biased_exponent < 1023 - 21) {
        std::memcpy(out, "0.000000", 8);
        return out + 8;
    }

    // value = mantissa x 2^exponent, and 2^binary_power <= value < 2^(binary_power + 1).
    const std::uint64_t mantissa = fraction | (1ull << 52);
    const int exponent = biased_exponent - 1075;
    const int binary_power = biased_exponent - 1023;
    if (binary_power >= 64) return WriteLargeInteger(mantissa, exponent, out);
    if ((fraction & kBelowFloatPrecision) == 0 && binary_power < 24)
        return WriteWidenedFloat(mantissa, exponent, out);

    // floor(binary_power x log10(2)): the decimal exponent of the value or one less.
    const int decimal_power = (binary_power * 78913) >> 18;

    // scaled = value x 10^(16 - decimal_power): its integer part and whether
    // its fraction is at least one half.
    std::uint64_t scaled;
    bool half;
    int power;
    if (decimal_power <= 16) {
        const int scale = 16 - decimal_power;
        const Uint128 product = Multiply(mantissa, kPow5[scale]);
        const int shift = exponent + scale;
        if (shift >= 0) {
            scaled = product.low << shift;
            half = false;
        } else {
            scaled = ShiftRight(product, -shift);
            half = BitAt(product, -shift - 1);
        }
        power = -scale;
    } else {
        const int dropped = decimal_power - 16;
        const std::uint64_t integer = mantissa << exponent;
        scaled = integer / kPow10[dropped];
        half = integer % kPow10[dropped] >= 5 * kPow10[dropped - 1];
        power = dropped;
    }

    // First rounding, to 17 significant digits. When the estimate of the
    // decimal exponent was one low, scaled has 18 digits: round(x / 10) equals
    // (floor(x) + 5) / 10 for any x, so the fraction is no longer needed.
    const bool one_digit_too_many = scaled >= k17Digits;
    std::uint64_t digits = one_digit_too_many ? (scaled + 5) / 10 : scaled + (half ? 1 : 0);
    power += one_digit_too_many ? 1 : 0;
    if (digits == k17Digits) {
        digits = k16Digits;
        ++power;
    }
    return WriteScaled(digits, power, out);
}

char *FormatInteger(std::int64_t value, char *out) {
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0 - magnitude;
    }
    return WriteUnsigned(magnitude, out);
}
