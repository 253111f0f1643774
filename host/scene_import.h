// Scene files of every format into the stand-in document: OBJ through the
// host's own reader, every other format through the assimp library where the
// build has it (not in the Windows build, which reads OBJ only).
//
// What the assimp path makes of a scene, as the modeller would hold it:
// - one object per mesh instance: node transforms applied, a mesh that several
//   nodes use repeated once per node, the mesh's name kept (the node's when
//   the mesh has none);
// - polygons kept as polygons (the plug-in triangulates), corners stored
//   clockwise and v as 1 - v, as the OBJ reader does; corners at the same
//   position share one vertex, so that smoothing can join them;
// - an object is smooth when its corner normals differ from its faces' own
//   normals (a flat-shaded mesh carries the face normal at every corner);
// - materials with diffuse colour, opacity, specular power and the diffuse
//   texture; textures embedded in the file are written into a scratch folder
//   that lives as long as the EmbeddedTextures object the caller holds;
// - points and lines are left out, with one warning.
#pragma once

#include <filesystem>
#include <string>

#include "host/document.h"
#include "host/obj_reader.h"
#include "host/standin_api.h"

namespace standin {

// A scratch folder for the textures a scene file carries inside itself,
// removed with everything in it when this object is destroyed.
class STANDIN_API EmbeddedTextures {
public:
    EmbeddedTextures() = default;
    EmbeddedTextures(const EmbeddedTextures &) = delete;
    EmbeddedTextures &operator=(const EmbeddedTextures &) = delete;
    ~EmbeddedTextures();

    // The folder, made on first use; empty when it cannot be made.
    const std::filesystem::path &Folder();
    bool empty() const { return folder_.empty(); }

private:
    std::filesystem::path folder_;
};

enum class SceneImporter {
    kByFormat,  // OBJ through the host's own reader, everything else through assimp
    kAssimp,    // assimp for OBJ too, for comparison
};

// True when this build reads formats other than OBJ.
STANDIN_API bool HaveAssimpImporter();

// The formats this build reads, as a line for help texts and messages:
// "OBJ" or "OBJ, 3DS, DAE, FBX, GLB, ...".
STANDIN_API std::string ReadableSceneFormats();

// True for a file name whose extension is one of the formats this build reads,
// leaving out the extensions that name other things as often as scenes (.xml,
// .txt, .bin, .json, .zip): what a folder of scenes is searched for.
STANDIN_API bool IsSceneFileName(const std::string &path);

// Reads the scene at `path` into `doc` (which should be empty) and sets
// doc.path. The format is chosen by the file's extension and then its
// content. False with report.messages.error set when the file cannot be read,
// is of a format this build does not read, or holds no face. Textures the file
// embeds land in `embedded`, which must outlive the export.
STANDIN_API bool ReadSceneFile(const std::string &path, SceneImporter importer, const ObjReadOptions &options,
                               Document &doc, ObjReadReport *report, EmbeddedTextures *embedded);

}  // namespace standin
