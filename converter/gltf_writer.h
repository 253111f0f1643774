// Builds the final file, a self-contained glTF 2.0 binary (.glb): the group as
// the parent node of one node and mesh per model, the camera, the directional
// light, the materials and their textures as embedded PNG images.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "converter/mesh_welder.h"
#include "converter/sdf_scene.h"

namespace ovx_converter {

// Receives a warning about the SDF line `line`, as one line of text.
using WarningSink = std::function<void(long line, const std::string &message)>;

// A model's meshes welded before the model's turn, away from the builder,
// as if every texture it may embed reached the file.
struct WeldedModel {
    std::vector<WeldedMesh> meshes;           // one per mesh of the model
    std::vector<std::vector<char>> textured;  // what each was welded with (see WeldMesh)
};

class GlbBuilder {
public:
    // `written`: the texture files that may be embedded, as the SDF names them;
    // a texture not among them stays untextured without a warning. Null: any
    // file that can be read. Borrowed for the builder's lifetime.
    explicit GlbBuilder(WarningSink warn, const std::set<std::string> *written = nullptr)
        : warn_(std::move(warn)), written_(written) {}

    // Adds a model under the group: its node and, when it has triangles, its
    // mesh with one primitive per material in use. Texture files are read here,
    // relative to the working directory; one that cannot be read leaves its
    // material untextured and is warned about once. False, with `problem` set,
    // when the model is too large for the file. Throws std::bad_alloc.
    // `ahead`, when not null: the model welded by WeldAhead, taken where its
    // guess about the textures holds (the file is the same either way).
    bool AddModel(const SdfModel &model, const WeldedModel *ahead, std::string *problem);

    // Welds `model` into `out` on any thread, guessing that each texture the
    // builder may embed (`written` as for the constructor) can be used.
    static void WeldAhead(const SdfModel &model, const std::set<std::string> *written, WeldedModel *out);

    // Writes the whole file with the head's camera, light and group. False when
    // the stream reports an error or the content exceeds the format's 4 GiB.
    bool Write(const SdfSceneHead &head, std::FILE *file, std::string *problem) const;

private:
    struct ViewRange {
        std::size_t offset, length;
    };
    // A piece of the binary part, sized when it is made; its offset is kept
    // 4-byte aligned. The pieces are written in order, never gathered.
    struct BinaryPiece {
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    BinaryPiece &AddBinaryPiece(std::size_t size);
    std::size_t AddBinaryPiece(std::vector<std::uint8_t> bytes);
    std::size_t AddBufferView(std::size_t offset, std::size_t length, std::size_t stride, unsigned target);
    std::size_t AddAccessor(std::size_t view, std::size_t offset, unsigned component, std::size_t count,
                            const char *type, const float *min, const float *max);
    std::size_t MaterialIndex(const SdfMaterial &material);
    void AddPrimitive(const WeldedPrimitive &primitive, std::size_t material, std::string *json);
    long TextureIndex(const SdfMaterial &material);

    WarningSink warn_;
    const std::set<std::string> *written_;
    WeldedMesh welded_;
    std::vector<BinaryPiece> binary_;
    std::size_t binary_size_ = 0;
    std::vector<char> material_textured_;  // per glTF material: whether it shows a texture
    // JSON of each top-level array, without brackets, and its entry count.
    struct JsonList {
        std::string text;
        std::size_t count = 0;
        std::string *Next();
    };
    JsonList buffer_views_, accessors_, meshes_, materials_, textures_, images_, model_nodes_;
    std::map<std::string, std::size_t> material_by_key_;
    std::map<std::string, long> texture_by_path_;  // -1: the file could not be used
};

}  // namespace ovx_converter
