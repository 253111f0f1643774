/*
 * Reads a scene file through Assimp into a standin Document. AssimpSceneReader imports the file,
 * keeps only the materials that some mesh uses, then walks the node tree from the root. Each mesh
 * becomes an object with transformed, welded vertices, reversed corner order and flipped v
 * coordinates. Textures the file carries inside itself are written to a scratch folder as image
 * files, so that they can be loaded by path. Failures and warnings go into the report's messages,
 * and AssimpExtensions lists the file types the library reads.
 */
#include "host/assimp_importer.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "host/texture_files.h"

namespace standin {
namespace {

// A flat-shaded mesh carries its face's own normal at every corner; corners
// that differ by more than this from it mark the mesh smooth.
constexpr float kSameNormal = 0.999f;
// Smooth when more than this share of corners differ, so that a few odd
// corners in a flat mesh do not turn it.
constexpr double kSmoothShare = 0.1;

struct PositionKey {
    float x, y, z;
    bool operator==(const PositionKey &other) const {
        return std::memcmp(this, &other, sizeof(PositionKey)) == 0;
    }
};

// Mixes the three coordinates' bit patterns and folds the high bits down; equal keys have equal
// bits, so the hash agrees with the equality above.
struct PositionHash {
    std::size_t operator()(const PositionKey &key) const {
        std::uint32_t bits[3];
        std::memcpy(bits, &key, sizeof(bits));
        std::size_t hash = bits[0];
        hash = hash * 0x9E3779B97F4A7C15ull + bits[1];
        hash = hash * 0x9E3779B97F4A7C15ull + bits[2];
        return hash ^ (hash >> 29);
    }
};

// Newell's method sums a cross term for each edge, so any polygon of three or more corners gets a
// normal. For the triangle (0,0,0), (1,0,0), (0,1,0) only the second edge adds 1 to z, giving
// (0,0,1). A face with no area keeps the zero vector.
aiVector3D NewellNormal(const aiMesh &mesh, const aiFace &face) {
    aiVector3D n(0, 0, 0);
    for (unsigned i = 0; i < face.mNumIndices; ++i) {
        const aiVector3D &a = mesh.mVertices[face.mIndices[i]];
        const aiVector3D &b = mesh.mVertices[face.mIndices[(i + 1) % face.mNumIndices]];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    const float length = n.Length();
    return length > 0 ? n / length : n;
}

// Counts the corners whose normalised normal has a dot product below kSameNormal with its face's
// Newell normal. Faces of under three corners or no area are skipped, as are zero or NaN corner
// normals. With 100 counted corners, 11 differing means smooth and 10 means flat.
bool LooksSmooth(const aiMesh &mesh) {
    if (!mesh.HasNormals()) return false;
    std::size_t corners = 0, differing = 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace &face = mesh.mFaces[f];
        if (face.mNumIndices < 3) continue;
        const aiVector3D face_normal = NewellNormal(mesh, face);
        if (face_normal.SquareLength() == 0) continue;
        for (unsigned i = 0; i < face.mNumIndices; ++i) {
            aiVector3D corner = mesh.mNormals[face.mIndices[i]];
            const float length = corner.Length();
            if (!(length > 0)) continue;
            ++corners;
            if ((corner / length) * face_normal < kSameNormal) ++differing;
        }
    }
    return corners > 0 && static_cast<double>(differing) > kSmoothShare * static_cast<double>(corners);
}

// Keeps references to the caller's path, options, document, report and texture folder, which must
// outlive it. scene_ points into the scene owned by importer_, so it is valid only while the
// reader lives.
class AssimpSceneReader {
public:
    AssimpSceneReader(const std::string &path, const ObjReadOptions &options, Document &doc,
                      ObjReadReport &report, EmbeddedTextures &embedded)
        : path_(path), options_(options), doc_(doc), report_(report), embedded_(embedded) {}

    bool Read() {
        // Polygons stay polygons: the plug-in triangulates them itself.
        const aiScene *scene = importer_.ReadFile(path_, aiProcess_ValidateDataStructure);
        // When the import fails and the file's extension is not one Assimp reads, the message
        // lists the readable formats instead of Assimp's own error.
        if (scene == nullptr) {
            const std::string extension = std::filesystem::path(path_).extension().string();
            if (!importer_.IsExtensionSupported(extension)) {
                return Fail("not a scene format this build reads (" + ReadableSceneFormats() + ")");
            }
            return Fail(importer_.GetErrorString());
        }
        if (scene->mRootNode == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
            return Fail("the file holds no complete scene");
        }
        scene_ = scene;
        doc_.path = path_;
        // Only materials that a mesh uses: importers add a default material of their own.
        material_slot_.assign(scene->mNumMaterials, -1);
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            const unsigned used = scene->mMeshes[m]->mMaterialIndex;
            if (used < scene->mNumMaterials) material_slot_[used] = 0;
        }
        for (unsigned m = 0; m < scene->mNumMaterials; ++m) {
            if (material_slot_[m] < 0) continue;
            material_slot_[m] = static_cast<int>(doc_.materials.size());
            AddMaterial(*scene->mMaterials[m], m);
        }
        // The walk starts from the identity matrix; each node's transform then accumulates those
        // of its parents.
        AddNode(*scene->mRootNode, aiMatrix4x4());
        if (doc_.objects.empty()) return Fail("the file holds no face");
        // One large-face count per object, all zero.
        report_.large_faces.resize(doc_.objects.size(), 0);
        return true;
    }

private:
    bool Fail(const std::string &text) { return report_.messages.Fail(path_, 0, text); }
    void Warn(const std::string &kind, const std::string &text) {
        report_.messages.WarnOnce(kind, path_, 0, text);
    }

    // Depth first: a node's meshes come before its children. A mesh referenced by several nodes
    // becomes one object per node, each with that node's transform.
    void AddNode(const aiNode &node, const aiMatrix4x4 &parent) {
        const aiMatrix4x4 transform = parent * node.mTransformation;
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            const aiMesh &mesh = *scene_->mMeshes[node.mMeshes[i]];
            AddMesh(mesh, node.mName.length > 0 ? node.mName.C_Str() : "", transform);
        }
        for (unsigned c = 0; c < node.mNumChildren; ++c) AddNode(*node.mChildren[c], transform);
    }

    void AddMesh(const aiMesh &mesh, const std::string &node_name, const aiMatrix4x4 &transform) {
        std::string name = mesh.mName.length > 0 ? mesh.mName.C_Str() : node_name;
        // With neither a mesh name nor a node name, the object is named objectN, where N is the
        // document's object count plus one.
        if (name.empty()) name = "object" + std::to_string(doc_.objects.size() + 1);
        Object &object = doc_.AddObject(name);
        object.smooth_angle = options_.smooth_angle;
        switch (options_.shading) {
            case ObjShading::kAllSmooth:
                object.shading = 1;
                break;
            case ObjShading::kAllFlat:
                object.shading = 0;
                break;
            case ObjShading::kFromFile:
                object.shading = LooksSmooth(mesh) ? 1 : 0;
                break;
        }

        // A mirroring transform turns the winding round; the corner order turns with it.
        const bool mirrored = transform.Determinant() < 0;
        // Vertices weld by transformed position, so corners that share a place share one vertex;
        // local maps each of the mesh's vertices to its welded index.
        std::unordered_map<PositionKey, int, PositionHash> vertex_of;
        std::vector<int> local(mesh.mNumVertices, -1);
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            const aiVector3D p = transform * mesh.mVertices[v];
            const auto [it, added] = vertex_of.emplace(PositionKey{p.x, p.y, p.z}, 0);
            if (added) {
                it->second = static_cast<int>(object.vertices.size());
                object.vertices.push_back(Vec3{p.x, p.y, p.z});
            }
            local[v] = it->second;
        }

        const aiVector3D *uv = mesh.HasTextureCoords(0) ? mesh.mTextureCoords[0] : nullptr;
        object.faces.reserve(mesh.mNumFaces);
        std::vector<int> points;
        std::vector<float> face_uv;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace &face = mesh.mFaces[f];
            const unsigned n = face.mNumIndices;
            if (n < 3) {
                Warn("points-lines", "points and lines are left out: only faces are exported");
                continue;
            }
            points.resize(n);
            face_uv.resize(2 * n);
            for (unsigned i = 0; i < n; ++i) {
                // The modeller's front is where the corners run clockwise: reverse from the
                // first, unless the transform mirrored the face already.
                const unsigned slot = mirrored || i == 0 ? i : n - i;
                const unsigned index = face.mIndices[i];
                points[slot] = local[index];
                face_uv[2 * slot] = uv != nullptr ? uv[index].x : 0.0f;
                // Files count v from the image's bottom row, the modeller from its top.
                face_uv[2 * slot + 1] = uv != nullptr ? 1.0f - uv[index].y : 0.0f;
            }
            // Every material index in range was marked used in Read, so its slot is at least 0; an
            // index out of range gives -1.
            const int material =
                mesh.mMaterialIndex < material_slot_.size() ? material_slot_[mesh.mMaterialIndex] : -1;
            object.AddFace(points, material, face_uv);
        }
        // A mesh of only points and lines would leave an object without faces, so that object is
        // removed again.
        if (object.faces.empty()) doc_.objects.pop_back();
    }

    // Each property is taken only when the file has it; otherwise the material's own default
    // stays. Opacity counts only within 0 to 1, and shininess only when not negative. Specular is
    // the mean of the three channels, so (0.3, 0.6, 0.9) gives 0.6.
    void AddMaterial(const aiMaterial &source, unsigned index) {
        aiString name;
        std::string material_name =
            source.Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length > 0 ? name.C_Str() : "";
        if (material_name.empty()) material_name = "material" + std::to_string(index + 1);
        Material &material = doc_.AddMaterial(material_name);

        aiColor4D diffuse;
        if (source.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == AI_SUCCESS) {
            material.color = {diffuse.r, diffuse.g, diffuse.b};
        }
        float opacity = 1;
        if (source.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && opacity >= 0 && opacity <= 1) {
            material.alpha = opacity;
        }
        float shininess = 0;
        if (source.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && shininess >= 0)
            material.power = shininess;
        aiColor4D specular;
        if (source.Get(AI_MATKEY_COLOR_SPECULAR, specular) == AI_SUCCESS) {
            material.specular = (specular.r + specular.g + specular.b) / 3.0f;
        }
        material.texture = TextureOf(source, material_name);
    }

    // The diffuse texture is tried first and the base-colour texture second. An embedded texture
    // is written out and registered from the scratch folder; any other name is resolved against
    // the scene file's folder.
    std::string TextureOf(const aiMaterial &source, const std::string &material_name) {
        aiString texture;
        if (source.GetTexture(aiTextureType_DIFFUSE, 0, &texture) != AI_SUCCESS &&
            source.GetTexture(aiTextureType_BASE_COLOR, 0, &texture) != AI_SUCCESS) {
            return "";
        }
        const std::string name = texture.C_Str();
        if (name.empty()) return "";
        const std::string folder = std::filesystem::path(path_).parent_path().string();
        if (const aiTexture *inside = scene_->GetEmbeddedTexture(name.c_str())) {
            const std::string written = WriteEmbedded(*inside, material_name);
            return written.empty() ? "" : AddTextureFile(doc_, written, embedded_.Folder().string());
        }
        return AddTextureFile(doc_, name, folder);
    }

    // Writes a texture the file carries inside itself into the scratch folder,
    // under a name made from its material, so that the plug-in loads it as a file.
    std::string WriteEmbedded(const aiTexture &texture, const std::string &material_name) {
        const std::filesystem::path &folder = embedded_.Folder();
        if (folder.empty()) {
            Warn("embedded-folder", "no scratch folder for the textures inside the file: they are left out");
            return "";
        }
        std::string stem;
        for (char c : material_name) stem += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        // The counter keeps names apart when materials reduce to the same stem. For example, "a b"
        // and "a-b" both give a_b, and so become a_b_1 and a_b_2.
        stem += "_" + std::to_string(++embedded_count_);
        std::string bytes;
        std::string extension;
        if (texture.mHeight == 0) {
            // Compressed: the file's own bytes, PNG or JPEG as the hint says.
            bytes.assign(reinterpret_cast<const char *>(texture.pcData), texture.mWidth);
            extension = texture.achFormatHint[0] != '\0' ? texture.achFormatHint : "png";
        } else {
            bytes = UncompressedAsBmp(texture);
            extension = "bmp";
        }
        const std::filesystem::path file = folder / (stem + "." + extension);
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The flush fails when the file could not be opened or written; the texture is then left
        // out with a warning.
        if (!out.flush()) {
            Warn("embedded-write", "cannot write the embedded texture " + file.string());
            return "";
        }
        return file.string();
    }

    // A 24-bit bottom-up BMP of the texel array, which the host's loader reads.
    static std::string UncompressedAsBmp(const aiTexture &texture) {
        const std::uint32_t width = texture.mWidth, height = texture.mHeight;
        // Rows are padded to four bytes: a width of 5 needs 15 bytes, padded to 16.
        const std::uint32_t stride = (width * 3 + 3) & ~3u;
        const std::uint32_t pixel_bytes = stride * height;
        // 54 bytes of header come first: the 14-byte file header, then the 40-byte info header.
        // Fields left unset, such as compression, stay zero.
        std::string bmp(54 + pixel_bytes, '\0');
        auto put32 = [&bmp](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
        };
        bmp[0] = 'B';
        bmp[1] = 'M';
        put32(2, static_cast<std::uint32_t>(bmp.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, width);
        put32(22, height);
        bmp[26] = 1;
        bmp[28] = 24;
        put32(34, pixel_bytes);
        // Output row y takes texel row height-1-y, because BMP rows run bottom-up; each texel is
        // stored as blue, green, red.
        for (std::uint32_t y = 0; y < height; ++y) {
            const aiTexel *row = texture.pcData + static_cast<std::size_t>(height - 1 - y) * width;
            char *out = bmp.data() + 54 + static_cast<std::size_t>(y) * stride;
            for (std::uint32_t x = 0; x < width; ++x) {
                out[3 * x] = static_cast<char>(row[x].b);
                out[3 * x + 1] = static_cast<char>(row[x].g);
                out[3 * x + 2] = static_cast<char>(row[x].r);
            }
        }
        return bmp;
    }

    const std::string &path_;
    const ObjReadOptions &options_;
    Document &doc_;
    ObjReadReport &report_;
    EmbeddedTextures &embedded_;
    Assimp::Importer importer_;
    const aiScene *scene_ = nullptr;
    int embedded_count_ = 0;
    // Per material of the file, its index in the document; -1 for materials no mesh uses.
    std::vector<int> material_slot_;
};

}  // namespace

bool AssimpAvailable() {
    return true;
}

// Splits Assimp's semicolon-separated list and strips each leading "*."; "*.3ds;*.obj" gives 3ds
// and obj.
std::vector<std::string> AssimpExtensions() {
    aiString list;
    Assimp::Importer().GetExtensionList(list);
    // "*.3ds;*.obj;..." into its extensions.
    std::vector<std::string> extensions;
    std::stringstream in(list.C_Str());
    std::string item;
    while (std::getline(in, item, ';')) {
        if (item.rfind("*.", 0) == 0) item.erase(0, 2);
        if (!item.empty()) extensions.push_back(item);
    }
    return extensions;
}

bool ReadWithAssimp(const std::string &path, const ObjReadOptions &options, Document &doc,
                    ObjReadReport *report, EmbeddedTextures *embedded) {
    // Each call builds a new reader, so the importer, scene and embedded-texture counter start
    // fresh.
    return AssimpSceneReader(path, options, doc, *report, *embedded).Read();
}

}  // namespace standin
