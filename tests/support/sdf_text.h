// SDF scene text laid out exactly as the plug-in writes it (tabs, trailing
// blanks, comments), from small hand-made scenes: the one place outside the
// byte-exact expected files where the text's grammar is spelled out. Strings
// use "\n" line ends; the writer class turns each into CR LF unless told not to.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The lines that repeat once per entry, as printf formats ("%f" fixed notation
// with six decimals). A benchmark's naive writer prints them as they stand.
inline constexpr const char *kPoint3Format = "\t\t\t\tPoint3 \n\t\t\t\t{ \n\t\t\t\t\t%f %f %f \n\t\t\t\t} \n";
inline constexpr const char *kPoint2Format = "\t\t\t\tPoint2 \n\t\t\t\t{ \n\t\t\t\t\t%f %f \n\t\t\t\t} \n";
inline constexpr const char *kFacePositionFormat = "\t\t\t\t%d %d %d /* Face Positions %d */ \n";
inline constexpr const char *kFaceNormalFormat = "\t\t\t\t%d %d %d /* Face Normals: %d */ \n";
inline constexpr const char *kFaceTexCoordFormat = "\t\t\t\t%d %d %d /* Face TexCoords: %d */ \n";
inline constexpr const char *kFaceMaterialFormat = "\t\t\t\t%d /* Face Material %d */ \n";

struct TextMaterial {
    std::string name;
    std::array<float, 3> color{1, 1, 1};
    // The host's specular level (the "Power" line) and its power, the
    // exponent, written times 0.01f on the "Shinniness Pct" line.
    float specular = 0, power = 5;
    std::string texture;  // the TGA path named by the texture unit; empty: TextureUnits[0]
    float opacity = 1;
};

// One model in the file's own axes: coordinates already as written (x and v negated).
struct TextModel {
    std::string name;
    std::vector<TextMaterial> materials;  // empty: the default material
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<int, 3>> triangles;    // position indices, in the file's corner order
    std::vector<std::array<float, 3>> normals;    // one per corner: 3 per triangle
    std::vector<std::array<float, 2>> texcoords;  // one per corner: 3 per triangle
    std::vector<int> materials_of_triangles;
};

// A value as "%f" writes it, a zero of either sign as 0.000000.
std::string FixedText(double value);

// The pieces of the grammar, "\n" line ends.
std::string SceneHeadText();        // the empty line, SDFFile, Camera, Light and Group blocks
std::string MatrixHeadText();       // "\tMatrix3" and the three identity rows
std::string ZeroTranslationText();  // the fourth row of an untranslated node
std::string Point3Text(float x, float y, float z);
std::string Point2Text(float u, float v);
std::string MaterialText(const TextMaterial &material);  // one Material block with its texture units
std::string DefaultMaterialText();                       // the material of a document without any

// Sends SDF text to `sink` piece by piece, so that scenes too large to hold as
// one string can go straight to a file.
class SdfTextWriter {
public:
    using Sink = std::function<void(std::string_view)>;
    explicit SdfTextWriter(Sink sink, bool crlf = true) : sink_(std::move(sink)), crlf_(crlf) {}

    void SceneHead() { Text(SceneHeadText()); }
    void Model(const TextModel &model);
    // Any text, its "\n" line ends translated.
    void Text(std::string_view text);

private:
    template <typename... Args>
    void Line(const char *format, Args... args);

    Sink sink_;
    bool crlf_;
    std::string translated_;
};

// The whole file as one string. `crlf` false writes bare line feeds.
std::string SdfText(const std::vector<TextModel> &models, bool crlf = true);

// Writes the whole file to `path`; false when it cannot be written.
bool WriteSdfFile(const std::string &path, const std::vector<TextModel> &models, bool crlf = true);

// A cube as the plug-in writes it: its 8 vertices shared by 12 triangles
// facing outwards in the modeller's view, flat normals, each face mapped to the
// whole texture.
TextModel CubeModel(const std::string &name, float size, std::array<float, 3> centre);

}  // namespace testing_support
