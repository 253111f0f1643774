// Where the SDF tokenizer takes its text from: the file itself, or a stretch of
// it that another thread read and hands over piece by piece.
#pragma once

#include <cstdint>
#include <string>

namespace ovx_converter {

class SdfTextSource {
public:
    virtual ~SdfTextSource() = default;

    // Called when the text before `*cursor` is used up: sets [*cursor, *end) to
    // the next whole lines, valid until the next call. False at the end of the
    // text or on a failure; failed() tells them apart.
    virtual bool Refill(const char **cursor, const char **end) = 0;
    // File bytes from `at` (a pointer into the current text, or null before
    // the first) to the end of the file.
    virtual std::uint64_t BytesLeft(const char *at) const = 0;
    virtual bool failed() const = 0;
    virtual const std::string &problem() const = 0;
};

}  // namespace ovx_converter
