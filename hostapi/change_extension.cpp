#include "hostapi/change_extension.h"

#include <cstring>

#include "hostapi/host_types.h"
#include "platform/ansi_text.h"

int ChangeExtension(char *out, const char *path, const char *ext) {
    const std::size_t path_length = std::strlen(path);
    if (path_length >= kChangeExtensionWorkSize) return 0;
    char copy[kChangeExtensionWorkSize];
    lstrcpyA(copy, path);

    // Find where the extension starts: the last dot of the last component, or
    // the end when that component has no dot.
    std::size_t replace_at = path_length;
    const char *at = copy + path_length;
    while (at > copy) {
        at = CharPrevA(copy, at);
        if (*at == '.') {
            replace_at = static_cast<std::size_t>(at - copy);
            break;
        }
        if (*at == '\\' || *at == '/') break;
    }

    const std::size_t ext_length = std::strlen(ext);
    if (replace_at + ext_length >= static_cast<std::size_t>(kHostTextSize)) return 0;
    std::memcpy(out, copy, replace_at);
    std::memcpy(out + replace_at, ext, ext_length + 1);
    return 1;
}
