/*
 * Pins the text of FormatFixed and FormatInteger, which write into a caller's char buffer of
 * kFixedMaxChars or kIntegerMaxChars and return the number of chars written, with no terminator.
 * Fixed text has six decimals. Table cases fix the edges of rounding, sign and size. The random
 * tests compare every finite value against reference_format::ReferenceFixed, which must itself
 * agree with the table.
 */
#include "export/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tests/support/number_format_reference.h"

namespace {

// The returned count is the text length, so the string is built from it rather than from a
// terminator.
std::string Fixed(double value) {
    char text[kFixedMaxChars];
    return std::string(text, FormatFixed(value, text));
}

std::string Integer(std::int64_t value) {
    char text[kIntegerMaxChars];
    return std::string(text, FormatInteger(value, text));
}

// Reinterprets 32 bits as a float through memcpy, which keeps clear of aliasing rules, then widens
// it to double exactly.
double FloatBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct FixedCase {
    double value;
    const char *text;
};

class FormatFixedTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, WritesTheTextOfTheFileFormat) {
    EXPECT_EQ(Fixed(GetParam().value), GetParam().text);
    // The reference must match the table as well, so it can serve as the yardstick in the random
    // tests below.
    EXPECT_EQ(reference_format::ReferenceFixed(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, FormatFixedTest,
    testing::Values(
        FixedCase{0.0, "0.000000"}, FixedCase{-0.0, "0.000000"}, FixedCase{1.0, "1.000000"},
        FixedCase{-1.0, "-1.000000"}, FixedCase{3000.0, "3000.000000"},
        // A tie at the sixth decimal goes up, not to even as printf would.
        FixedCase{0.0078125, "0.007813"}, FixedCase{-0.0078125, "-0.007813"},
        // Tiny negatives keep their sign; negated zero does not.
        FixedCase{-0.0000001, "-0.000000"}, FixedCase{-static_cast<double>(0.0000001f), "-0.000000"},
        FixedCase{static_cast<double>(0.0000001f), "0.000000"}, FixedCase{-DBL_TRUE_MIN, "-0.000000"},
        FixedCase{-1e-300, "-0.000000"},
        // Floats widened to double, and the shininess product 5 x 0.01f.
        FixedCase{static_cast<double>(0.8f), "0.800000"}, FixedCase{static_cast<double>(0.25f), "0.250000"},
        FixedCase{5.0 * static_cast<double>(0.01f), "0.050000"},
        // The 17-digit rounding first: 0.12345649999999999... becomes ...50000 and then rounds up.
        FixedCase{0.1234565, "0.123457"}, FixedCase{1.95e-05, "0.000020"},
        FixedCase{0.49999999999999994, "0.500000"}, FixedCase{5e-7, "0.000000"},
        FixedCase{1.0000005, "1.000001"},
        // A tie at the 17th digit goes up as well.
        FixedCase{123456789012345.625, "123456789012345.630000"},
        // Beyond 17 digits the places are zeros.
        FixedCase{1152921504606846976.0, "1152921504606847000.000000"},
        FixedCase{static_cast<double>(FLT_MAX), "340282346638528860000000000000000000000.000000"},
        FixedCase{-static_cast<double>(FLT_MAX), "-340282346638528860000000000000000000000.000000"},
        FixedCase{18446744073709551616.0, "18446744073709552000.000000"},
        FixedCase{std::numeric_limits<double>::infinity(), "inf"},
        FixedCase{-std::numeric_limits<double>::infinity(), "-inf"},
        FixedCase{std::numeric_limits<double>::quiet_NaN(), "nan"}));

TEST(FormatFixed, LargestDoubleHasAllItsIntegerDigits) {
    const std::string text = Fixed(DBL_MAX);
    // DBL_MAX has 309 integer digits, 17 significant and 292 zeros. With the point and six
    // decimals that is 316 chars, one less than kFixedMaxChars. The minus sign of -DBL_MAX then
    // fills the buffer exactly, leaving no room for a terminator.
    EXPECT_EQ(text, "17976931348623157" + std::string(292, '0') + ".000000");
    EXPECT_EQ(text.size(), kFixedMaxChars - 1);
    EXPECT_EQ(Fixed(-DBL_MAX).size(), kFixedMaxChars);
}

struct IntegerCase {
    std::int64_t value;
    const char *text;
};

class FormatIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(FormatIntegerTest, WritesSignedDecimal) {
    EXPECT_EQ(Integer(GetParam().value), GetParam().text);
}

// -2147483647 - 1 and INT64_MIN are the smallest values of their widths; INT64_MIN has no positive
// int64_t counterpart, so its digits cannot come from negating it first.
INSTANTIATE_TEST_SUITE_P(Edges, FormatIntegerTest,
                         testing::Values(IntegerCase{0, "0"}, IntegerCase{7, "7"}, IntegerCase{-1, "-1"},
                                         IntegerCase{10, "10"}, IntegerCase{1000000, "1000000"},
                                         IntegerCase{2147483647, "2147483647"},
                                         IntegerCase{-2147483647 - 1, "-2147483648"},
                                         IntegerCase{6442450941, "6442450941"},
                                         IntegerCase{INT64_MAX, "9223372036854775807"},
                                         IntegerCase{INT64_MIN, "-9223372036854775808"}));

// Compares the fast formatter with the reference and reports the first few
// disagreements with the value's bits.
class AgreesWithReference {
public:
    void Check(double value) {
        const std::string fast = Fixed(value);
        const std::string slow = reference_format::ReferenceFixed(value);
        if (fast == slow) return;
        // Only the first ten mismatches are reported, but all are counted for the final check.
        // Hexfloat and raw bits show the exact value that decimal text would round.
        if (++mismatches_ <= 10) {
            std::uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            ADD_FAILURE() << std::hexfloat << value << " (bits " << std::hex << bits << "): " << fast
                          << " instead of " << slow;
        }
    }
    int mismatches() const { return mismatches_; }

private:
    int mismatches_ = 0;
};

TEST(FormatFixed, AgreesWithTheReferenceOnRandomFloats) {
    // A fixed seed keeps every run on the same values.
    std::mt19937 random(20240611u);
    AgreesWithReference check;
    for (int i = 0; i < 2000000; ++i) {
        // Random bit patterns reach every float exponent; NaN and infinity patterns are skipped,
        // since the table fixes their text.
        const double value = FloatBits(static_cast<std::uint32_t>(random()));
        if (std::isfinite(value)) check.Check(value);
    }
    EXPECT_EQ(check.mismatches(), 0);
}

TEST(FormatFixed, AgreesWithTheReferenceOnRandomDoubles) {
    std::mt19937_64 random(77u);
    AgreesWithReference check;
    // Any bits, mostly in the range where decimals matter.
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) check.Check(value);
    }
    // Biased exponents 999 to 1093 give magnitudes from 2^-24 up to just below 2^71, where both
    // the sixth decimal and the 17-digit rounding matter.
    std::uniform_int_distribution<int> exponent(1023 - 24, 1023 + 70);
    for (int i = 0; i < 1000000; ++i) {
        // The mask keeps the sign and the 52 mantissa bits and clears the exponent, which the
        // drawn value then replaces.
        const std::uint64_t bits =
            (random() & 0x800fffffffffffffull) | (static_cast<std::uint64_t>(exponent(random)) << 52);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        check.Check(value);
    }
    EXPECT_EQ(check.mismatches(), 0);
}

// Values at and next to the midpoints of both roundings, where a formatter that
// rounds once, or rounds an inexact product, goes wrong.
TEST(FormatFixed, AgreesWithTheReferenceNextToRoundingBoundaries) {
    std::mt19937_64 random(5u);
    AgreesWithReference check;
    for (int i = 0; i < 300000; ++i) {
        const int scale = static_cast<int>(random() % 12);
        const double units = static_cast<double>(random() % 100000000);
        // For scale 0 this lands halfway between two six-decimal results; for example, units 7812
        // gives 0.0078125. Larger scales give values with more integer digits.
        const double midpoint = (units + 0.5) * 1e-6 * std::pow(10.0, scale);
        double below = midpoint, above = midpoint;
        check.Check(midpoint);
        // Three steps to each side with nextafter, plus the float nearest below and the negation
        // of above, so both signs and the widened-float path meet near-ties.
        for (int step = 0; step < 3; ++step) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1e300);
            check.Check(below);
            check.Check(above);
            check.Check(static_cast<double>(static_cast<float>(below)));
            check.Check(-above);
        }
    }
    // Shininess products: every float power times 0.01 held as a float.
    for (int i = 0; i < 300000; ++i) {
        // Clearing the sign bit keeps the power non-negative; the product is widened the same way
        // as the table's 5 x 0.01f case.
        const double power = FloatBits(static_cast<std::uint32_t>(random()) & 0x7fffffffu);
        if (std::isfinite(power)) check.Check(power * static_cast<double>(0.01f));
    }
    EXPECT_EQ(check.mismatches(), 0);
}

}  // namespace
