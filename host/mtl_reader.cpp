#include "host/mtl_reader.h"

#include <array>
#include <cstring>

#include "host/line_scanner.h"
#include "host/whole_file.h"

namespace standin {
namespace {

// Statements that describe what the document cannot hold (ambient and
// emissive colours, refraction, other maps): accepted without a word.
bool IsQuietlyIgnored(std::string_view keyword) {
    static constexpr std::string_view kIgnored[] = {
        "Ka",       "Ke",       "Ni",   "illum", "Tf",    "map_Ka", "map_Ks",    "map_Ns", "map_d",
        "map_Bump", "map_bump", "bump", "disp",  "decal", "refl",   "sharpness", "map_Ke"};
    for (std::string_view known : kIgnored) {
        if (keyword == known) return true;
    }
    return false;
}

// Reads one to three floats; one value stands for all three (a grey).
bool ReadColor(LineScanner &scan, std::array<float, 3> &rgb, std::string_view &bad) {
    int count = 0;
    for (std::string_view token = scan.NextToken(); !token.empty(); token = scan.NextToken()) {
        if (count == 3 || !ParseFloat(token, rgb[count])) {
            bad = token;
            return false;
        }
        ++count;
    }
    if (count == 0) return false;
    if (count == 1) rgb[1] = rgb[2] = rgb[0];
    return count != 2;
}

// The file name of a map statement, after its options ("-s 1 1 1", "-clamp on").
std::string_view MapFileName(LineScanner &scan) {
    std::string_view rest = scan.Rest();
    while (!rest.empty() && rest.front() == '-') {
        LineScanner options(rest);
        const std::string_view option = options.NextToken();
        // Options with three optional numbers take as many as follow.
        const bool up_to_three = option == "-o" || option == "-s" || option == "-t";
        const int fixed = option == "-mm" ? 2 : 1;
        for (int i = 0; i < fixed; ++i) options.NextToken();
        if (up_to_three) {
            for (int i = 0; i < 2; ++i) {
                LineScanner peek = options;
                float ignored;
                if (!ParseFloat(peek.NextToken(), ignored)) break;
                options = peek;
            }
        }
        rest = options.Rest();
    }
    return rest;
}

bool IsAbsolute(std::string_view name) {
    return (!name.empty() && (name.front() == '/' || name.front() == '\\')) ||
           (name.size() > 1 && name[1] == ':');
}

}  // namespace

int FindOrAddMaterial(const std::string &name, Document &doc, MaterialIndex &materials) {
    const auto found = materials.find(name);
    if (found != materials.end()) return found->second;
    doc.AddMaterial(name);
    const int index = static_cast<int>(doc.materials.size()) - 1;
    materials.emplace(name, index);
    return index;
}

bool ReadMtlFile(const std::string &path, const std::string &texture_folder, Document &doc,
                 MaterialIndex &materials, SceneMessages &messages) {
    FileBytes text;
    std::string problem;
    if (!ReadWholeFile(path, text, problem)) return messages.Fail(path, 0, problem);
    return ReadMtlText(text.view(), path, texture_folder, doc, materials, messages);
}

bool ReadMtlText(std::string_view text, const std::string &path, const std::string &texture_folder,
                 Document &doc, MaterialIndex &materials, SceneMessages &messages) {
    if (std::memchr(text.data(), '\0', text.size()) != nullptr) {
        return messages.Fail(path, 0, "holds binary data; a material library is text");
    }
    Material *current = nullptr;
    std::size_t line_number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_number;
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);

        LineScanner scan(line);
        const std::string_view keyword = scan.NextToken();
        if (keyword.empty()) continue;
        if (keyword == "newmtl") {
            const std::string_view name = scan.Rest();
            if (name.empty()) return messages.Fail(path, line_number, "newmtl without a name");
            current = doc.materials[FindOrAddMaterial(std::string(name), doc, materials)].get();
            continue;
        }
        const bool known = keyword == "Kd" || keyword == "Ks" || keyword == "Ns" || keyword == "d" ||
                           keyword == "Tr" || keyword == "map_Kd";
        if (!known) {
            if (!IsQuietlyIgnored(keyword)) {
                messages.WarnOnce("mtl:" + std::string(keyword), path, line_number,
                                  "statement " + Quoted(keyword) + " is not used (skipped here and later)");
            }
            continue;
        }
        if (current == nullptr) {
            return messages.Fail(path, line_number, Quoted(keyword) + " before any newmtl");
        }
        if (keyword == "Kd" || keyword == "Ks") {
            std::array<float, 3> rgb{};
            std::string_view bad;
            if (!ReadColor(scan, rgb, bad)) {
                return messages.Fail(path, line_number,
                                     bad.empty()
                                         ? std::string(keyword) + " needs one or three numbers"
                                         : "bad number " + Quoted(bad) + " in " + std::string(keyword));
            }
            if (keyword == "Kd") {
                current->color = rgb;
            } else {
                current->specular = (rgb[0] + rgb[1] + rgb[2]) / 3.0f;
            }
        } else if (keyword == "map_Kd") {
            const std::string_view name = MapFileName(scan);
            if (name.empty()) return messages.Fail(path, line_number, "map_Kd without a file name");
            current->texture = IsAbsolute(name) ? std::string(name) : texture_folder + std::string(name);
        } else {
            const std::string_view token = scan.NextToken();
            float value = 0;
            if (!ParseFloat(token, value)) {
                return messages.Fail(path, line_number,
                                     token.empty()
                                         ? std::string(keyword) + " needs a number"
                                         : "bad number " + Quoted(token) + " in " + std::string(keyword));
            }
            if (!scan.AtEnd())
                return messages.Fail(path, line_number, std::string(keyword) + " takes one number");
            if (keyword == "Ns") current->power = value;
            if (keyword == "d") current->alpha = value;
            if (keyword == "Tr") current->alpha = 1.0f - value;
        }
    }
    return true;
}

}  // namespace standin
