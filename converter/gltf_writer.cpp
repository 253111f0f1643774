/*
 * Builds a binary glTF container from SDF scene data. GlbBuilder collects each top-level JSON
 * array as comma-joined text in a JsonList, and collects binary pieces placed at 4-byte-aligned
 * offsets in one buffer. Each AddModel call turns a model's meshes into glTF materials
 * (deduplicated by key), textures (read from TGA, encoded as PNG and cached per path), and
 * primitives with interleaved vertex and index buffers. WeldAhead can weld meshes beforehand, and
 * AddModel reuses that result only when its textured flags turn out the same. Write runs after all
 * AddModel calls: it puts the fixed group, camera and light nodes before the model nodes and emits
 * the header, the JSON chunk and the binary chunk.
 */
#include "converter/gltf_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "converter/json_text.h"
#include "converter/plugin_texture.h"
#include "converter/png_encoder.h"

namespace ovx_converter {

namespace {

// glTF's codes for component types and buffer targets.
constexpr unsigned kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;
// Buffer view targets for vertex data and for index data.
constexpr unsigned kArrayBuffer = 34962, kElementArrayBuffer = 34963;

// Fixed node numbers: the group, the camera and the light come first.
constexpr std::size_t kGroupNode = 0, kCameraNode = 1, kLightNode = 2, kFirstModelNode = 3;

// The SDF gives the camera no field of view (its "Height" has no defined unit),
// so it gets a common one.
constexpr double kCameraFieldOfView = 0.7853981633974483;  // 45 degrees
// No zfar is written, which glTF reads as an infinite perspective projection.
constexpr double kCameraNear = 1.0;

// The container's magic word and chunk type words, written little-endian by PutWord.
constexpr std::uint32_t kGlbMagic = 0x46546C67, kJsonChunk = 0x4E4F534A, kBinChunk = 0x004E4942;

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// Modeller colours are what the screen showed; glTF factors are linear.
double SrgbToLinear(float value) {
    const double c = Clamp01(value);
    // Standard sRGB decoding; for example, 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The modeller's power is a Blinn-Phong specular exponent (the SDF carries it
// times 0.01 as "Shinniness Pct"; its "Power" line is the specular level).
// The microfacet roughness that gives a highlight of the same width is
// sqrt(2 / (power + 2)); the clamp keeps a mirror-like power from a roughness
// viewers render as a point.
double RoughnessFromShininess(float shininess_pct) {
    // For example, a percentage of 0.5 gives power 50 and roughness sqrt(2 / 52), about 0.196; a
    // negative percentage gives power 0 and roughness 1.
    const double power = std::max(0.0, double{shininess_pct} * 100.0);
    return std::clamp(std::sqrt(2.0 / (power + 2.0)), 0.05, 1.0);
}

bool IsIdentityRotation(const SdfTransform &transform) {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Exact comparison: any entry off by any amount gives the full matrix form.
            if (transform.rows[row][column] != (row == column ? 1.0f : 0.0f)) return false;
        }
    }
    return true;
}

// The transform in glTF's axes. The SDF mirrors x, so the transform is
// conjugated by that mirror: entries that mix x with another axis change sign,
// and so does the x of the translation. The rows are taken as the images of
// the axes (row vectors), which become the matrix's columns.
void AppendNodeTransform(std::string *json, const SdfTransform &transform) {
    const auto &rows = transform.rows;
    const double translation[3] = {-double{rows[3][0]}, rows[3][1], rows[3][2]};
    if (IsIdentityRotation(transform)) {
        // An identity rotation with zero translation writes nothing, leaving glTF's default
        // identity.
        if (translation[0] == 0 && translation[1] == 0 && translation[2] == 0) return;
        json->append(",\"translation\":");
        AppendJsonArray(json, translation, 3);
        return;
    }
    double matrix[16] = {};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            // The sign is -1 exactly when one of row and column is the x axis, which is S M S with
            // S = diag(-1, 1, 1).
            const double sign = (row == 0) != (column == 0) ? -1.0 : 1.0;
            // glTF matrices are column-major, so SDF row c fills glTF column c.
            matrix[column * 4 + row] = sign * rows[column][row];
        }
    }
    // Column-major, so elements 12 to 14 hold the translation.
    for (int row = 0; row < 3; ++row) matrix[12 + row] = translation[row];
    matrix[15] = 1;
    json->append(",\"matrix\":");
    AppendJsonArray(json, matrix, 16);
}

std::size_t Align4(std::size_t size) {
    // Rounds up to a multiple of 4; for example, 13 becomes 16 and 16 stays 16.
    return (size + 3) & ~std::size_t{3};
}

// Whether the file named as a texture may be embedded at all: one not written
// by this export is not the texture, whatever lies at that name.
bool MayEmbed(const std::string &texture, const std::set<std::string> *written) {
    // A null set means no restriction on which texture may be embedded.
    return !texture.empty() && (written == nullptr || written->count(texture) != 0);
}

void AppendMaterialKey(std::string *key, float value) {
    // Uses the raw bits, so the key matches values exactly: 0.0 and -0.0 give different keys, and
    // NaNs match only when their bits do.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    key->append(reinterpret_cast<const char *>(&bits), sizeof bits);
}

}  // namespace

std::string *GlbBuilder::JsonList::Next() {
    // A comma goes before every item but the first; after the call, count - 1 is the new item's
    // index.
    if (count++ != 0) text.push_back(',');
    return &text;
}

GlbBuilder::BinaryPiece &GlbBuilder::AddBinaryPiece(std::size_t size) {
    const std::size_t offset = Align4(binary_size_);
    // offset < binary_size_ catches a wrap in Align4, and the second test catches offset + size
    // overflowing; both are reported as a failed allocation.
    if (offset < binary_size_ || size > std::numeric_limits<std::size_t>::max() - offset)
        throw std::bad_alloc();
    // Zero-filled bytes that the caller overwrites.
    binary_.push_back({offset, std::vector<std::uint8_t>(size)});
    binary_size_ = offset + size;
    return binary_.back();
}

std::size_t GlbBuilder::AddBinaryPiece(std::vector<std::uint8_t> bytes) {
    // Claims an aligned empty slot, moves the bytes in, and moves the buffer end to the end of the
    // new bytes.
    BinaryPiece &piece = AddBinaryPiece(0);
    piece.bytes = std::move(bytes);
    binary_size_ = piece.offset + piece.bytes.size();
    return piece.offset;
}

// A stride or target of 0 leaves that field out.
std::size_t GlbBuilder::AddBufferView(std::size_t offset, std::size_t length, std::size_t stride,
                                      unsigned target) {
    std::string &json = *buffer_views_.Next();
    json.append("{\"buffer\":0,\"byteOffset\":");
    AppendJsonNumber(&json, std::uint64_t{offset});
    json.append(",\"byteLength\":");
    AppendJsonNumber(&json, std::uint64_t{length});
    if (stride != 0) {
        json.append(",\"byteStride\":");
        AppendJsonNumber(&json, std::uint64_t{stride});
    }
    if (target != 0) {
        json.append(",\"target\":");
        AppendJsonNumber(&json, std::uint64_t{target});
    }
    json.push_back('}');
    return buffer_views_.count - 1;
}

std::size_t GlbBuilder::AddAccessor(std::size_t view, std::size_t offset, unsigned component,
                                    std::size_t count, const char *type, const float *min, const float *max) {
    std::string &json = *accessors_.Next();
    json.append("{\"bufferView\":");
    AppendJsonNumber(&json, std::uint64_t{view});
    if (offset != 0) {
        json.append(",\"byteOffset\":");
        AppendJsonNumber(&json, std::uint64_t{offset});
    }
    json.append(",\"componentType\":");
    AppendJsonNumber(&json, std::uint64_t{component});
    json.append(",\"count\":");
    AppendJsonNumber(&json, std::uint64_t{count});
    json.append(",\"type\":\"").append(type).append("\"");
    if (min != nullptr) {
        json.append(",\"min\":");
        AppendJsonArray(&json, min, 3);
        json.append(",\"max\":");
        AppendJsonArray(&json, max, 3);
    }
    json.push_back('}');
    return accessors_.count - 1;
}

long GlbBuilder::TextureIndex(const SdfMaterial &material) {
    // -1 means untextured.
    if (material.texture.empty()) return -1;
    const auto known = texture_by_path_.find(material.texture);
    if (known != texture_by_path_.end()) return known->second;

    // The plug-in names the texture file as it wrote it, relative to the
    // working directory of the export.
    RgbImage image;
    std::string problem;
    std::vector<std::uint8_t> png;
    long index = -1;
    // Every outcome, -1 included, is cached under the path, so each texture file is tried and
    // warned about at most once.
    if (!MayEmbed(material.texture, written_)) {
        // Stays untextured without a word: the caller knows why.
    } else if (!ReadPluginTga(material.texture, &image, &problem)) {
        warn_(material.texture_line, "texture file \"" + material.texture + "\" cannot be used (" + problem +
                                         "); material \"" + material.name + "\" stays untextured");
    } else if (!EncodePng(image, &png)) {
        warn_(material.texture_line, "texture file \"" + material.texture +
                                         "\" cannot be encoded as PNG; material \"" + material.name +
                                         "\" stays untextured");
    } else {
        const std::size_t png_size = png.size();
        // The PNG gets its own piece and a view with no stride or target, as an image view needs.
        const std::size_t offset = AddBinaryPiece(std::move(png));
        const std::size_t view = AddBufferView(offset, png_size, 0, 0);
        std::string &image_json = *images_.Next();
        image_json.append("{\"name\":");
        AppendJsonString(&image_json, material.texture);
        image_json.append(",\"mimeType\":\"image/png\",\"bufferView\":");
        AppendJsonNumber(&image_json, std::uint64_t{view});
        image_json.push_back('}');
        std::string &texture_json = *textures_.Next();
        texture_json.append("{\"sampler\":0,\"source\":");
        // Points to the image just added; sampler 0 is the one sampler Write adds whenever any
        // texture exists.
        AppendJsonNumber(&texture_json, std::uint64_t{images_.count - 1});
        texture_json.push_back('}');
        index = static_cast<long>(textures_.count - 1);
    }
    texture_by_path_.emplace(material.texture, index);
    return index;
}

// Models repeat the document's whole material list; each distinct material in
// use becomes one glTF material.
std::size_t GlbBuilder::MaterialIndex(const SdfMaterial &material) {
    // The key is the name, a NUL so the name cannot run into what follows, the bits of the diffuse
    // colour, opacity and shininess, then the texture path. Materials equal in all of these share
    // one glTF material.
    std::string key = material.name;
    key.push_back('\0');
    for (float value : material.diffuse) AppendMaterialKey(&key, value);
    AppendMaterialKey(&key, material.opacity);
    AppendMaterialKey(&key, material.shininess);
    key.append(material.texture);
    const auto known = material_by_key_.find(key);
    if (known != material_by_key_.end()) return known->second;

    // Resolved first because the texture's index goes inside the material's JSON.
    const long texture = TextureIndex(material);
    std::string &json = *materials_.Next();
    json.append("{\"name\":");
    AppendJsonString(&json, material.name);
    const double base_color[4] = {SrgbToLinear(material.diffuse[0]), SrgbToLinear(material.diffuse[1]),
                                  SrgbToLinear(material.diffuse[2]), Clamp01(material.opacity)};
    json.append(",\"pbrMetallicRoughness\":{\"baseColorFactor\":");
    AppendJsonArray(&json, base_color, 4);
    json.append(",\"metallicFactor\":0,\"roughnessFactor\":");
    AppendJsonNumber(&json, RoughnessFromShininess(material.shininess));
    if (texture >= 0) {
        json.append(",\"baseColorTexture\":{\"index\":");
        AppendJsonNumber(&json, static_cast<std::uint64_t>(texture));
        json.push_back('}');
    }
    // Closes pbrMetallicRoughness, so alphaMode lands in the material itself.
    json.push_back('}');
    // Blending is turned on only when the clamped opacity is below 1.
    if (base_color[3] < 1) json.append(",\"alphaMode\":\"BLEND\"");
    json.push_back('}');
    const std::size_t index = materials_.count - 1;
    // Parallel to the materials list; AddModel reads it to learn whether a material's texture
    // reached the file.
    material_textured_.push_back(texture >= 0);
    material_by_key_.emplace(std::move(key), index);
    return index;
}

void GlbBuilder::AddPrimitive(const WeldedPrimitive &primitive, std::size_t material, std::string *json) {
    // The vertices, interleaved as they lie in memory.
    const std::size_t vertex_count = primitive.vertex_count();
    // The primitive's stride in floats, converted to bytes.
    const std::size_t stride = primitive.stride() * sizeof(float);
    BinaryPiece &vertices = AddBinaryPiece(primitive.vertices.size() * sizeof(float));
    std::memcpy(vertices.bytes.data(), primitive.vertices.data(), vertices.bytes.size());
    const std::size_t vertex_view =
        AddBufferView(vertices.offset, vertices.bytes.size(), stride, kArrayBuffer);
    // Position occupies the first 12 bytes of each vertex, and its accessor carries the
    // primitive's min and max.
    const std::size_t position =
        AddAccessor(vertex_view, 0, kFloat, vertex_count, "VEC3", primitive.min.data(), primitive.max.data());
    // Normals sit at byte 12, and texture coordinates at 12 or 24 depending on whether normals are
    // present.
    std::size_t attribute_offset = 12;
    json->append("{\"attributes\":{\"POSITION\":");
    AppendJsonNumber(json, std::uint64_t{position});
    if (primitive.has_normals) {
        json->append(",\"NORMAL\":");
        AppendJsonNumber(json, std::uint64_t{AddAccessor(vertex_view, attribute_offset, kFloat, vertex_count,
                                                         "VEC3", nullptr, nullptr)});
        attribute_offset += 12;
    }
    if (primitive.has_texcoords) {
        json->append(",\"TEXCOORD_0\":");
        AppendJsonNumber(json, std::uint64_t{AddAccessor(vertex_view, attribute_offset, kFloat, vertex_count,
                                                         "VEC2", nullptr, nullptr)});
    }

    // The indices, 16 bits wide while every vertex number fits below the
    // restart value 65535.
    const bool narrow = vertex_count <= 65535;
    const std::size_t index_count = primitive.indices.size();
    BinaryPiece &indices = AddBinaryPiece(index_count * (narrow ? 2 : 4));
    if (narrow) {
        std::uint8_t *out = indices.bytes.data();
        for (std::size_t i = 0; i < index_count; ++i) {
            const auto value = static_cast<std::uint16_t>(primitive.indices[i]);
            std::memcpy(out + 2 * i, &value, 2);
        }
    } else {
        // Wide indices are copied 4 bytes each, as they lie in memory.
        std::memcpy(indices.bytes.data(), primitive.indices.data(), index_count * 4);
    }
    const std::size_t index_view =
        AddBufferView(indices.offset, indices.bytes.size(), 0, kElementArrayBuffer);
    const std::size_t index_accessor = AddAccessor(index_view, 0, narrow ? kUnsignedShort : kUnsignedInt,
                                                   index_count, "SCALAR", nullptr, nullptr);
    // Closes the attributes object.
    json->append("},\"indices\":");
    AppendJsonNumber(json, std::uint64_t{index_accessor});
    json->append(",\"material\":");
    AppendJsonNumber(json, std::uint64_t{material});
    json->push_back('}');
}

namespace {

// Past this the final file's 32-bit indices cannot number the corners.
constexpr std::size_t kMostTriangles = (std::numeric_limits<std::uint32_t>::max() - 1) / 3;

// The materials the mesh's triangles use.
void MaterialsInUse(const SdfMesh &mesh, std::vector<char> *in_use) {
    // One flag per material, set for each material that some triangle uses.
    in_use->assign(mesh.materials.size(), 0);
    for (std::uint32_t material : mesh.face_materials) (*in_use)[material] = 1;
}

}  // namespace

void GlbBuilder::WeldAhead(const SdfModel &model, const std::set<std::string> *written, WeldedModel *out) {
    // meshes only grows, so earlier welded storage is kept for reuse.
    if (out->meshes.size() < model.mesh_count) out->meshes.resize(model.mesh_count);
    out->textured.resize(model.mesh_count);
    std::vector<char> in_use;
    for (std::size_t m = 0; m < model.mesh_count; ++m) {
        const SdfMesh &mesh = model.meshes[m];
        std::vector<char> &textured = out->textured[m];
        textured.clear();
        out->meshes[m].primitive_count = 0;
        // An oversize mesh gets no primitives and empty flags, and AddModel refuses it when it
        // reaches it.
        if (mesh.triangle_count() > kMostTriangles) continue;  // refused in its turn
        MaterialsInUse(mesh, &in_use);
        textured.assign(mesh.materials.size(), 0);
        for (std::size_t i = 0; i < textured.size(); ++i) {
            // A guess: a texture may pass MayEmbed yet fail to read or encode later; AddModel's
            // flags then differ, and it welds the mesh again.
            textured[i] = in_use[i] != 0 && MayEmbed(mesh.materials[i].texture, written);
        }
        WeldMesh(mesh, textured, &out->meshes[m]);
    }
}

// Returns false with problem set only for a mesh over kMostTriangles; in that case the model's
// node is not added.
bool GlbBuilder::AddModel(const SdfModel &model, const WeldedModel *ahead, std::string *problem) {
    std::string primitives;
    std::vector<char> in_use, textured;
    std::vector<std::size_t> material_of;
    for (std::size_t m = 0; m < model.mesh_count; ++m) {
        const SdfMesh &mesh = model.meshes[m];
        // Empty meshes add nothing.
        if (mesh.triangle_count() == 0) continue;
        if (mesh.triangle_count() > kMostTriangles) {
            *problem = "model \"" + model.node.name + "\" has more corners than the final file can index";
            return false;
        }
        // The materials in use come first: whether a texture reached the file
        // decides whether their triangles carry texture coordinates.
        const std::size_t material_count = mesh.materials.size();
        MaterialsInUse(mesh, &in_use);
        textured.assign(material_count, 0);
        material_of.assign(material_count, 0);
        for (std::size_t i = 0; i < material_count; ++i) {
            if (in_use[i] == 0) continue;
            material_of[i] = MaterialIndex(mesh.materials[i]);
            // Materials in use are resolved, and their textures read, before welding, because
            // textured decides whether their triangles carry texture coordinates.
            textured[i] = material_textured_[material_of[i]];
        }
        const WeldedMesh *welded = &welded_;
        // The weld done ahead is reused only when its textured flags equal the actual ones.
        if (ahead != nullptr && m < ahead->meshes.size() && ahead->textured[m] == textured)
            welded = &ahead->meshes[m];
        else
            WeldMesh(mesh, textured, &welded_);
        for (std::size_t p = 0; p < welded->primitive_count; ++p) {
            const WeldedPrimitive &primitive = welded->primitives[p];
            if (!primitives.empty()) primitives.push_back(',');
            // primitive.material is an SDF material index, mapped here to its glTF material.
            AddPrimitive(primitive, material_of[primitive.material], &primitives);
        }
    }

    // The node is added even without primitives, which keeps model i at node 3 + i.
    std::string &node = *model_nodes_.Next();
    node.append("{\"name\":");
    AppendJsonString(&node, model.node.name);
    AppendNodeTransform(&node, model.node.transform);
    if (!primitives.empty()) {
        std::string &mesh = *meshes_.Next();
        mesh.append("{\"name\":");
        AppendJsonString(&mesh, model.node.name);
        mesh.append(",\"primitives\":[").append(primitives).append("]}");
        node.append(",\"mesh\":");
        AppendJsonNumber(&node, std::uint64_t{meshes_.count - 1});
    }
    node.push_back('}');
    return true;
}

namespace {

void AppendList(std::string *json, const char *name, const std::string &items, std::size_t count) {
    // Empty lists are left out, as glTF allows no empty arrays.
    if (count == 0) return;
    json->append(",\"").append(name).append("\":[").append(items).push_back(']');
}

// The light shines from where it stands towards the origin; its node turns
// glTF's light direction, -z, onto that line.
void AppendLightNode(std::string *json, const SdfLight &light) {
    const auto &t = light.node.transform.rows[3];
    // The light's position is its translation row with x mirrored.
    const double position[3] = {-double{t[0]}, t[1], t[2]};
    const double distance =
        std::sqrt(position[0] * position[0] + position[1] * position[1] + position[2] * position[2]);
    json->append("{\"name\":");
    AppendJsonString(json, light.node.name);
    if (distance > 0) {
        // The unit direction from the light towards the origin.
        const double d[3] = {-position[0] / distance, -position[1] / distance, -position[2] / distance};
        // The shortest turn from (0, 0, -1) to d: axis (0, 0, -1) x d, cosine -d.z.
        double q[4] = {d[1], -d[0], 0, 1 - d[2]};
        // q[2] is always 0, so it is left out of the length.
        const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[3] * q[3]);
        // The length nears zero only when d is close to (0, 0, 1).
        if (length < 1e-9) {
            q[0] = 0, q[1] = 1, q[3] = 0;  // d is +z: half a turn about y
        } else {
            for (double &component : q) component /= length;
        }
        json->append(",\"rotation\":");
        AppendJsonArray(json, q, 4);
        json->append(",\"translation\":");
        AppendJsonArray(json, position, 3);
    }
    // Light 0 is the only light that Write defines; a light at the origin gets no rotation or
    // translation, so it points along -z.
    json->append(",\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}}");
}

bool WriteAll(std::FILE *file, const void *bytes, std::size_t size) {
    // A zero size skips fwrite.
    return size == 0 || std::fwrite(bytes, 1, size, file) == size;
}

void PutWord(std::uint8_t *out, std::uint32_t value) {
    // Little-endian, whatever the host's byte order.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool GlbBuilder::Write(const SdfSceneHead &head, std::FILE *file, std::string *problem) const {
    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Orvane3D converter\"}";
    json.append(",\"extensionsUsed\":[\"KHR_lights_punctual\"]");
    json.append(",\"extensions\":{\"KHR_lights_punctual\":{\"lights\":[{\"name\":");
    AppendJsonString(&json, head.light.node.name);
    // Negative colour components are raised to 0.
    const float color[3] = {std::max(head.light.color[0], 0.0f), std::max(head.light.color[1], 0.0f),
                            std::max(head.light.color[2], 0.0f)};
    json.append(",\"type\":\"directional\",\"color\":");
    AppendJsonArray(&json, color, 3);
    json.append(",\"intensity\":1}]}}");
    // The scene's roots are the three fixed nodes; the models hang under the group.
    json.append(",\"scene\":0,\"scenes\":[{\"nodes\":[0,1,2]}]");

    // Nodes: the group (parent of every model), the camera, the light, the models.
    json.append(",\"nodes\":[{\"name\":");
    AppendJsonString(&json, head.group.name);
    AppendNodeTransform(&json, head.group.transform);
    if (model_nodes_.count != 0) {
        json.append(",\"children\":[");
        for (std::size_t i = 0; i < model_nodes_.count; ++i) {
            if (i != 0) json.push_back(',');
            // Child numbers run from 3 in the order of model_nodes_, matching where the model
            // nodes are appended below.
            AppendJsonNumber(&json, std::uint64_t{kFirstModelNode + i});
        }
        json.push_back(']');
    }
    json.append("},{\"name\":");
    AppendJsonString(&json, head.camera.node.name);
    AppendNodeTransform(&json, head.camera.node.transform);
    json.append(",\"camera\":0},");
    AppendLightNode(&json, head.light);
    if (model_nodes_.count != 0) json.append(",").append(model_nodes_.text);
    json.append("]");
    static_assert(kGroupNode == 0 && kCameraNode == 1 && kLightNode == 2);

    json.append(",\"cameras\":[{\"name\":");
    AppendJsonString(&json, head.camera.node.name);
    json.append(",\"type\":\"perspective\",\"perspective\":{\"yfov\":");
    AppendJsonNumber(&json, kCameraFieldOfView);
    json.append(",\"znear\":");
    AppendJsonNumber(&json, kCameraNear);
    json.append("}}]");

    AppendList(&json, "meshes", meshes_.text, meshes_.count);
    AppendList(&json, "materials", materials_.text, materials_.count);
    AppendList(&json, "textures", textures_.text, textures_.count);
    // One sampler serves every texture, and it is written only when there is a texture.
    if (textures_.count != 0) {
        json.append(
            ",\"samplers\":[{\"magFilter\":9729,\"minFilter\":9987,\"wrapS\":10497,\"wrapT\":10497}]");
    }
    AppendList(&json, "images", images_.text, images_.count);
    AppendList(&json, "accessors", accessors_.text, accessors_.count);
    AppendList(&json, "bufferViews", buffer_views_.text, buffer_views_.count);
    // The single buffer is the binary chunk; its byteLength is the unpadded size.
    if (binary_size_ != 0) {
        json.append(",\"buffers\":[{\"byteLength\":");
        AppendJsonNumber(&json, std::uint64_t{binary_size_});
        json.append("}]");
    }
    json.push_back('}');

    // The container: header, JSON chunk padded with blanks, binary chunk padded with zeros.
    const std::size_t json_length = Align4(json.size());
    // The JSON chunk is padded to a multiple of 4 with spaces.
    json.resize(json_length, ' ');
    const std::size_t binary_length = Align4(binary_size_);
    // For example, 1001 bytes of JSON padded to 1004 and 13 binary bytes padded to 16 give 12 + 8
    // + 1004 + 8 + 16 = 1048.
    const std::uint64_t total =
        std::uint64_t{12} + 8 + json_length + (binary_size_ == 0 ? 0 : 8 + std::uint64_t{binary_length});
    // The container's length fields are 32-bit.
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        *problem =
            "the scene needs " + std::to_string(total) + " bytes, more than a glTF binary file can hold";
        return false;
    }
    // The 12-byte file header (magic, version 2, total length) followed by the JSON chunk's length
    // and type.
    std::uint8_t header[20];
    PutWord(header, kGlbMagic);
    PutWord(header + 4, 2);
    PutWord(header + 8, static_cast<std::uint32_t>(total));
    PutWord(header + 12, static_cast<std::uint32_t>(json_length));
    PutWord(header + 16, kJsonChunk);
    bool ok = WriteAll(file, header, sizeof header) && WriteAll(file, json.data(), json.size());
    if (ok && binary_size_ != 0) {
        std::uint8_t chunk[8];
        PutWord(chunk, static_cast<std::uint32_t>(binary_length));
        PutWord(chunk + 4, kBinChunk);
        ok = WriteAll(file, chunk, sizeof chunk);
        // Each piece after the zeros that align it.
        const std::uint8_t zeros[3] = {};
        std::size_t written = 0;
        for (const BinaryPiece &piece : binary_) {
            if (!ok) break;
            // Each offset is the previous end aligned to 4, so the gap is at most 3 bytes, which
            // is what zeros holds.
            ok = WriteAll(file, zeros, piece.offset - written) &&
                 WriteAll(file, piece.bytes.data(), piece.bytes.size());
            written = piece.offset + piece.bytes.size();
        }
        // Zeros pad the end of the binary chunk out to its aligned length.
        ok = ok && WriteAll(file, zeros, binary_length - written);
    }
    // Any failed write gives the same message.
    if (!ok) *problem = "cannot write the final file";
    return ok;
}

}  // namespace ovx_converter
