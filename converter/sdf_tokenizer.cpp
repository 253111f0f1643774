#include "converter/sdf_tokenizer.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ovx_converter {

namespace {

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}
constexpr bool EndsNumber(char c) {
    return IsBlank(c) || c == '\n';
}

// What each byte means between tokens; kOther starts or continues a word.
enum class CharClass : std::uint8_t { kOther, kBlank, kLineFeed, kSlash, kDelimiter };

constexpr std::array<CharClass, 256> MakeCharClass() {
    std::array<CharClass, 256> table{};
    table[' '] = table['\t'] = table['\r'] = CharClass::kBlank;
    table['\n'] = CharClass::kLineFeed;
    table['/'] = CharClass::kSlash;
    table['{'] = table['}'] = table['"'] = CharClass::kDelimiter;
    return table;
}
constexpr std::array<CharClass, 256> kCharClass = MakeCharClass();

}  // namespace

// Blanks between the numbers of an entry come in runs ("\r\n" and a few tabs),
// so the run is passed with one table look-up per byte and the rarer line feeds
// and comments are handled apart.
inline const char *SdfTokenizer::SkipSpace(const char *p, long *line) const {
    while (p != end_) {
        const CharClass kind = kCharClass[static_cast<unsigned char>(*p)];
        if (kind == CharClass::kBlank) {
            ++p;
        } else if (kind == CharClass::kLineFeed) {
            ++*line;
            ++p;
        } else if (kind == CharClass::kSlash) {
            if (end_ - p < 2 || p[1] != '*') return p;
            const char *close = CommentClose(p + 2);
            if (close == nullptr) return p;
            p = close + 2;
        } else {
            return p;
        }
    }
    return p;
}

// Where the current line ends: its line feed, or the end of the text.
const char *SdfTokenizer::LineEnd() const {
    const void *feed = std::memchr(cursor_, '\n', static_cast<std::size_t>(end_ - cursor_));
    return feed != nullptr ? static_cast<const char *>(feed) : end_;
}

// The end of the run of blanks and line feeds that starts at `p`, counting the
// line feeds: sixteen bytes at a time where the text has them, then byte by byte.
inline const char *SdfTokenizer::SkipBlankRun(const char *p) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r'),
                  feed = _mm_set1_epi8('\n');
    while (end_ - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i feeds = _mm_cmpeq_epi8(bytes, feed);
        const __m128i blanks =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, tab)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), feeds));
        const auto blank_mask = static_cast<unsigned>(_mm_movemask_epi8(blanks));
        const auto feed_mask = static_cast<unsigned>(_mm_movemask_epi8(feeds));
        const unsigned run = blank_mask == 0xFFFFu ? 16 : static_cast<unsigned>(std::countr_one(blank_mask));
        // Rarely more than one line feed per run: cheaper than a population count.
        for (unsigned in_run = feed_mask & ((1u << run) - 1); in_run != 0; in_run &= in_run - 1) ++line_;
        p += run;
        if (run < 16) return p;
    }
#endif
    while (p < end_) {
        const CharClass kind = kCharClass[static_cast<unsigned char>(*p)];
        if (kind == CharClass::kLineFeed)
            ++line_;
        else if (kind != CharClass::kBlank)
            break;
        ++p;
    }
    return p;
}

// Leaves cursor_ on the first character of the next token, counting the lines
// it passes. False at the end of the file (problem() empty) or on a failure.
// Most of the file is blank space between short tokens, so this loop is where
// reading spends much of its time: one table look-up per character.
bool SdfTokenizer::SkipBlankSlow() {
    for (;;) {
        const char *p = cursor_;
        while (p < end_) {
            const CharClass kind = kCharClass[static_cast<unsigned char>(*p)];
            if (kind == CharClass::kBlank || kind == CharClass::kLineFeed) {
                p = SkipBlankRun(p);
            } else if (kind == CharClass::kSlash && p + 1 < end_ && p[1] == '*') {
                // A comment ends on its own line: its first "*/" must come
                // before the line feed. Comments are short, so a plain scan
                // beats calling memchr.
                const char *close = nullptr;
                for (const char *q = p + 2; q < end_ && *q != '\n'; ++q) {
                    if (*q == '*' && q + 1 < end_ && q[1] == '/') {
                        close = q;
                        break;
                    }
                }
                if (close == nullptr) {
                    cursor_ = p;
                    problem_ = "a comment that does not end on its line";
                    return false;
                }
                p = close + 2;
            } else {
                cursor_ = p;
                return true;
            }
        }
        cursor_ = p;
        ++blocks_taken_;
        if (!source_.Refill(&cursor_, &end_)) {
            if (source_.failed()) problem_ = source_.problem();
            cursor_ = end_ = nullptr;
            return false;
        }
    }
}

bool SdfTokenizer::TakeText(std::string_view *text, std::uint64_t *bytes_left) {
    if (cursor_ == end_ && !source_.Refill(&cursor_, &end_)) {
        if (source_.failed()) problem_ = source_.problem();
        cursor_ = end_ = nullptr;
        return false;
    }
    *bytes_left = source_.BytesLeft(cursor_);
    *text = std::string_view(cursor_, static_cast<std::size_t>(end_ - cursor_));
    cursor_ = end_;
    return true;
}

bool SdfTokenizer::ReadIndexEntry(std::uint32_t *values, int count) {
    long line = line_;
    const char *p = cursor_;
    for (int i = 0; i < count; ++i) {
        p = SkipSpace(p, &line);
        // Nine digits cannot overflow; longer runs, signs and the like are
        // the token reader's to judge.
        const char *digits = p;
        std::uint32_t value = 0;
        while (p != end_ && static_cast<unsigned>(*p - '0') < 10 && p - digits < 9) {
            value = value * 10 + static_cast<std::uint32_t>(*p - '0');
            ++p;
        }
        if (p == digits || p == end_ || !EndsNumber(*p)) return false;
        values[i] = value;
    }
    // The comment that may close the line, which must end on it.
    const char *q = p;
    while (q != end_ && (*q == ' ' || *q == '\t')) ++q;
    if (end_ - q >= 2 && q[0] == '/' && q[1] == '*') {
        q = CommentClose(q + 2);
        if (q == nullptr) return false;
        p = q + 2;
    }
    cursor_ = p;
    line_ = line;
    return true;
}

bool SdfTokenizer::ReadPointEntry(std::string_view word, float *values, int count) {
    long line = line_;
    const char *p = SkipSpace(cursor_, &line);
    if (static_cast<std::size_t>(end_ - p) <= word.size() || std::memcmp(p, word.data(), word.size()) != 0 ||
        !EndsNumber(p[word.size()]))
        return false;
    p = SkipSpace(p + word.size(), &line);
    if (p == end_ || *p != '{') return false;
    ++p;
    for (int i = 0; i < count; ++i) {
        p = SkipSpace(p, &line);
        if (p == end_) return false;
        p = ParseFixedFloat(p, &values[i]);
        if (p == nullptr) return false;
    }
    p = SkipSpace(p, &line);
    if (p == end_ || *p != '}') return false;
    cursor_ = p + 1;
    line_ = line;
    return true;
}

bool SdfTokenizer::Peek(SdfTokenKind *kind) {
    if (!SkipBlank()) {
        *kind = SdfTokenKind::kEnd;
        return problem_.empty();
    }
    const char c = *cursor_;
    *kind = c == '{'   ? SdfTokenKind::kOpen
            : c == '}' ? SdfTokenKind::kClose
            : c == '"' ? SdfTokenKind::kName
                       : SdfTokenKind::kWord;
    return true;
}

bool SdfTokenizer::Next(SdfToken *token) {
    if (!SkipBlank()) {
        *token = {SdfTokenKind::kEnd, {}};
        return problem_.empty();
    }
    const char c = *cursor_;
    if (c == '{' || c == '}') {
        *token = {c == '{' ? SdfTokenKind::kOpen : SdfTokenKind::kClose, std::string_view(cursor_, 1)};
        ++cursor_;
        return true;
    }
    if (c == '"') {
        // Names are written without escapes, so a name may hold quotes itself:
        // it runs to the last quote on its line.
        const char *last = LineEnd() - 1;
        while (last > cursor_ && *last != '"') --last;
        if (last == cursor_) {
            problem_ = "a name without its closing quote";
            return false;
        }
        *token = {SdfTokenKind::kName,
                  std::string_view(cursor_ + 1, static_cast<std::size_t>(last - cursor_ - 1))};
        cursor_ = last + 1;
        return true;
    }
    // A word runs up to a blank, a line end, a brace, a quote or a comment.
    const char *p = cursor_;
    while (p < end_) {
        const char d = *p;
        if (IsBlank(d) || d == '\n' || d == '{' || d == '}' || d == '"') break;
        if (d == '/' && p + 1 < end_ && p[1] == '*') break;
        ++p;
    }
    *token = {SdfTokenKind::kWord, std::string_view(cursor_, static_cast<std::size_t>(p - cursor_))};
    cursor_ = p;
    return true;
}

bool SdfTokenizer::NumberProblem(const char *what) {
    if (problem_.empty()) {
        SdfToken token;
        if (Next(&token)) problem_ = std::string("expected ") + what + ", found " + Describe(token);
    }
    return false;
}

bool SdfTokenizer::NextInteger(std::int64_t *value) {
    if (!SkipBlank()) return NumberProblem("a whole number");
    // The indices are short runs of digits: up to eighteen cannot overflow, so
    // they are read here; anything longer or odder is from_chars' to judge.
    {
        const char *p = cursor_;
        const bool negative = *p == '-';
        if (negative) ++p;
        const char *digits = p;
        std::int64_t whole = 0;
        constexpr std::ptrdiff_t kSafeDigits = 18;
        while (p != end_ && p - digits < kSafeDigits && static_cast<unsigned>(*p - '0') < 10) {
            whole = whole * 10 + (*p - '0');
            ++p;
        }
        if (p != digits && (p == end_ || EndsNumber(*p))) {
            *value = negative ? -whole : whole;
            cursor_ = p;
            return true;
        }
    }
    const auto [ptr, ec] = std::from_chars(cursor_, end_, *value);
    if (ec != std::errc() || (ptr != end_ && !EndsNumber(*ptr))) return NumberProblem("a whole number");
    cursor_ = ptr;
    return true;
}

namespace {

// The six decimals of a "%f" number as one whole number, eight bytes at a time
// from `point` (the point, six decimals, one more byte); -1 where one of the six
// is not a digit.
std::int64_t ReadSixDecimals(const char *point) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t bytes;
        std::memcpy(&bytes, point, sizeof bytes);
        // Bytes 1..6 are the decimals.
        constexpr std::uint64_t kDecimalBytes = 0x00FFFFFFFFFFFF00u;
        // A digit's high half is 3, and stays 3 with 6 added to it. The point
        // before them carries nothing into them.
        constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
        const std::uint64_t halves = (bytes & kHigh) | (((bytes + 0x0606060606060606u) & kHigh) >> 4);
        if ((halves & kDecimalBytes) != (0x3333333333333333u & kDecimalBytes)) return -1;
        // Two leading zeros make eight digits, the first in the lowest byte:
        // combine neighbours, then pairs, then fours.
        std::uint64_t value = ((bytes & kDecimalBytes) << 8) & 0x0F0F0F0F0F0F0F0Fu;
        value = (value * 2561) >> 8;
        value = ((value & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
        value = ((value & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32;
        return static_cast<std::int64_t>(value);
    } else {
        std::int64_t value = 0;
        for (int i = 1; i <= 6; ++i) {
            const auto digit = static_cast<unsigned>(point[i] - '0');
            if (digit >= 10) return -1;
            value = value * 10 + digit;
        }
        return value;
    }
}

}  // namespace

// The writer prints every number as "%f": an optional minus, whole digits, a
// point and six decimals. With at most nine whole digits such a number is
// N / 10^6 for a whole N below 2^53. N times the double nearest 10^-6 lies
// within two units of the last place of N / 10^6, so rounding that product to
// float gives what rounding the decimal straight to float gives, unless a
// midpoint between two floats (each one a double) lies that close: those
// few, and any other shape of number, are left to from_chars. Null where the
// fast path does not apply.
const char *SdfTokenizer::ParseFixedFloat(const char *p, float *value) const {
    const bool negative = p != end_ && *p == '-';
    if (negative) ++p;
    std::uint64_t whole = 0;
    const char *digits = p;
    while (p != end_ && static_cast<unsigned>(*p - '0') < 10) {
        whole = whole * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    constexpr int kMaxWholeDigits = 9, kDecimals = 6;
    // The eight bytes read at once: the point, the decimals and what ends the number.
    if (p == digits || p - digits > kMaxWholeDigits || end_ - p < 2 + kDecimals || *p != '.') return nullptr;
    const std::int64_t fraction = ReadSixDecimals(p);
    if (fraction < 0) return nullptr;
    p += 1 + kDecimals;
    if (!EndsNumber(*p)) return nullptr;
    const double product = static_cast<double>(whole * 1000000 + static_cast<std::uint64_t>(fraction)) * 1e-6;
    constexpr std::int64_t kBelowFloat = (std::int64_t{1} << 29) - 1, kMidpoint = std::int64_t{1} << 28;
    constexpr std::int64_t kMargin = 8;
    const auto below = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(product) & kBelowFloat);
    if (below - kMidpoint <= kMargin && kMidpoint - below <= kMargin) return nullptr;
    const auto rounded = static_cast<float>(product);
    *value = negative ? -rounded : rounded;
    return p;
}

bool SdfTokenizer::NextFloat(float *value) {
    if (!SkipBlank()) return NumberProblem("a number");
    if (const char *after = ParseFixedFloat(cursor_, value)) {
        cursor_ = after;
        return true;
    }
    const auto [ptr, ec] = std::from_chars(cursor_, end_, *value);
    // from_chars also takes "inf" and "nan", which no scene can hold.
    if (ec != std::errc() || (ptr != end_ && !EndsNumber(*ptr)) || !std::isfinite(*value))
        return NumberProblem("a number");
    cursor_ = ptr;
    return true;
}

std::string SdfTokenizer::Describe(const SdfToken &token) {
    if (token.kind == SdfTokenKind::kEnd) return "the end of the file";
    constexpr std::size_t kShown = 40;
    std::string text = token.kind == SdfTokenKind::kName ? "the name \"" : "\"";
    const char *hex = "0123456789abcdef";
    for (std::size_t i = 0; i < token.text.size() && i < kShown; ++i) {
        const auto byte = static_cast<unsigned char>(token.text[i]);
        if (byte < 0x20 || byte >= 0x7f || byte == '\\') {
            text += "\\x";
            text += hex[byte >> 4];
            text += hex[byte & 15];
        } else {
            text += static_cast<char>(byte);
        }
    }
    if (token.text.size() > kShown) text += "...";
    return text + "\"";
}

}  // namespace ovx_converter
