// The SDF number formatter against its slow reference: every 8 bytes of input
// are one double (any bit pattern, so subnormals, infinities and NaNs too) for
// FormatFixed and one 64-bit integer for FormatInteger.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "export/number_format.h"
#include "tests/support/number_format_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    for (std::size_t at = 0; at < size; at += 8) {
        std::uint8_t bytes[8] = {};
        std::memcpy(bytes, data + at, size - at < 8 ? size - at : 8);
        double value;
        std::int64_t integer;
        std::memcpy(&value, bytes, sizeof value);
        std::memcpy(&integer, bytes, sizeof integer);

        char text[kFixedMaxChars];
        const std::string fixed(text, FormatFixed(value, text));
        const std::string expected = reference_format::ReferenceFixed(value);
        if (fixed != expected) {
            std::fprintf(stderr, "FormatFixed(%a) gave %s, not %s\n", value, fixed.c_str(), expected.c_str());
            std::abort();
        }
        char digits[kIntegerMaxChars];
        const std::string formatted(digits, FormatInteger(integer, digits));
        if (formatted != std::to_string(integer)) {
            std::fprintf(stderr, "FormatInteger(%lld) gave %s\n", static_cast<long long>(integer),
                         formatted.c_str());
            std::abort();
        }
    }
    return 0;
}
