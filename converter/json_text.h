// Pieces of JSON text: strings, numbers and arrays of numbers, appended to a std::string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ovx_converter {

// Appends `text` as a quoted JSON string. Bytes that do not form UTF-8 are read
// as Latin-1, so any 8-bit name yields valid JSON.
void AppendJsonString(std::string *json, std::string_view text);

// Appends the shortest text that reads back as exactly this double; a float
// widened to double thus reads back as that float. Non-finite values become 0.
void AppendJsonNumber(std::string *json, double value);
void AppendJsonNumber(std::string *json, std::uint64_t value);

// Appends "[a,b,...]".
void AppendJsonArray(std::string *json, const float *values, std::size_t count);
void AppendJsonArray(std::string *json, const double *values, std::size_t count);

}  // namespace ovx_converter
