/*
 * Normalises a text scene file's line endings for the line readers and copies the bytes only when
 * that is unavoidable. The constructor drops a UTF-8 byte-order mark and then, if NeedsRewriting
 * finds a lone '\r' or a backslash-continued line, builds rewritten_, turning "\r\n" and lone '\r'
 * into '\n' and each continuation into a blank. It records where every join happened, so FileLine
 * can map a line of text() back to the file's own numbering. text_ views either the caller's bytes
 * or rewritten_.
 */
#include "host/scene_text.h"

#include <algorithm>
#include <cstring>

namespace standin {
namespace {

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// Whether some line ends in a bare '\r' or is continued: only then is a copy needed.
bool NeedsRewriting(std::string_view bytes) {
    const char *const end = bytes.data() + bytes.size();
    for (const char *p = bytes.data(); p < end; ++p) {
        p = static_cast<const char *>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
        if (p == nullptr) break;
        if (p + 1 == end || p[1] != '\n') return true;
    }
    for (const char *p = bytes.data(); p < end; ++p) {
        p = static_cast<const char *>(std::memchr(p, '\\', static_cast<std::size_t>(end - p)));
        if (p == nullptr) break;
        if (p + 1 < end && (p[1] == '\n' || p[1] == '\r')) return true;
    }
    return false;
}

}  // namespace

std::string_view SceneText::WithoutByteOrderMark(std::string_view bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
}

SceneText::SceneText(std::string_view bytes, Lines lines) {
    bytes = WithoutByteOrderMark(bytes);
    text_ = bytes;
    if (lines == kPlain || !NeedsRewriting(bytes)) return;
    rewritten_.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A backslash before a line end joins the two lines; the blank keeps
        // the last token of one apart from the first of the next.
        if (c == '\\' && i + 1 < bytes.size() && (bytes[i + 1] == '\n' || bytes[i + 1] == '\r')) {
            // Skips the line end after the backslash: two bytes for "\r\n", one otherwise, and the
            // loop's increment steps past the last.
            i += bytes[i + 1] == '\r' && i + 2 < bytes.size() && bytes[i + 2] == '\n' ? 2 : 1;
            joins_.push_back(rewritten_.size());
            rewritten_ += ' ';
            continue;
        }
        if (c == '\r') {
            // In the copy the '\r' of "\r\n" is dropped and its '\n' kept.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
            rewritten_ += '\n';
            continue;
        }
        rewritten_ += c;
    }
    text_ = rewritten_;
}

std::size_t SceneText::FileLine(std::size_t line, std::size_t offset) const {
    if (joins_.empty()) return line;
    return line +
           static_cast<std::size_t>(std::lower_bound(joins_.begin(), joins_.end(), offset) - joins_.begin());
}

const char *SceneText::WideEncoding(std::string_view bytes) {
    // The UTF-32 little-endian mark begins with the UTF-16 one, so it must be checked first.
    if (StartsWith(bytes, std::string_view("\xFF\xFE\0\0", 4)) ||
        StartsWith(bytes, std::string_view("\0\0\xFE\xFF", 4)))
        return "UTF-32";
    if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) return "UTF-16";
    return "";
}

}  // namespace standin
