#include "converter/save_ovx_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// Until the full reader lands, the converter checks that the scene's blocks
// balance and stores the scene text as the final file.
extern "C" int SaveOVXFile(const char *sdf_path, const char *out_path) {
    if (sdf_path == nullptr || out_path == nullptr) return 0;
    std::ifstream in(sdf_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open the scene file\n", sdf_path);
        return 0;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    long depth = 0;
    bool in_quote = false;
    for (char c : text) {
        if (c == '"') in_quote = !in_quote;
        if (c == '\n') in_quote = false;
        if (in_quote) continue;
        if (c == '{') ++depth;
        if (c == '}' && --depth < 0) break;
    }
    if (depth != 0 || text.empty()) {
        std::fprintf(stderr, "%s: the scene's blocks do not balance\n", sdf_path);
        return 0;
    }
    const std::string temporary = std::string(out_path) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            std::fprintf(stderr, "%s: cannot write %s\n", sdf_path, out_path);
            return 0;
        }
    }
    if (std::rename(temporary.c_str(), out_path) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "%s: cannot write %s\n", sdf_path, out_path);
        return 0;
    }
    return 1;
}
