// SDF scene text written exactly as the plug-in lays it out (CR LF line ends,
// tabs, trailing blanks), from small hand-made scenes.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace converter_testing {

struct TextMaterial {
    std::string name;
    std::array<float, 3> color{1, 1, 1};
    float specular = 0, power = 5;
    std::string texture;  // the TGA path named by the texture unit; empty: TextureUnits[0]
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

// The whole file. `crlf` false writes bare line feeds.
std::string SdfText(const std::vector<TextModel> &models, bool crlf = true);

// A unit cube as the plug-in writes it: 12 triangles facing outwards in the
// modeller's view, flat normals, each face mapped to the whole texture.
TextModel CubeModel(const std::string &name, float size, std::array<float, 3> centre);

}  // namespace converter_testing
