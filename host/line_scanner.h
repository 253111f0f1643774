// Token and number scanning over one line of a text scene file (OBJ, MTL),
// without copying: tokens are views into the file's bytes. A '#' that starts
// a token starts a comment, which runs to the end of the line.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace standin {

enum class NumberStatus { kOk, kMalformed, kTooLarge };

inline NumberStatus ScanFloat(std::string_view token, float *value);

class LineScanner {
public:
    explicit LineScanner(std::string_view line) : line_(line) {}

    // The next run of non-blank characters; empty at the end of the line.
    std::string_view NextToken() {
        SkipBlanks();
        const std::size_t start = pos_;
        while (pos_ < line_.size() && !IsBlank(line_[pos_])) ++pos_;
        return line_.substr(start, pos_ - start);
    }

    // The next number when the next token is a whole float (a leading '+'
    // allowed); otherwise Malformed or TooLarge with that token in `token`,
    // unconsumed tokens left as they were. Faster than NextToken and
    // ScanFloat, as the bytes are walked once.
    NumberStatus NextFloat(float *value, std::string_view *token) {
        SkipBlanks();
        const char *begin = line_.data() + pos_;
        const char *const end = line_.data() + line_.size();
        if (begin < end && *begin == '+') ++begin;
        if (const char *stop = ShortDecimal(begin, end, value)) {
            pos_ = static_cast<std::size_t>(stop - line_.data());
            return NumberStatus::kOk;
        }
        const char *stop = begin;
        while (stop < end && !IsBlank(*stop)) ++stop;
        const NumberStatus status = ScanFloat({begin, static_cast<std::size_t>(stop - begin)}, value);
        if (status == NumberStatus::kOk) {
            pos_ = static_cast<std::size_t>(stop - line_.data());
            return status;
        }
        *token = NextToken();
        return status;
    }

    // The rest of the line, up to a comment, without its surrounding blanks
    // (names may hold spaces).
    std::string_view Rest() {
        SkipBlanks();
        std::string_view rest = line_.substr(pos_);
        if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos)
            rest = rest.substr(0, hash);
        while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
        pos_ = line_.size();
        return rest;
    }

    // The rest of the line as it stands (comment included), consumed.
    std::string_view Unread() {
        const std::string_view rest = line_.substr(pos_);
        pos_ = line_.size();
        return rest;
    }

    bool AtEnd() {
        SkipBlanks();
        return pos_ >= line_.size();
    }

    // The common "-12.345678" form with few enough digits that the value is an
    // exact float divided by an exact power of ten: one correctly rounded
    // division then gives the same float as from_chars, at a fraction of its
    // cost. Returns where the number stops, or null to leave the token to
    // from_chars (exponents, long mantissas, anything unusual). The number
    // must end at a blank, a newline or `end`.
    static const char *ShortDecimal(const char *p, const char *end, float *value) {
        static constexpr float kTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
        const bool negative = p < end && *p == '-';
        if (negative) ++p;
        std::uint32_t mantissa = 0;
        int digits = 0, fraction = 0;
        const char *const start = p;
        for (; p < end && static_cast<unsigned>(*p - '0') < 10u && digits < 9; ++p, ++digits)
            mantissa = mantissa * 10 + static_cast<std::uint32_t>(*p - '0');
        if (p == start) return nullptr;
        if (p < end && *p == '.') {
            const char *const point = ++p;
            for (; p < end && static_cast<unsigned>(*p - '0') < 10u && digits < 9; ++p, ++digits)
                mantissa = mantissa * 10 + static_cast<std::uint32_t>(*p - '0');
            fraction = static_cast<int>(p - point);
        }
        // Nine digits never overflow; more, or a mantissa past 2^24, may not be exact.
        if ((p < end && *p != '\n' && !IsBlank(*p)) || mantissa > (std::uint32_t{1} << 24) || fraction > 10)
            return nullptr;
        const float magnitude = static_cast<float>(mantissa) / kTens[fraction];
        *value = negative ? -magnitude : magnitude;
        return p;
    }

    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

private:
    void SkipBlanks() {
        while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
        if (pos_ < line_.size() && line_[pos_] == '#') pos_ = line_.size();
    }

    std::string_view line_;
    std::size_t pos_ = 0;
};

// Parses the whole of `token` (a leading '+' allowed, which some exporters
// write and from_chars does not take) as a finite float, rounded as strtof
// rounds: a value too small for a float reads as a zero of its sign, one too
// large for it is TooLarge. Infinities and NaN are Malformed.
inline NumberStatus ScanFloat(std::string_view token, float *value) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return NumberStatus::kMalformed;
    const char *const begin = token.data(), *const end = begin + token.size();
    const auto [stop, error] = std::from_chars(begin, end, *value);
    if (stop != end) return NumberStatus::kMalformed;
    if (error == std::errc()) return std::isfinite(*value) ? NumberStatus::kOk : NumberStatus::kMalformed;
    if (error != std::errc::result_out_of_range) return NumberStatus::kMalformed;
    // Out of range one way or the other: the wider type, or failing that the
    // exponent's sign, tells which.
    bool tiny = false;
    double wide = 0;
    if (const auto [wide_stop, wide_error] = std::from_chars(begin, end, wide); wide_error == std::errc()) {
        tiny = std::fabs(wide) < 1.0;
    } else {
        const std::size_t exponent = token.find_first_of("eE");
        tiny =
            exponent != std::string_view::npos && exponent + 1 < token.size() && token[exponent + 1] == '-';
    }
    if (!tiny) return NumberStatus::kTooLarge;
    *value = token.front() == '-' ? -0.0f : 0.0f;
    return NumberStatus::kOk;
}

inline bool ParseFloat(std::string_view token, float *value) {
    return ScanFloat(token, value) == NumberStatus::kOk;
}

// Parses the whole of `token` as an int.
inline bool ParseInt(std::string_view token, int *value) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return false;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), *value);
    return error == std::errc() && end == token.data() + token.size();
}

}  // namespace standin
