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
                // A comment ends on its own line. The first "*/" is found with
                // memchr, then the line is checked to reach it.
                const char *body = p + 2;
                const char *close = nullptr;
                for (const char *star = body; star < end_; ++star) {
                    star = static_cast<const char *>(
                        std::memchr(star, '*', static_cast<std::size_t>(end_ - star)));
                    if (star == nullptr) break;
                    if (star + 1 < end_ && star[1] == '/') {
                        close = star;
                        break;
                    }
                }
                if (close == nullptr ||
                    std::memchr(body, '\n', static_cast<std::size_t>(close - body)) != nullptr) {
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
        if (!source_.Refill(&cursor_, &end_)) {
            if (source_.failed()) problem_ = source_.problem();
            cursor_ = end_ = nullptr;
            return false;
        }
    }
}

bool SdfTokenizer::SkipWord(std::string_view word) {
    if (!SkipBlank() || static_cast<std::size_t>(end_ - cursor_) < word.size() ||
        std::memcmp(cursor_, word.data(), word.size()) != 0)
        return false;
    const char *after = cursor_ + word.size();
    if (after != end_) {
        const CharClass next = kCharClass[static_cast<unsigned char>(*after)];
        if (next == CharClass::kOther ||
            (next == CharClass::kSlash && (after + 1 == end_ || after[1] != '*')))
            return false;
    }
    cursor_ = after;
    return true;
}

bool SdfTokenizer::SkipChar(char c) {
    if (!SkipBlank() || *cursor_ != c) return false;
    ++cursor_;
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
    const auto [ptr, ec] = std::from_chars(cursor_, end_, *value);
    if (ec != std::errc() || (ptr != end_ && !EndsNumber(*ptr))) return NumberProblem("a whole number");
    cursor_ = ptr;
    return true;
}

bool SdfTokenizer::NextFloat(float *value) {
    if (!SkipBlank()) return NumberProblem("a number");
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
