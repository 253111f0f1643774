/*
 * Reads a Wavefront MTL material library into the document's materials. Parse refuses wide or
 * binary text, splits the text into lines with SceneText and hands each line's keyword to
 * ReadStatement. ReadStatement changes the material that the latest newmtl selected (current_);
 * ReadColor, ReadNumber and ReadMapOptions read the values. MaterialIndex is shared with
 * FindOrAddMaterial, so a name maps to one document material whichever file names it first. A
 * failure stops the parse and returns the failing result. Warnings are keyed by kind, so each kind
 * is reported once rather than per line.
 */
#include "host/mtl_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "host/line_scanner.h"
#include "host/scene_text.h"
#include "host/texture_files.h"
#include "platform/whole_file.h"

namespace standin {
namespace {

// Statements that describe what the document cannot hold (ambient and
// emissive colours, refraction, other maps): accepted without a word.
bool IsQuietlyIgnored(std::string_view keyword) {
    static constexpr std::string_view kIgnored[] = {
        "Ka",       "Ke",       "Ni",   "illum", "Tf",    "map_Ka", "map_Ks",    "map_Ns", "map_d",
        "map_Bump", "map_bump", "bump", "disp",  "decal", "refl",   "sharpness", "map_Ke"};
    // Matching is exact and case-sensitive, so a keyword written in another case falls through to
    // the "not used" warning.
    for (std::string_view known : kIgnored) {
        if (keyword == known) return true;
    }
    return false;
}

// Holds references to the caller's path, document, index and messages, which must outlive the
// parser; one parser reads one file.
class MtlParser {
public:
    MtlParser(const std::string &path, Document &doc, MaterialIndex &materials, SceneMessages &messages)
        : path_(path), doc_(doc), materials_(materials), messages_(messages) {
        // The folder of `path`, empty for a bare file name; map_Kd hands it to AddTextureFile.
        folder_ = std::filesystem::path(path).parent_path().string();
    }

    bool Parse(std::string_view bytes);

private:
    bool Fail(const std::string &problem) { return messages_.Fail(path_, line_, problem); }
    void Warn(const std::string &kind, const std::string &text) {
        // The "mtl:" prefix keeps these warning kinds apart from other kinds reported through the
        // same SceneMessages.
        messages_.WarnOnce("mtl:" + kind, path_, line_, text);
    }
    bool ReadStatement(std::string_view keyword, LineScanner &scan);
    bool ReadColor(std::string_view keyword, LineScanner &scan, std::array<float, 3> *rgb);
    bool ReadNumber(std::string_view keyword, LineScanner &scan, float *value);
    // The file name of a map statement, after its options.
    std::string_view ReadMapOptions(LineScanner &scan);

    const std::string &path_;
    Document &doc_;
    MaterialIndex &materials_;
    SceneMessages &messages_;
    std::string folder_;
    // The line as numbered in the file, from SceneText::FileLine, so messages name the line as
    // written.
    std::size_t line_ = 0;
    // Null until the first newmtl. It points at a material owned through doc_.materials (taken
    // with get()), so it stays valid when that list grows.
    Material *current_ = nullptr;
    // Materials whose alpha a d statement gave: Tr then no longer changes it.
    std::unordered_set<const Material *> alpha_from_d_;
};

bool MtlParser::Parse(std::string_view bytes) {
    if (const std::string_view wide = SceneText::WideEncoding(bytes); !wide.empty()) {
        return messages_.Fail(path_, 0, "is " + std::string(wide) + " text; the reader takes UTF-8 or ASCII");
    }
    if (std::memchr(bytes.data(), '\0', bytes.size()) != nullptr) {
        return messages_.Fail(path_, 0, "holds binary data; a material library is text");
    }
    const SceneText scene_text(bytes);
    const std::string_view text = scene_text.text();
    std::size_t lines = 0;
    std::size_t pos = 0;
    // A last line without a newline is still read; pos then passes the end and the loop stops.
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        line_ = scene_text.FileLine(++lines, pos);
        pos = end + 1;
        LineScanner scan(line);
        const std::string_view keyword = scan.NextToken();
        // Blank and comment-only lines give an empty keyword, because SkipBlanks jumps past a '#'.
        if (keyword.empty()) continue;
        if (!ReadStatement(keyword, scan)) return false;
    }
    return true;
}

bool MtlParser::ReadStatement(std::string_view keyword, LineScanner &scan) {
    // The name is the rest of the line, so spaces inside it are kept. Repeating a newmtl reselects
    // the same material, and later statements overwrite its values.
    if (keyword == "newmtl") {
        const std::string_view name = scan.Rest();
        const int index = FindOrAddMaterial(std::string(name), doc_, materials_);
        materials_.defined[static_cast<std::size_t>(index)] = true;
        current_ = doc_.materials[static_cast<std::size_t>(index)].get();
        if (name.empty()) {
            Warn("newmtl without name",
                 "newmtl without a name: the material is called " + Quoted(current_->name));
        }
        return true;
    }
    const bool known = keyword == "Kd" || keyword == "Ks" || keyword == "Ns" || keyword == "d" ||
                       keyword == "Tr" || keyword == "map_Kd";
    // Unknown and ignored statements are accepted even before any newmtl.
    if (!known) {
        if (!IsQuietlyIgnored(keyword))
            Warn(std::string(keyword),
                 "statement " + Quoted(keyword) + " is not used (skipped here and later)");
        return true;
    }
    if (current_ == nullptr) return Fail(Quoted(keyword) + " before any newmtl");
    if (keyword == "Kd" || keyword == "Ks") {
        std::array<float, 3> rgb{};
        // Peeking on a copy leaves a leading number in place for ReadColor.
        LineScanner peek = scan;
        const std::string_view form = peek.NextToken();
        if (form == "spectral" || form == "xyz") {
            Warn(std::string(keyword) + " " + std::string(form),
                 std::string(keyword) + " " + std::string(form) +
                     " colours are not read (skipped here and later)");
            return true;
        }
        if (!ReadColor(keyword, scan, &rgb)) return false;
        if (keyword == "Kd") {
            current_->color = rgb;
        } else {
            // "Ks 0.2 0.4 0.6" gives a specular of 0.4.
            current_->specular = (rgb[0] + rgb[1] + rgb[2]) / 3.0f;
        }
        return true;
    }
    if (keyword == "map_Kd") {
        const std::string_view name = ReadMapOptions(scan);
        if (name.empty()) return Fail("map_Kd without a file name");
        // A second map_Kd for the same material replaces the first.
        current_->texture = AddTextureFile(doc_, std::string(name), folder_);
        return true;
    }
    if (keyword == "d") {
        LineScanner peek = scan;
        // "-halo" is only consumed when it is the first token; otherwise the number is read from
        // the untouched scanner.
        if (peek.NextToken() == "-halo") {
            scan = peek;
            Warn("d -halo", "d -halo (opacity that depends on the view) is read as plain d");
        }
    }
    float value = 0;
    if (!ReadNumber(keyword, scan, &value)) return false;
    if (keyword == "Ns") current_->power = value;
    // Opacity outside 0 to 1 means nothing; some exporters write a little past either end.
    if (keyword == "d") {
        // "d 1.02" gives an alpha of 1.
        current_->alpha = std::clamp(value, 0.0f, 1.0f);
        alpha_from_d_.insert(current_);
    }
    // "Tr 0.25" gives an alpha of 0.75, unless a d for this material came earlier; a later d
    // overwrites it, so d wins in either order.
    if (keyword == "Tr" && alpha_from_d_.count(current_) == 0)
        current_->alpha = std::clamp(1.0f - value, 0.0f, 1.0f);
    return true;
}

// Reads one to three floats; one value stands for all three (a grey). A
// fourth, which some exporters write, is dropped with a warning.
bool MtlParser::ReadColor(std::string_view keyword, LineScanner &scan, std::array<float, 3> *rgb) {
    const std::string statement(keyword);
    int count = 0;
    // Every token on the line is read. A fifth number reaches count == 4 and fails, while a fourth
    // is scanned and then dropped.
    for (std::string_view token = scan.NextToken(); !token.empty(); token = scan.NextToken()) {
        float value = 0;
        const NumberStatus status = ScanFloat(token, &value);
        if (status == NumberStatus::kTooLarge)
            return Fail(Quoted(token) + " in " + statement + " is beyond the range of a float");
        if (status != NumberStatus::kOk || count == 4)
            return Fail("bad number " + Quoted(token) + " in " + statement);
        if (count < 3) (*rgb)[static_cast<std::size_t>(count)] = value;
        ++count;
    }
    // Two numbers are refused: it cannot be told whether a grey or a full colour was meant.
    if (count == 0 || count == 2) return Fail(statement + " needs one or three numbers");
    if (count == 1) (*rgb)[1] = (*rgb)[2] = (*rgb)[0];
    if (count == 4)
        Warn(statement + " extra", statement + " with a fourth number: only the first three are read");
    return true;
}

bool MtlParser::ReadNumber(std::string_view keyword, LineScanner &scan, float *value) {
    const std::string statement(keyword);
    const std::string_view token = scan.NextToken();
    if (token.empty()) return Fail(statement + " needs a number");
    const NumberStatus status = ScanFloat(token, value);
    if (status == NumberStatus::kTooLarge)
        return Fail(Quoted(token) + " in " + statement + " is beyond the range of a float");
    if (status != NumberStatus::kOk) return Fail("bad number " + Quoted(token) + " in " + statement);
    // A trailing token after the number fails.
    if (!scan.AtEnd()) return Fail(statement + " takes one number");
    return true;
}

std::string_view MtlParser::ReadMapOptions(LineScanner &scan) {
    struct MapOption {
        std::string_view name;
        int least, most;            // how many values follow
        std::string_view harmless;  // the values that change nothing, or empty when all are harmless
    };
    // The values each option takes and, where the export cannot carry other
    // values (it takes the image and nothing else), the ones that match it.
    static constexpr MapOption kOptions[] = {
        {"-blendu", 1, 1, "on"}, {"-blendv", 1, 1, "on"}, {"-bm", 1, 1, "1"},     {"-boost", 1, 1, "0"},
        {"-cc", 1, 1, "off"},    {"-clamp", 1, 1, "off"}, {"-imfchan", 1, 1, ""}, {"-mm", 2, 2, "0 1"},
        {"-o", 1, 3, "0 0 0"},   {"-s", 1, 3, "1 1 1"},   {"-t", 1, 3, "0 0 0"},  {"-texres", 1, 1, ""},
        {"-type", 1, 1, ""}};
    // Rest drops a trailing comment and blanks, so a file name ends before a '#'. Leading tokens
    // that start with '-' are read as options.
    std::string_view rest = scan.Rest();
    while (!rest.empty() && rest.front() == '-') {
        LineScanner options(rest);
        const std::string_view option = options.NextToken();
        const MapOption *known = nullptr;
        for (const MapOption &candidate : kOptions) {
            // Option names are distinct, so at most one candidate matches.
            if (candidate.name == option) known = &candidate;
        }
        if (known == nullptr) {
            Warn("map option " + std::string(option),
                 "map_Kd option " + Quoted(option) + " is not known; it is skipped");
            // The values of an unknown option cannot be counted, so only the option word itself is
            // skipped.
            rest = options.Rest();
            continue;
        }
        // Values up to `least` are taken as they come; the optional ones only when numbers.
        std::string values;
        for (int i = 0; i < known->most; ++i) {
            LineScanner peek = options;
            const std::string_view value = peek.NextToken();
            float ignored;
            // "-s 2 b.png": "2" is taken as the required value, then "b.png" is no number and ends
            // the loop, leaving values "2".
            if (value.empty() || (i >= known->least && !ParseFloat(value, &ignored))) break;
            values += (values.empty() ? "" : " ") + std::string(value);
            options = peek;
        }
        // Values left out take their defaults ("-s 2" is "-s 2 1 1"), so only those given are compared.
        bool carried = true;
        // "-o 0.0" matches "0 0 0" because both values parse to 0. "-s 2" against "1 1 1" differs
        // and warns. An empty `harmless` skips the loop, so every value passes.
        LineScanner given(values), expected(known->harmless);
        for (std::string_view p = given.NextToken(); !p.empty() && !known->harmless.empty();
             p = given.NextToken()) {
            const std::string_view q = expected.NextToken();
            float a = 0, b = 0;
            if (p != q && !(ParseFloat(p, &a) && ParseFloat(q, &b) && a == b)) carried = false;
        }
        if (!carried) {
            Warn("map option " + std::string(option),
                 "map_Kd option " + Quoted(std::string(option) + " " + values) +
                     " is not carried by the export (ignored here and later)");
        }
        rest = options.Rest();
    }
    return rest;
}

// Tries "unnamed", then "unnamed 2", "unnamed 3" and so on until one is free. Null entries in
// doc.materials are passed over.
std::string MadeUpName(const Document &doc) {
    for (int n = 1;; ++n) {
        const std::string name = n == 1 ? "unnamed" : "unnamed " + std::to_string(n);
        const bool taken = std::any_of(doc.materials.begin(), doc.materials.end(), [&](const auto &material) {
            return material && material->name == name;
        });
        if (!taken) return name;
    }
}

}  // namespace

// by_name is keyed on the name as written, including the empty name, so every nameless newmtl and
// usemtl shares one material.
int FindOrAddMaterial(const std::string &name, Document &doc, MaterialIndex &materials) {
    const auto found = materials.by_name.find(name);
    if (found != materials.by_name.end()) return found->second;
    doc.AddMaterial(name.empty() ? MadeUpName(doc) : name);
    const int index = static_cast<int>(doc.materials.size()) - 1;
    materials.by_name.emplace(name, index);
    // New entries start as not defined; only a newmtl in ReadStatement marks them.
    materials.defined.resize(doc.materials.size(), false);
    return index;
}

// A negative or out-of-range index is reported as undefined instead of being used to index the
// vector.
bool IsMaterialDefined(const MaterialIndex &materials, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < materials.defined.size() &&
           materials.defined[static_cast<std::size_t>(index)];
}

bool ReadMtlFile(const std::string &path, Document &doc, MaterialIndex &materials, SceneMessages &messages) {
    FileBytes text;
    std::string problem;
    if (!ReadWholeFile(path, &text, &problem)) return messages.Fail(path, 0, problem);
    return ReadMtlText(text.view(), path, doc, materials, messages);
}

bool ReadMtlText(std::string_view text, const std::string &path, Document &doc, MaterialIndex &materials,
                 SceneMessages &messages) {
    // A fresh parser per library starts with no current material and no record of earlier d
    // statements.
    MtlParser parser(path, doc, materials, messages);
    return parser.Parse(text);
}

}  // namespace standin
