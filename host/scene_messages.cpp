/*
 * Gathers a scene reader's warnings and its first error, each prefixed with the file and, when
 * known, the line.
 */
#include "host/scene_messages.h"

namespace standin {
namespace {

std::string Where(const std::string &file, std::size_t line) {
    return line == 0 ? file : file + ":" + std::to_string(line);
}

}  // namespace

void SceneMessages::WarnOnce(const std::string &kind, const std::string &file, std::size_t line,
                             const std::string &text) {
    // Keyed on kind, not text: a later warning of the same kind is dropped even when its wording
    // differs.
    if (!warned_kinds_.insert(kind).second) return;
    warnings.push_back(Where(file, line) + ": " + text);
}

bool SceneMessages::Fail(const std::string &file, std::size_t line, const std::string &text) {
    if (error.empty()) error = Where(file, line) + ": " + text;
    return false;
}

std::string Quoted(std::string_view token) {
    constexpr std::size_t kLongest = 40;
    std::string shown = "'";
    for (std::size_t i = 0; i < token.size() && i < kLongest; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        shown += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    // A 41-character token shows its first 40 followed by "...".
    if (token.size() > kLongest) shown += "...";
    return shown + "'";
}

}  // namespace standin
