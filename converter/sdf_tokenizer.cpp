#include "converter/sdf_tokenizer.h"

#include <charconv>
#include <cmath>

namespace ovx_converter {

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A word runs up to a blank, a brace, a quote or a comment.
std::size_t WordEnd(std::string_view line, std::size_t pos) {
    while (pos < line.size()) {
        const char c = line[pos];
        if (IsBlank(c) || c == '{' || c == '}' || c == '"') break;
        if (c == '/' && pos + 1 < line.size() && line[pos + 1] == '*') break;
        ++pos;
    }
    return pos;
}

}  // namespace

// Leaves pos_ on the first character of the next token. False at the end of
// the file (problem() empty) or on a failure.
bool SdfTokenizer::SkipBlank() {
    for (;;) {
        while (pos_ < line_.size()) {
            const char c = line_[pos_];
            if (IsBlank(c)) {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < line_.size() && line_[pos_ + 1] == '*') {
                const std::size_t close = line_.find("*/", pos_ + 2);
                if (close == std::string_view::npos) {
                    problem_ = "a comment that does not end on its line";
                    return false;
                }
                pos_ = close + 2;
            } else {
                return true;
            }
        }
        std::string_view next;
        if (!source_.NextLine(&next)) {
            if (source_.failed()) problem_ = source_.problem();
            line_ = {};
            pos_ = 0;
            return false;
        }
        line_ = next;
        pos_ = 0;
    }
}

bool SdfTokenizer::Peek(SdfTokenKind *kind) {
    if (!SkipBlank()) {
        *kind = SdfTokenKind::kEnd;
        return problem_.empty();
    }
    const char c = line_[pos_];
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
    const char c = line_[pos_];
    if (c == '{' || c == '}') {
        *token = {c == '{' ? SdfTokenKind::kOpen : SdfTokenKind::kClose, line_.substr(pos_, 1)};
        ++pos_;
        return true;
    }
    if (c == '"') {
        // Names are written without escapes, so a name may hold quotes itself:
        // it runs to the last quote on its line.
        const std::size_t last = line_.rfind('"');
        if (last == pos_) {
            problem_ = "a name without its closing quote";
            return false;
        }
        *token = {SdfTokenKind::kName, line_.substr(pos_ + 1, last - pos_ - 1)};
        pos_ = last + 1;
        return true;
    }
    const std::size_t end = WordEnd(line_, pos_);
    *token = {SdfTokenKind::kWord, line_.substr(pos_, end - pos_)};
    pos_ = end;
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
    const char *first = line_.data() + pos_;
    const char *last = line_.data() + line_.size();
    const auto [ptr, ec] = std::from_chars(first, last, *value);
    if (ec != std::errc() || (ptr != last && !IsBlank(*ptr))) return NumberProblem("a whole number");
    pos_ = static_cast<std::size_t>(ptr - line_.data());
    return true;
}

bool SdfTokenizer::NextFloat(float *value) {
    if (!SkipBlank()) return NumberProblem("a number");
    const char *first = line_.data() + pos_;
    const char *last = line_.data() + line_.size();
    const auto [ptr, ec] = std::from_chars(first, last, *value);
    // from_chars also takes "inf" and "nan", which no scene can hold.
    if (ec != std::errc() || (ptr != last && !IsBlank(*ptr)) || !std::isfinite(*value))
        return NumberProblem("a number");
    pos_ = static_cast<std::size_t>(ptr - line_.data());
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
