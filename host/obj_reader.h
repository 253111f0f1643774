// Wavefront OBJ scenes, with their MTL libraries, into the stand-in document.
//
// What the reader makes of the file:
// - Text in UTF-8 (a byte-order mark is skipped) or ASCII, lines ended by
//   '\n', "\r\n" or (throughout) '\r' alone; a backslash at the end of a line continues it.
// - Numbers read as strtof reads them: a value too small for a float is a
//   zero of its sign (or a subnormal); one too large for it is an error.
// - `o` and `g` start a new object (a second name before any face only renames
//   it); faces before the first name go to an object named after the file.
//   Objects without faces are dropped.
// - Each object gets the vertices its faces use, in order of first use.
// - Face corners: v, v/vt, v//vn and v/vt/vn, counted from 1, or from the end
//   when negative; an empty normal slot ("1//") is read with a warning.
//   Normals are not kept (the exporter computes its own), but they tell a
//   smooth object from a flat one where no `s` statement does.
// - Faces keep their point count (the exporter cuts them into triangles) unless
//   `triangulate` is set, which cuts faces of more than four points here, as
//   the exporter would.
// - The modeller's conventions differ from OBJ's in two ways, which the reader
//   converts: a face's front is the side from which its corners run clockwise
//   (OBJ: counter-clockwise), so the corners are stored in reverse order from
//   the first; and v counts from the image's top row (OBJ: bottom), so v
//   becomes 1 - v.
// - Shading (1 smooth, with the given smoothing angle; 0 flat), unless
//   `shading` forces one for every object: `s` with anything but off or 0
//   marks the object smooth. Faces read with no `s` statement given yet, in a
//   file that carries normals, are smooth when their normals are shared where
//   they meet at an angle (see SharedNormalSurvey); objects with `s off` faces,
//   or with no normals, are flat.
// - `usemtl` selects a material by name, `mtllib` reads libraries (relative to
//   the scene's folder). A library that cannot be opened, and a material that
//   no library defines, is a warning.
// - Vertex colours, a fourth normal component and statements the document has
//   no place for are skipped, one warning per kind.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/document.h"
#include "host/scene_messages.h"
#include "host/standin_api.h"

namespace standin {

// How objects are shaded: as the file says (its `s` statements, or its
// normals where it has none), or all smooth, or all flat.
enum class ObjShading { kFromFile, kAllSmooth, kAllFlat };

struct ObjReadOptions {
    bool triangulate = false;
    ObjShading shading = ObjShading::kFromFile;
    // Degrees, for the objects that are smooth.
    float smooth_angle = 59.5f;
    // Called every few megabytes with the bytes read so far and the total; may be empty.
    std::function<void(std::size_t done, std::size_t total)> progress;
};

struct ObjReadReport {
    SceneMessages messages;
    // Per document object, the faces of more than four points kept as they are.
    std::vector<std::size_t> large_faces;
    // Faces of more than four points split into triangles (with `triangulate`).
    std::size_t triangulated_faces = 0;
    // Material libraries that were read.
    std::vector<std::string> libraries;
};

// Reads the OBJ file at `path` into `doc` (which should be empty) and sets
// doc.path to `path`. False with report.messages.error set ("file:line:
// problem") when the file cannot be read, is malformed or holds no face; `doc`
// is then incomplete and should be discarded.
STANDIN_API bool ReadObjFile(const std::string &path, const ObjReadOptions &options, Document &doc,
                             ObjReadReport *report);

// The same on text in memory; `path` names the file in messages and locates
// its material libraries.
STANDIN_API bool ReadObjText(std::string_view text, const std::string &path, const ObjReadOptions &options,
                             Document &doc, ObjReadReport *report);

}  // namespace standin
