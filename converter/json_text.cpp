/*
 * Escapes text into a quoted JSON string and writes numbers and number arrays with std::to_chars.
 * Bytes of well-formed UTF-8 pass through unchanged, and any other byte at or above 0x80 is
 * re-encoded as the two-byte UTF-8 of that Latin-1 code point.
 */
#include "converter/json_text.h"

#include <charconv>
#include <cmath>

namespace ovx_converter {

namespace {

// Length of the UTF-8 sequence at text[i], or 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    // Starting at 0xC2 rejects the overlong two-byte leads 0xC0 and 0xC1. For example, "\xC3\xA9"
    // gives code 3, then (3 << 6) | 0x29 = 0xE9, so the length is 2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as none, so its lead byte goes the Latin-1
    // path.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

void AppendJsonString(std::string *json, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    json->push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte == '"' || byte == '\\') {
                json->push_back('\\');
                json->push_back(static_cast<char>(byte));
            } else if (byte < 0x20 || byte == 0x7F) {
                json->append("\\u00");
                json->push_back(kHex[byte >> 4]);
                json->push_back(kHex[byte & 15]);
            } else {
                json->push_back(static_cast<char>(byte));
            }
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length != 0) {
            json->append(text.substr(i, length));
            i += length;
        } else {
            // A lone byte 0xE9 becomes 0xC0 | 3 = 0xC3 followed by 0x80 | 0x29 = 0xA9, the UTF-8
            // for U+00E9.
            json->push_back(static_cast<char>(0xC0 | (byte >> 6)));
            json->push_back(static_cast<char>(0x80 | (byte & 0x3F)));
            ++i;
        }
    }
    json->push_back('"');
}

void AppendJsonNumber(std::string *json, double value) {
    if (!std::isfinite(value)) value = 0;
    // -0 compares equal to 0, so this assignment replaces it with +0.
    if (value == 0) value = 0;  // no "-0"
    char text[32];
    // Without a precision argument, to_chars writes the shortest round-trip form, and 32 bytes
    // hold the longest double it can produce.
    const auto result = std::to_chars(text, text + sizeof text, value);
    json->append(text, result.ptr);
}

void AppendJsonNumber(std::string *json, std::uint64_t value) {
    char text[24];
    // The largest uint64 has 20 digits, which fits in 24 bytes.
    const auto result = std::to_chars(text, text + sizeof text, value);
    json->append(text, result.ptr);
}

void AppendJsonArray(std::string *json, const float *values, std::size_t count) {
    json->push_back('[');
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) json->push_back(',');
        AppendJsonNumber(json, static_cast<double>(values[i]));
    }
    json->push_back(']');
}

void AppendJsonArray(std::string *json, const double *values, std::size_t count) {
    json->push_back('[');
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) json->push_back(',');
        AppendJsonNumber(json, values[i]);
    }
    json->push_back(']');
}

}  // namespace ovx_converter
