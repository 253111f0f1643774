#include "host/obj_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>

#include "host/line_scanner.h"
#include "host/mtl_reader.h"
#include "host/scene_text.h"
#include "host/smoothing_inference.h"
#include "mesh/polygon_triangulation.h"
#include "platform/whole_file.h"

namespace standin {
namespace {

constexpr std::size_t kProgressStep = std::size_t{4} << 20;

struct UvPair {
    float u, v;
};

// One face corner as written: indices into the file's lists, 0-based, or -1.
struct Corner {
    int position = -1, uv = -1, normal = -1;
};

// The `s` statement in force: none yet, off (or 0), or a smoothing group.
enum class Smoothing { kUnset, kOff, kOn };

class ObjParser {
public:
    ObjParser(const std::string &path, const ObjReadOptions &options, Document &doc, ObjReadReport &report)
        : path_(path), options_(options), doc_(doc), report_(report) {
        folder_ = std::filesystem::path(path).parent_path();
        stem_ = std::filesystem::path(path).stem().string();
    }

    bool Parse(std::string_view text);

private:
    // The file's number of the line being read.
    std::size_t Line() const { return text_ == nullptr ? line_ : text_->FileLine(line_, line_start_); }
    bool Fail(const std::string &problem) { return report_.messages.Fail(path_, Line(), problem); }
    void Warn(const std::string &kind, const std::string &text) {
        report_.messages.WarnOnce(kind, path_, Line(), text);
    }
    bool ParseLine(std::string_view line);
    // Fails for a number that did not read: `needs` when the token is missing.
    bool BadNumber(NumberStatus status, std::string_view token, const char *statement, const char *needs);
    bool ReadVertex(LineScanner &scan);
    bool ReadUv(LineScanner &scan);
    bool ReadNormal(LineScanner &scan);
    // Reads a v, vt or vn line at `p` when it holds only short plain decimals
    // and returns where it ends (its newline or `end`); null, with nothing
    // read, for any other line.
    const char *ReadPlainVertexLine(const char *p, const char *end);
    // Reads the corners from `p` up to the end of the line (a newline or `end`)
    // and leaves `stop` there.
    bool ReadFace(const char *p, const char *end, const char *&stop);
    // Reads the corner starting at `p` and leaves `p` after it.
    bool ReadCorner(const char *&p, const char *end, Corner &corner);
    // The 0-based index that `written` (1-based, or negative from the end) names among `count`.
    inline bool Resolve(int written, std::size_t count, const char *what, int *index);
    [[gnu::cold]] bool BadIndex(int written, std::size_t count, const char *what);
    bool ReadSmoothing(LineScanner &scan);
    bool ReadLibraries(LineScanner &scan);
    void StartObject(std::string_view name);
    // Settles the shading of the object just completed.
    void FinishObject();
    Object &CurrentObject();
    void UseMaterial(std::string_view name);
    // Adds a face of the current face's corners at `slots` (indices into points_).
    void AddFace(Object &object, const std::size_t *slots, std::size_t count);
    void Finish();
    // Counts vertices and, per stretch between o/g statements, faces, so the
    // lists are sized once instead of growing (and copying) as they fill.
    // False, with nothing counted for sure, when the text must be rewritten
    // first (SceneText): a continued line, or lone '\r' line ends.
    bool CountStatements(std::string_view text);

    const std::string &path_;
    const ObjReadOptions &options_;
    Document &doc_;
    ObjReadReport &report_;
    std::filesystem::path folder_;
    std::string stem_;
    const SceneText *text_ = nullptr;
    std::size_t line_ = 0, line_start_ = 0;

    std::vector<Vec3> positions_;
    std::vector<UvPair> uvs_;
    std::vector<Vec3> normals_;
    // For each file vertex, the object that last used it and its index there:
    // objects are never re-entered, so one stamp per vertex is enough.
    std::vector<std::uint32_t> owner_;
    std::vector<int> local_;
    std::uint32_t serial_ = 0;
    std::vector<std::size_t> stretch_faces_;
    std::size_t stretch_ = 0;

    Object *object_ = nullptr;
    std::size_t object_slot_ = 0;
    Smoothing smoothing_ = Smoothing::kUnset;
    // Whether faces of the current object were read with `s` off, and with no `s` at all.
    bool object_flat_ = false, object_unset_ = false;
    // The current object's corners that carry a normal, for telling smooth from flat.
    SharedNormalSurvey survey_;
    int material_ = -1;
    MaterialIndex materials_;
    // The first line of each material selected by usemtl, to name in a warning when no library defines it.
    std::vector<std::pair<int, std::size_t>> used_materials_;
    // Scratch reused by every face, so a face costs no allocation of its own.
    std::vector<Corner> corners_;
    std::vector<int> points_;
    std::vector<std::uint32_t> triangle_corners_;
    std::vector<float> face_uv_;
};

bool IsInteger(std::string_view token) {
    if (!token.empty() && (token.front() == '-' || token.front() == '+')) token.remove_prefix(1);
    return !token.empty() && token.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsPrintableKeyword(std::string_view keyword) {
    for (char c : keyword) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x21 || u > 0x7E) return false;
    }
    return true;
}

bool ObjParser::Parse(std::string_view bytes) {
    if (const std::string_view wide = SceneText::WideEncoding(bytes); !wide.empty()) {
        return report_.messages.Fail(path_, 0,
                                     "is " + std::string(wide) + " text; the reader takes UTF-8 or ASCII");
    }
    if (std::memchr(bytes.data(), '\0', bytes.size()) != nullptr) {
        return report_.messages.Fail(path_, 0, "holds binary data; an OBJ scene is text");
    }
    const bool plain = CountStatements(SceneText::WithoutByteOrderMark(bytes));
    const SceneText scene_text(bytes, plain ? SceneText::kPlain : SceneText::kCheck);
    text_ = &scene_text;
    const std::string_view text = scene_text.text();
    if (!plain) CountStatements(text);
    std::size_t pos = 0, next_progress = kProgressStep;
    const char *const text_end = text.data() + text.size();
    while (pos < text.size()) {
        // Face lines, most of a file, find their own end while reading their
        // corners rather than having the line's bytes searched first.
        line_start_ = pos;
        if (text[pos] == 'f' && pos + 1 < text.size() && LineScanner::IsBlank(text[pos + 1])) {
            ++line_;
            const char *stop = nullptr;
            if (!ReadFace(text.data() + pos + 2, text_end, stop)) return false;
            pos = static_cast<std::size_t>(stop - text.data()) + 1;
            if (options_.progress && pos >= next_progress) {
                options_.progress(std::min(pos, text.size()), text.size());
                next_progress = pos + kProgressStep;
            }
            continue;
        }
        if (text[pos] == 'v') {
            if (const char *stop = ReadPlainVertexLine(text.data() + pos, text_end)) {
                ++line_;
                pos = static_cast<std::size_t>(stop - text.data()) + 1;
                if (options_.progress && pos >= next_progress) {
                    options_.progress(std::min(pos, text.size()), text.size());
                    next_progress = pos + kProgressStep;
                }
                continue;
            }
        }
        const void *newline = std::memchr(text.data() + pos, '\n', text.size() - pos);
        const std::size_t end =
            newline != nullptr ? static_cast<const char *>(newline) - text.data() : text.size();
        ++line_;
        if (!ParseLine(text.substr(pos, end - pos))) return false;
        pos = end + 1;
        if (options_.progress && pos >= next_progress) {
            options_.progress(pos, text.size());
            next_progress = pos + kProgressStep;
        }
    }
    if (options_.progress) options_.progress(text.size(), text.size());
    Finish();
    text_ = nullptr;
    if (doc_.objects.empty()) return report_.messages.Fail(path_, 0, "holds no faces to export");
    return true;
}

bool ObjParser::ParseLine(std::string_view line) {
    LineScanner scan(line);
    const std::string_view keyword = scan.NextToken();
    if (keyword.empty()) return true;
    if (keyword == "v") return ReadVertex(scan);
    if (keyword == "vt") return ReadUv(scan);
    if (keyword == "f") {
        const std::string_view rest = scan.Unread();
        const char *stop = nullptr;
        return ReadFace(rest.data(), rest.data() + rest.size(), stop);
    }
    if (keyword == "vn") return ReadNormal(scan);
    if (keyword == "o" || keyword == "g") {
        ++stretch_;
        StartObject(scan.Rest());
        return true;
    }
    if (keyword == "usemtl") {
        UseMaterial(scan.Rest());
        return true;
    }
    if (keyword == "s") return ReadSmoothing(scan);
    if (keyword == "mtllib") return ReadLibraries(scan);
    if (!IsPrintableKeyword(keyword))
        return Fail("unreadable statement " + Quoted(keyword) + "; is this an OBJ file?");
    const bool drawing = keyword == "l" || keyword == "p";
    Warn("obj:" + std::string(keyword),
         drawing ? "statement " + Quoted(keyword) + " (lines and points) is not imported"
                 : "statement " + Quoted(keyword) + " is not imported (skipped here and later)");
    return true;
}

bool ObjParser::BadNumber(NumberStatus status, std::string_view token, const char *statement,
                          const char *needs) {
    if (token.empty()) return Fail(needs);
    if (status == NumberStatus::kTooLarge)
        return Fail(Quoted(token) + " in " + statement + " is beyond the range of a float");
    return Fail("bad number " + Quoted(token) + " in " + statement);
}

bool ObjParser::ReadVertex(LineScanner &scan) {
    // x y z, then a weight, or a colour (r g b, perhaps with a weight) that
    // the document has no place for.
    float xyz[3];
    std::string_view token;
    for (float &value : xyz) {
        if (const NumberStatus status = scan.NextFloat(&value, &token); status != NumberStatus::kOk)
            return BadNumber(status, token, "v", "v needs three numbers");
    }
    int extra = 0;
    for (; !scan.AtEnd(); ++extra) {
        float ignored;
        if (extra == 4) return Fail("bad number " + Quoted(scan.NextToken()) + " in v");
        if (const NumberStatus status = scan.NextFloat(&ignored, &token); status != NumberStatus::kOk)
            return BadNumber(status, token, "v", "");
    }
    if (extra >= 3) Warn("obj:vertex colour", "vertex colours are not imported (skipped here and later)");
    if (positions_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return Fail("too many vertices");
    }
    positions_.push_back({xyz[0], xyz[1], xyz[2]});
    owner_.push_back(0);
    local_.push_back(-1);
    return true;
}

bool ObjParser::ReadUv(LineScanner &scan) {
    float values[3] = {0, 0, 0};
    int count = 0;
    std::string_view token;
    for (; !scan.AtEnd(); ++count) {
        if (count == 3) return Fail("bad number " + Quoted(scan.NextToken()) + " in vt");
        if (const NumberStatus status = scan.NextFloat(&values[count], &token); status != NumberStatus::kOk)
            return BadNumber(status, token, "vt", "");
    }
    if (count == 0) return Fail("vt needs a number");
    if (uvs_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return Fail("too many texture coordinates");
    }
    uvs_.push_back({values[0], values[1]});
    return true;
}

bool ObjParser::ReadNormal(LineScanner &scan) {
    std::string_view token;
    float xyz[3];
    for (float &value : xyz) {
        if (const NumberStatus status = scan.NextFloat(&value, &token); status != NumberStatus::kOk)
            return BadNumber(status, token, "vn", "vn needs three numbers");
    }
    if (!scan.AtEnd()) {
        // Some exporters write a fourth value; a normal has three.
        float ignored;
        if (const NumberStatus status = scan.NextFloat(&ignored, &token); status != NumberStatus::kOk)
            return BadNumber(status, token, "vn", "");
        if (!scan.AtEnd()) return Fail("vn takes three numbers");
        Warn("obj:vn extra", "vn with a fourth number: only the first three are read");
    }
    if (normals_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return Fail("too many normals");
    }
    normals_.push_back({xyz[0], xyz[1], xyz[2]});
    return true;
}

const char *ObjParser::ReadPlainVertexLine(const char *p, const char *const end) {
    ++p;
    const char kind = p < end && (*p == 't' || *p == 'n') ? *p++ : 'v';
    if (p == end || (*p != ' ' && *p != '\t')) return nullptr;
    float values[3] = {0, 0, 0};
    int count = 0;
    for (;;) {
        while (p < end && LineScanner::IsBlank(*p)) ++p;
        if (p == end || *p == '\n') break;
        if (count == 3) return nullptr;
        p = LineScanner::ShortDecimal(p, end, &values[count++]);
        if (p == nullptr) return nullptr;
    }
    // The general path reports what is missing or too many.
    constexpr std::size_t kMost = static_cast<std::size_t>(std::numeric_limits<int>::max());
    if (kind == 't') {
        if (count == 0 || uvs_.size() >= kMost) return nullptr;
        uvs_.push_back({values[0], values[1]});
    } else if (count != 3) {
        return nullptr;
    } else if (kind == 'n') {
        if (normals_.size() >= kMost) return nullptr;
        normals_.push_back({values[0], values[1], values[2]});
    } else {
        if (positions_.size() >= kMost) return nullptr;
        positions_.push_back({values[0], values[1], values[2]});
        owner_.push_back(0);
        local_.push_back(-1);
    }
    return p;
}

bool ObjParser::Resolve(int written, std::size_t count, const char *what, int *index) {
    const long long resolved =
        written > 0 ? static_cast<long long>(written) - 1 : static_cast<long long>(count) + written;
    if (written != 0 && resolved >= 0 && resolved < static_cast<long long>(count)) [[likely]] {
        *index = static_cast<int>(resolved);
        return true;
    }
    return BadIndex(written, count, what);
}

bool ObjParser::BadIndex(int written, std::size_t count, const char *what) {
    if (written == 0) return Fail(std::string(what) + " index 0 is not allowed (indices count from 1)");
    return Fail(std::string(what) + " index " + std::to_string(written) + " is out of range (" +
                std::to_string(count) + " so far)");
}

bool ObjParser::ReadCorner(const char *&p, const char *const end, Corner &corner) {
    const char *const start = p;
    auto at_end = [&] { return p == end || *p == '\n' || LineScanner::IsBlank(*p); };
    // Face indices are most of a file's numbers: a plain decimal loop beats
    // the general from_chars here, with the same refusal of overflow.
    auto number = [&](int &value) {
        bool negative = false;
        if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
        const char *const digits = p;
        while (p < end && *p == '0') ++p;
        // Ten digits past the leading zeros cannot overflow 64 bits, so the
        // range is checked once at the end.
        const char *const stop = end - p > 10 ? p + 10 : end;
        long long magnitude = 0;
        while (p < stop && static_cast<unsigned>(*p - '0') < 10u) magnitude = magnitude * 10 + (*p++ - '0');
        if (p == digits || (p < end && static_cast<unsigned>(*p - '0') < 10u)) return false;
        if (magnitude > (negative ? 2147483648LL : 2147483647LL)) return false;
        value = static_cast<int>(negative ? -magnitude : magnitude);
        return true;
    };
    // Built only when needed: a face corner is the commonest token of a file.
    auto bad = [&] {
        const char *stop = start;
        while (stop < end && *stop != '\n' && !LineScanner::IsBlank(*stop)) ++stop;
        return Fail("bad face corner " + Quoted({start, static_cast<std::size_t>(stop - start)}));
    };
    int written = 0;
    if (!number(written)) return bad();
    if (!Resolve(written, positions_.size(), "vertex", &corner.position)) return false;
    corner.uv = -1;
    if (at_end()) return true;
    if (*p++ != '/') return bad();
    if (p < end && *p != '/' && *p != '\n' && !LineScanner::IsBlank(*p)) {
        if (!number(written)) return bad();
        if (!Resolve(written, uvs_.size(), "texture coordinate", &corner.uv)) return false;
    }
    corner.normal = -1;
    if (at_end()) return true;
    if (*p++ != '/') return bad();
    if (at_end()) {
        // "1//" or "1/2/": a slot for a normal left empty, which some exporters write.
        Warn("obj:empty normal slot", "face corners with an empty normal slot, such as " +
                                          Quoted({start, static_cast<std::size_t>(p - start)}) +
                                          ", are read without a normal");
        return true;
    }
    if (!number(written)) return bad();
    if (!Resolve(written, normals_.size(), "normal", &corner.normal)) return false;
    return at_end() || bad();
}

bool ObjParser::ReadFace(const char *p, const char *const end, const char *&stop) {
    corners_.clear();
    // Corners are read straight from the line's bytes, each walked once.
    for (;;) {
        while (p < end && LineScanner::IsBlank(*p)) ++p;
        if (p == end || *p == '\n') break;
        if (*p == '#') {
            const void *newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            p = newline != nullptr ? static_cast<const char *>(newline) : end;
            break;
        }
        Corner corner;
        if (!ReadCorner(p, end, corner)) return false;
        corners_.push_back(corner);
    }
    stop = p;
    if (corners_.size() < 3) return Fail("a face needs at least three points");
    Object &object = CurrentObject();
    if (smoothing_ == Smoothing::kOn) object.shading = 1;
    if (smoothing_ == Smoothing::kOff) object_flat_ = true;
    // Without an `s` statement, the normals tell whether the surface is smooth.
    const bool survey =
        smoothing_ == Smoothing::kUnset && !normals_.empty() && options_.shading == ObjShading::kFromFile;
    if (smoothing_ == Smoothing::kUnset) object_unset_ = true;
    if (object.faces.capacity() == 0 && stretch_ < stretch_faces_.size()) {
        object.faces.reserve(stretch_faces_[stretch_]);
    }
    // The object's vertices are numbered by first use in the file's order.
    const std::size_t n = corners_.size();
    points_.resize(n);
    face_uv_.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        // The modeller's front is where the corners run clockwise: reverse from the first.
        const std::size_t slot = i == 0 ? 0 : n - i;
        const int g = corners_[i].position;
        if (owner_[g] != serial_) {
            owner_[g] = serial_;
            local_[g] = static_cast<int>(object.vertices.size());
            object.vertices.push_back(positions_[g]);
        }
        points_[slot] = local_[g];
        if (survey && corners_[i].normal >= 0) {
            survey_.AddCorner(local_[g], corners_[i].normal, static_cast<std::uint32_t>(object.faces.size()));
        }
        // OBJ's v counts from the image's bottom row, the modeller's from its top.
        const UvPair uv = corners_[i].uv >= 0 ? uvs_[corners_[i].uv] : UvPair{0.0f, 1.0f};
        face_uv_[2 * slot] = uv.u;
        face_uv_[2 * slot + 1] = 1.0f - uv.v;
    }
    if (n > 4 && options_.triangulate) {
        // Cut as the plug-in cuts: a fan would cover area outside a concave face.
        static_assert(sizeof(Vec3) == 3 * sizeof(float), "vertices are read as packed triples");
        triangle_corners_.resize(3 * (n - 2));
        TriangulatePolygon(triangle_corners_.data(), &object.vertices[0].x, 3, points_.data(), n);
        for (std::size_t t = 0; t < n - 2; ++t) {
            const std::size_t triangle[3] = {triangle_corners_[3 * t], triangle_corners_[3 * t + 1],
                                             triangle_corners_[3 * t + 2]};
            AddFace(object, triangle, 3);
        }
        ++report_.triangulated_faces;
        return true;
    }
    if (n > 4) ++report_.large_faces[object_slot_];
    Face &face = object.faces.emplace_back();
    face.points.assign(points_.begin(), points_.end());
    face.uv.assign(face_uv_.begin(), face_uv_.end());
    face.material = material_;
    return true;
}

void ObjParser::AddFace(Object &object, const std::size_t *slots, std::size_t count) {
    Face &face = object.faces.emplace_back();
    face.points.resize(count);
    face.uv.resize(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        face.points[i] = points_[slots[i]];
        face.uv[2 * i] = face_uv_[2 * slots[i]];
        face.uv[2 * i + 1] = face_uv_[2 * slots[i] + 1];
    }
    face.material = material_;
}

void ObjParser::StartObject(std::string_view name) {
    const std::string object_name = name.empty() ? stem_ : std::string(name);
    if (object_ != nullptr && object_->faces.empty()) {
        object_->name = object_name;
        return;
    }
    FinishObject();
    object_ = &doc_.AddObject(object_name);
    object_->smooth_angle = options_.smooth_angle;
    object_slot_ = doc_.objects.size() - 1;
    report_.large_faces.resize(doc_.objects.size(), 0);
    ++serial_;
}

void ObjParser::FinishObject() {
    if (object_ == nullptr) return;
    if (options_.shading != ObjShading::kFromFile) {
        object_->shading = options_.shading == ObjShading::kAllSmooth ? 1 : 0;
    } else if (object_->shading == 0 && !object_flat_ && object_unset_ && !survey_.empty() &&
               survey_.LooksSmooth(normals_, *object_)) {
        object_->shading = 1;
    }
    survey_.Clear();
    object_flat_ = object_unset_ = false;
}

void ObjParser::UseMaterial(std::string_view name) {
    // A nameless usemtl selects the nameless material, which a library may define.
    if (name.empty()) Warn("obj:usemtl without name", "usemtl without a material name");
    const std::size_t count = doc_.materials.size();
    material_ = FindOrAddMaterial(std::string(name), doc_, materials_);
    if (doc_.materials.size() > count) used_materials_.emplace_back(material_, Line());
}

Object &ObjParser::CurrentObject() {
    if (object_ == nullptr) StartObject({});
    return *object_;
}

bool ObjParser::ReadSmoothing(LineScanner &scan) {
    const std::string_view token = scan.NextToken();
    if (token == "off") {
        smoothing_ = Smoothing::kOff;
    } else if (token == "on") {
        smoothing_ = Smoothing::kOn;
    } else if (IsInteger(token)) {
        // Any group number, however large or negative, is a group; only 0 is none.
        smoothing_ =
            token.find_first_not_of("+-0") == std::string_view::npos ? Smoothing::kOff : Smoothing::kOn;
    } else {
        return Fail(token.empty() ? "s needs a group number, on or off"
                                  : "bad smoothing group " + Quoted(token));
    }
    return true;
}

bool ObjParser::ReadLibraries(LineScanner &scan) {
    const std::string_view rest = scan.Rest();
    if (rest.empty()) return Fail("mtllib without a file name");
    // Several libraries may follow, separated by blanks; a name with spaces
    // is taken whole when a file of that name exists.
    std::vector<std::string> names;
    std::error_code error;
    if (std::filesystem::is_regular_file(folder_ / std::string(rest), error)) {
        names.emplace_back(rest);
    } else {
        LineScanner tokens(rest);
        for (std::string_view name = tokens.NextToken(); !name.empty(); name = tokens.NextToken()) {
            names.emplace_back(name);
        }
    }
    for (const std::string &name : names) {
        std::string portable = name;
        for (char &c : portable) {
            if (c == '\\') c = '/';
        }
        const std::filesystem::path written(portable);
        const std::string library = (folder_ / written).string();
        FileBytes text;
        std::string problem;
        if (!ReadWholeFile(library, &text, &problem)) {
            report_.messages.WarnOnce(
                "mtllib:" + name, path_, Line(),
                "material library " + library + ": " + problem + "; its materials stay white");
            continue;
        }
        if (!ReadMtlText(text.view(), library, doc_, materials_, report_.messages)) return false;
        report_.libraries.push_back(library);
    }
    return true;
}

bool ObjParser::CountStatements(std::string_view text) {
    std::size_t vertices = 0, uvs = 0, normals = 0;
    stretch_faces_.assign(1, 0);
    const char *at = text.data();
    const char *const end = at + text.size();
    bool plain = true;
    // A file that ends its first line with a lone '\r' ends them all so.
    const void *first_newline = std::memchr(at, '\n', text.size());
    const std::size_t first_line =
        first_newline != nullptr ? static_cast<std::size_t>(static_cast<const char *>(first_newline) - at)
                                 : text.size();
    if (const void *cr = std::memchr(at, '\r', first_line)) {
        const char *const after = static_cast<const char *>(cr) + 1;
        plain = after < end && *after == '\n';
    }
    while (at < end) {
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
        if (end - at >= 2 && LineScanner::IsBlank(at[1])) {
            if (at[0] == 'v') ++vertices;
            if (at[0] == 'f') ++stretch_faces_.back();
            if (at[0] == 'o' || at[0] == 'g') stretch_faces_.push_back(0);
        } else if (end - at >= 3 && at[0] == 'v' && LineScanner::IsBlank(at[2])) {
            if (at[1] == 't') ++uvs;
            if (at[1] == 'n') ++normals;
        }
        const void *newline = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (newline == nullptr) break;
        // Line ends are already at hand here, so continued lines cost no pass of their own.
        const char *const line_end = static_cast<const char *>(newline);
        const char *const last = line_end - 1;
        if (last >= at && (*last == '\\' || (*last == '\r' && last > at && last[-1] == '\\'))) plain = false;
        at = line_end + 1;
    }
    positions_.reserve(vertices);
    owner_.reserve(vertices);
    local_.reserve(vertices);
    uvs_.reserve(uvs);
    normals_.reserve(normals);
    return plain;
}

void ObjParser::Finish() {
    FinishObject();
    // Materials that a usemtl named and no library defined stay white.
    for (const auto &[material, line] : used_materials_) {
        if (IsMaterialDefined(materials_, material)) continue;
        const std::string &name = doc_.materials[static_cast<std::size_t>(material)]->name;
        report_.messages.WarnOnce("usemtl:" + name, path_, line,
                                  "usemtl " + Quoted(name) +
                                      " names no material of the libraries read; "
                                      "it stays white");
    }
    // Objects that got no face (a name and nothing else) are not worth a model.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < doc_.objects.size(); ++i) {
        if (doc_.objects[i]->faces.empty()) continue;
        doc_.objects[kept] = std::move(doc_.objects[i]);
        report_.large_faces[kept] = report_.large_faces[i];
        ++kept;
    }
    doc_.objects.resize(kept);
    report_.large_faces.resize(kept);
}

}  // namespace

bool ReadObjFile(const std::string &path, const ObjReadOptions &options, Document &doc,
                 ObjReadReport *report) {
    FileBytes text;
    std::string problem;
    if (!ReadWholeFile(path, &text, &problem)) return report->messages.Fail(path, 0, problem);
    return ReadObjText(text.view(), path, options, doc, report);
}

bool ReadObjText(std::string_view text, const std::string &path, const ObjReadOptions &options, Document &doc,
                 ObjReadReport *report) {
    doc.path = path;
    try {
        ObjParser parser(path, options, doc, *report);
        return parser.Parse(text);
    } catch (const std::bad_alloc &) {
        return report->messages.Fail(path, 0, "not enough memory for the scene");
    } catch (const std::length_error &) {
        return report->messages.Fail(path, 0, "the scene is too large");
    }
}

}  // namespace standin
