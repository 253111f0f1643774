// A text scene file's bytes as the line readers walk them: one '\n' ends each
// line, whatever the file used, and a line continued with a backslash is one line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

class SceneText {
public:
    // kCheck looks for what needs rewriting; kPlain is for a caller that has
    // found nothing that does (no continued line, no lone '\r').
    enum Lines { kCheck, kPlain };

    // Takes the file's bytes, which must outlive this object: they are copied
    // only when a line end other than '\n' or '\r\n', or a continued line, needs
    // rewriting. A UTF-8 byte-order mark is skipped.
    explicit SceneText(std::string_view bytes, Lines lines = kCheck);

    static std::string_view WithoutByteOrderMark(std::string_view bytes);

    // The lines, each ended by '\n' (the last one perhaps by the end).
    std::string_view text() const { return text_; }

    // The file's own number of the line that starts at `offset` in text() and
    // is the `line`-th there: continued lines count as the file counts them.
    std::size_t FileLine(std::size_t line, std::size_t offset) const;

    // A name for the encoding when the bytes start with a UTF-16 or UTF-32
    // byte-order mark, which the readers do not take; empty otherwise.
    static const char *WideEncoding(std::string_view bytes);

private:
    std::string_view text_;
    std::string rewritten_;
    // Offsets in text() where a continued line was joined to the next.
    std::vector<std::size_t> joins_;
};

}  // namespace standin
