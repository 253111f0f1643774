// Token and number scanning over one line of a text scene file (OBJ, MTL),
// without copying: tokens are views into the file's bytes.
#pragma once

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace standin {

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

    // The rest of the line without its surrounding blanks (names may hold spaces).
    std::string_view Rest() {
        SkipBlanks();
        std::string_view rest = line_.substr(pos_);
        while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
        pos_ = line_.size();
        return rest;
    }

    bool AtEnd() {
        SkipBlanks();
        return pos_ >= line_.size();
    }

    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

private:
    void SkipBlanks() {
        while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    }

    std::string_view line_;
    std::size_t pos_ = 0;
};

// Parses the whole of `token` as a finite float. Accepts a leading '+', which
// some exporters write and from_chars does not take.
inline bool ParseFloat(std::string_view token, float &value) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return false;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

// Parses the whole of `token` as an int.
inline bool ParseInt(std::string_view token, int &value) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return false;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size();
}

}  // namespace standin
