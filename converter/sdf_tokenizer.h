// The tokens of SDF text: words, quoted names, braces and numbers. Blanks, tabs,
// line ends (CR LF or LF) and /* comments */ separate them and are skipped.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "converter/sdf_block_reader.h"

namespace ovx_converter {

enum class SdfTokenKind { kWord, kName, kOpen, kClose, kEnd };

// `text` views the reader's block: it lives until the next token is read. A
// name's text is what stands between its quotes.
struct SdfToken {
    SdfTokenKind kind = SdfTokenKind::kEnd;
    std::string_view text;
};

class SdfTokenizer {
public:
    explicit SdfTokenizer(SdfBlockReader &source) : source_(source) {}

    // The next token; kind kEnd at the end of the file. False when the text holds
    // no token where one starts (a name or comment left open on its line) or the
    // file cannot be read; problem() says which.
    bool Next(SdfToken *token);
    // The kind of the next token without taking it. False as for Next.
    bool Peek(SdfTokenKind *kind);

    // The next token as a whole number or a finite number, parsed to its last
    // character. False, with problem() naming what stood there, otherwise.
    bool NextInteger(std::int64_t *value);
    bool NextFloat(float *value);

    // The long arrays' fast paths, one entry per call in one pass over its
    // bytes: `count` whole numbers of up to nine digits and the comment that
    // may close their line; or `word`, "{", `count` numbers in the writer's
    // "%f" form and "}". False, having taken nothing, where the text has any
    // other shape or the block ends first: the caller then reads the entry
    // token by token, which also names whatever is wrong.
    bool ReadIndexEntry(std::uint32_t *values, int count);
    bool ReadPointEntry(std::string_view word, float *values, int count);

    // Where the next token starts, within the current block; null at the end
    // of the text or on a failure (which the next token read reports).
    const char *NextTokenStart() { return SkipBlank() ? cursor_ : nullptr; }
    // Just past the last token read.
    const char *cursor() const { return cursor_; }
    // Blocks of text taken so far: a pointer from before another was taken no
    // longer points into the text.
    std::uint64_t blocks_taken() const { return blocks_taken_; }
    // Takes `text` (spanning `lines` line feeds) when the current block holds
    // it from the next token on.
    bool TakeIfNext(std::string_view text, long lines) {
        if (!SkipBlank() || static_cast<std::size_t>(end_ - cursor_) < text.size() ||
            std::memcmp(cursor_, text.data(), text.size()) != 0)
            return false;
        cursor_ += text.size();
        line_ += lines;
        return true;
    }

    // The file offset of `at`, a pointer into the current block.
    std::uint64_t OffsetOf(const char *at) const { return source_.Offset(at); }
    // Goes on from file offset `offset`, past text that spans `lines` line
    // feeds and that another reader has taken instead of this one.
    void SkipTo(std::uint64_t offset, long lines) {
        line_ += lines;
        if (cursor_ != nullptr && offset >= source_.Offset(cursor_) &&
            offset - source_.Offset(cursor_) <= static_cast<std::uint64_t>(end_ - cursor_)) {
            cursor_ += offset - source_.Offset(cursor_);
            return;
        }
        source_.SeekTo(offset);
        cursor_ = end_ = nullptr;
        ++blocks_taken_;
    }

    // Hands over the text no token has taken yet, for a reader that shares the
    // models out among threads: first the rest of the current block, then
    // whole lines a block at a time, each valid until the next call.
    // `bytes_left` is the file's bytes from the text's start to its end. Lines
    // handed over are not counted. False at the end of the file or on a
    // failure, which problem() then names.
    bool TakeText(std::string_view *text, std::uint64_t *bytes_left);

    // The 1-based line of the token last read (or of the end of the file).
    long line() const { return line_; }
    // File bytes not yet taken by a token.
    std::uint64_t bytes_left() const { return source_.BytesLeft(cursor_); }
    const std::string &problem() const { return problem_; }

    // A short, one-line rendering of a token for messages.
    static std::string Describe(const SdfToken &token);

private:
    // Most calls find a token right here, one blank ahead (the numbers of a
    // line) or past a blank, a CR LF and the next line's indent (as the writer
    // ends every line): those cost no call.
    bool SkipBlank() {
        const char *p = cursor_;
        if (end_ - p >= 3) {
            if (*p == ' ') ++p;
            if (p[0] == '\r' && p[1] == '\n') {
                p += 2;
                ++line_;
                while (p != end_ && *p == '\t') ++p;
            }
            cursor_ = p;
            if (p != end_ && static_cast<unsigned char>(*p) > ' ' && *p != '/') return true;
        }
        return SkipBlankSlow();
    }
    bool SkipBlankSlow();
    // Past blanks, line feeds and comments from `p` within the block, counting
    // lines into `*line`. Stops at a comment that does not end on its line,
    // which the token reader then reports.
    inline const char *SkipSpace(const char *p, long *line) const;
    // The "*/" that closes a comment whose text starts at `p`, on the same
    // line; null when the line or the block ends first.
    const char *CommentClose(const char *p) const {
        // Comments are a few words long and hold no other '*': two short
        // searches beat testing every byte for both ends.
        for (;;) {
            const void *star = std::memchr(p, '*', static_cast<std::size_t>(end_ - p));
            if (star == nullptr) return nullptr;
            const char *at = static_cast<const char *>(star);
            if (std::memchr(p, '\n', static_cast<std::size_t>(at - p)) != nullptr || end_ - at < 2)
                return nullptr;
            if (at[1] == '/') return at;
            p = at + 1;
        }
    }
    const char *SkipBlankRun(const char *p);
    const char *ParseFixedFloat(const char *p, float *value) const;
    bool NumberProblem(const char *what);
    const char *LineEnd() const;

    SdfBlockReader &source_;
    const char *cursor_ = nullptr;
    const char *end_ = nullptr;
    long line_ = 1;
    std::uint64_t blocks_taken_ = 0;
    std::string problem_;
};

}  // namespace ovx_converter
