#include "converter/sdf_tokenizer.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace ovx_converter {

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
constexpr bool EndsNumber(char c) { return IsBlank(c) || c == '\n'; }

}  // namespace

// Where the current line ends: its line feed, or the end of the text.
const char *SdfTokenizer::LineEnd() const {
    const void *feed = std::memchr(cursor_, '\n', static_cast<std::size_t>(end_ - cursor_));
    return feed != nullptr ? static_cast<const char *>(feed) : end_;
}

// Leaves cursor_ on the first character of the next token, counting the lines
// it passes. False at the end of the file (problem() empty) or on a failure.
bool SdfTokenizer::SkipBlank() {
    for (;;) {
        const char *p = cursor_;
        while (p < end_) {
            const char c = *p;
            if (IsBlank(c)) {
                ++p;
            } else if (c == '\n') {
                ++line_;
                ++p;
            } else if (c == '/' && p + 1 < end_ && p[1] == '*') {
                cursor_ = p;
                const std::string_view rest(p + 2, static_cast<std::size_t>(LineEnd() - p - 2));
                const std::size_t close = rest.find("*/");
                if (close == std::string_view::npos) {
                    problem_ = "a comment that does not end on its line";
                    return false;
                }
                p = rest.data() + close + 2;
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

bool SdfTokenizer::Peek(SdfTokenKind *kind) {
    if (!SkipBlank()) {
        *kind = SdfTokenKind::kEnd;
        return problem_.empty();
    }
    const char c = *cursor_;
    *kind = c == '{' ? SdfTokenKind::kOpen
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
        *token = {SdfTokenKind::kName, std::string_view(cursor_ + 1, static_cast<std::size_t>(last - cursor_ - 1))};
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
