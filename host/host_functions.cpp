// The 122 functions the modeller exports to plug-ins, served from the stand-in
// document model. The ones the exporter calls behave as the modeller's do; the
// rest act on the model where that is simple, so scene readers can use them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "host/document.h"
#include "host/host_session.h"
#include "host/session_internal.h"
#include "host/texture_files.h"
#include "hostapi/host_types.h"

#if defined(_WIN32)
// On Windows each host function is exported from the module with dllexport, elsewhere with default
// visibility. Both use C linkage, so plug-ins find them by their plain names.
#define HOST_EXPORT extern "C" __declspec(dllexport)
#else
#define HOST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Every definition below must match the shared list exactly.
#define MQ_HOST_FUNCTION(return_type, name, parameters) HOST_EXPORT return_type MQAPI name parameters;
#include "hostapi/host_function_list.h"
#undef MQ_HOST_FUNCTION

using standin::Document;
using standin::Face;
using standin::Material;
using standin::Object;
using standin::RecordCall;

namespace {

// Copies `text` into a host text buffer of `size` characters, always terminated.
void CopyText(const std::string &text, char *buffer, int size) {
    if (buffer == nullptr || size <= 0) return;
    // A buffer of size 4 takes "abc" from "abcdef": at most size - 1 characters, then the
    // terminator.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// Gives null both for an index outside the vector and for a slot emptied by a deletion.
template <typename Slot>
auto *SlotAt(std::vector<std::unique_ptr<Slot>> &slots, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < slots.size() ? slots[index].get() : nullptr;
}

// Gives null for a null object or for an index outside its faces, so the face accessors below bail
// out on a single check.
const Face *FaceAt(MQObject obj, int face) {
    if (obj == nullptr || face < 0 || static_cast<std::size_t>(face) >= obj->faces.size()) return nullptr;
    return &obj->faces[face];
}

// The const_cast is sound because the object that obj points to is not const; the const FaceAt is
// reused for its range check.
Face *MutableFaceAt(MQObject obj, int face) {
    return const_cast<Face *>(FaceAt(obj, face));
}

// True only for a non-null object and an index below its vertex count.
bool ValidVertex(MQObject obj, int index) {
    return obj != nullptr && index >= 0 && static_cast<std::size_t>(index) < obj->vertices.size();
}

// The host axis an axis code selects, negated for a negative code; unknown
// codes select nothing.
float AxisComponent(const float *point, int code) {
    // Codes 1, 2 and 4 pick x, y and z. A code of -4 gives z negated, and any other code gives 0.
    const int magnitude = code < 0 ? -code : code;
    const float value = magnitude == 1   ? point[0]
                        : magnitude == 2 ? point[1]
                        : magnitude == 4 ? point[2]
                                         : 0.0f;
    return code < 0 ? -value : value;
}

// The dialog record keeps the scale in the raw bytes of host_field_1, so it is read back by memcpy
// rather than by a conversion.
float ScaleOf(const FileDialogInfo *info) {
    float scale;
    std::memcpy(&scale, &info->host_field_1, sizeof scale);
    return scale;
}

}  // namespace

// --- host services -----------------------------------------------------------

void *MQAPI MQ_GetWindowHandle() {
    RecordCall("MQ_GetWindowHandle");
    // There is no window, so plug-ins get null.
    return nullptr;
}

MQObject MQAPI MQ_CreateObject() {
    RecordCall("MQ_CreateObject");
    // The object starts detached. MQDoc_AddObject moves it into the document; otherwise
    // MQObj_Delete destroys it.
    return standin::AdoptDetached(std::make_unique<Object>());
}

MQMaterial MQAPI MQ_CreateMaterial() {
    RecordCall("MQ_CreateMaterial");
    // The caller owns this material until MQDoc_AddMaterial gives it to the document; MQMat_Delete
    // frees one that was never added.
    return new MQCMaterial();
}

// The dialog is not interactive: it shows the host's current export options,
// which travel in the record to the axis conversion.
BOOL MQAPI MQ_ShowFileDialog(const char *title, FileDialogInfo *info) {
    RecordCall("MQ_ShowFileDialog");
    if (info == nullptr) return FALSE;
    // The title and the record are passed to RecordDialog as the plug-in gave them, before the
    // options overwrite the record's fields.
    standin::RecordDialog(title, *info);
    const standin::ExportOptions &options = standin::Options();
    // The scale is written in as raw bytes, the counterpart of ScaleOf.
    std::memcpy(&info->host_field_1, &options.scale, sizeof options.scale);
    info->axis_1 = options.axis[0];
    info->axis_2 = options.axis[1];
    info->axis_3 = options.axis[2];
    // With dialog_accepted false the record is still filled, but FALSE tells the plug-in that the
    // dialog was not accepted.
    return options.dialog_accepted ? TRUE : FALSE;
}

void MQAPI MQ_ImportAxis(FileDialogInfo *info, float *points, int count) {
    RecordCall("MQ_ImportAxis");
    if (info == nullptr || points == nullptr) return;
    // Inverse of the export mapping: output axis k goes back to the host axis it came from.
    const int codes[3] = {info->axis_1, info->axis_2, info->axis_3};
    // A scale of 0, as in a record the dialog never filled, counts as 1 so that nothing is divided
    // by zero.
    const float scale = ScaleOf(info) != 0.0f ? ScaleOf(info) : 1.0f;
    for (int i = 0; i < count; ++i) {
        float *p = points + 3 * i;
        float host[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const int magnitude = codes[k] < 0 ? -codes[k] : codes[k];
            const int axis = magnitude == 1 ? 0 : magnitude == 2 ? 1 : magnitude == 4 ? 2 : -1;
            // With codes {1, 4, -2} and scale 2, the point (2, 6, -4) goes back to (1, 2, 3):
            // output 0 goes to x, output 1 to z, and output 2 negated to y. A host axis that no
            // known code selects stays 0.
            if (axis >= 0) host[axis] = (codes[k] < 0 ? -p[k] : p[k]) / scale;
        }
        // The host point is written back only after all three outputs have been read, because p is
        // both the input and the output.
        std::memcpy(p, host, sizeof host);
    }
}

void MQAPI MQ_ExportAxis(FileDialogInfo *info, float *points, int count) {
    RecordCall("MQ_ExportAxis");
    if (info == nullptr || points == nullptr) return;
    const int codes[3] = {info->axis_1, info->axis_2, info->axis_3};
    // A record the dialog never saw has no scale: treat it as 1.
    const float scale = ScaleOf(info) != 0.0f ? ScaleOf(info) : 1.0f;
    for (int i = 0; i < count; ++i) {
        float *p = points + 3 * i;
        // With codes {1, 4, -2} and scale 2, the host point (1, 2, 3) becomes (2, 6, -4), which
        // MQ_ImportAxis turns back.
        const float converted[3] = {AxisComponent(p, codes[0]) * scale, AxisComponent(p, codes[1]) * scale,
                                    AxisComponent(p, codes[2]) * scale};
        // converted is built in full before p is overwritten, for the same reason as in
        // MQ_ImportAxis.
        std::memcpy(p, converted, sizeof converted);
    }
}

BOOL MQAPI MQ_LoadImage(const char *path, void **header, void **pixels, DWORD) {
    RecordCall("MQ_LoadImage");
    return standin::LoadImageBlocks(path, header, pixels) ? TRUE : FALSE;
}

BOOL MQAPI MQ_GetSystemPath(char *path, int) {
    RecordCall("MQ_GetSystemPath");
    const std::string module = standin::HostModulePath();
    const std::size_t slash = module.find_last_of('/');
    // A module at /usr/lib/host.so gives "/usr/lib"; a module path without a '/' gives ".".
    CopyText(slash == std::string::npos ? std::string(".") : module.substr(0, slash), path, kHostTextSize);
    // TRUE only when there was a buffer to fill.
    return path != nullptr ? TRUE : FALSE;
}

void MQAPI MQ_RefreshView(void *) {
    RecordCall("MQ_RefreshView");
}

// --- document ----------------------------------------------------------------

int MQAPI MQDoc_GetObjectCount(MQDocument doc) {
    RecordCall("MQDoc_GetObjectCount");
    // A null document reads as empty, so loops over its objects do nothing.
    return doc == nullptr ? 0 : static_cast<int>(doc->objects.size());
}

MQObject MQAPI MQDoc_GetObject(MQDocument doc, int index) {
    RecordCall("MQDoc_GetObject");
    // Out-of-range indices and deleted slots both give null, and callers must skip null.
    return doc == nullptr ? nullptr : SlotAt(doc->objects, index);
}

int MQAPI MQDoc_GetCurrentObjectIndex(MQDocument doc) {
    RecordCall("MQDoc_GetCurrentObjectIndex");
    return doc == nullptr ? -1 : doc->current_object;
}

void MQAPI MQDoc_SetCurrentObjectIndex(MQDocument doc, int index) {
    RecordCall("MQDoc_SetCurrentObjectIndex");
    // The index is stored as given.
    if (doc != nullptr) doc->current_object = index;
}

// The document takes over a detached object (from MQ_CreateObject or a clone).
int MQAPI MQDoc_AddObject(MQDocument doc, MQObject obj) {
    RecordCall("MQDoc_AddObject");
    if (doc == nullptr || obj == nullptr) return -1;
    // A null result from ReleaseDetached makes the call return -1 and leaves the document
    // unchanged.
    std::unique_ptr<Object> owned = standin::ReleaseDetached(obj);
    if (owned == nullptr) return -1;
    doc->objects.push_back(std::move(owned));
    // The new object's index is the last slot, counting any emptied slots before it.
    return static_cast<int>(doc->objects.size()) - 1;
}

void MQAPI MQDoc_DeleteObject(MQDocument doc, int index) {
    RecordCall("MQDoc_DeleteObject");
    // reset empties the slot instead of erasing it, so later objects keep their indices until
    // MQDoc_Compact runs.
    if (doc != nullptr && SlotAt(doc->objects, index) != nullptr) doc->objects[index].reset();
}

int MQAPI MQDoc_GetObjectIndex(MQDocument doc, MQObject obj) {
    RecordCall("MQDoc_GetObjectIndex");
    if (doc == nullptr) return -1;
    for (std::size_t i = 0; i < doc->objects.size(); ++i) {
        // Objects are matched by address, so an object from MQ_CreateObject that was never added
        // gives -1.
        if (doc->objects[i].get() == obj) return static_cast<int>(i);
    }
    return -1;
}

int MQAPI MQDoc_GetMaterialCount(MQDocument doc) {
    RecordCall("MQDoc_GetMaterialCount");
    return doc == nullptr ? 0 : static_cast<int>(doc->materials.size());
}

MQMaterial MQAPI MQDoc_GetMaterial(MQDocument doc, int index) {
    RecordCall("MQDoc_GetMaterial");
    return doc == nullptr ? nullptr : SlotAt(doc->materials, index);
}

int MQAPI MQDoc_GetCurrentMaterialIndex(MQDocument doc) {
    RecordCall("MQDoc_GetCurrentMaterialIndex");
    return doc == nullptr ? -1 : doc->current_material;
}

void MQAPI MQDoc_SetCurrentMaterialIndex(MQDocument doc, int index) {
    RecordCall("MQDoc_SetCurrentMaterialIndex");
    if (doc != nullptr) doc->current_material = index;
}

// The document takes over a material made by MQ_CreateMaterial.
int MQAPI MQDoc_AddMaterial(MQDocument doc, MQMaterial mat) {
    RecordCall("MQDoc_AddMaterial");
    if (doc == nullptr || mat == nullptr) return -1;
    // The unique_ptr in the vector takes ownership of the raw pointer, so MQMat_Delete must not be
    // called on that material afterwards.
    doc->materials.emplace_back(mat);
    return static_cast<int>(doc->materials.size()) - 1;
}

void MQAPI MQDoc_DeleteMaterial(MQDocument doc, int index) {
    RecordCall("MQDoc_DeleteMaterial");
    // As with objects, the slot stays and is only emptied.
    if (doc != nullptr && SlotAt(doc->materials, index) != nullptr) doc->materials[index].reset();
}

void MQAPI MQDoc_Compact(MQDocument doc) {
    RecordCall("MQDoc_Compact");
    if (doc == nullptr) return;
    // Only empty object slots are removed, and later objects' indices shift down; material slots
    // stay as they are.
    std::erase(doc->objects, nullptr);
}

// Selection has no meaning for an exporter's host: nothing is ever selected.
void MQAPI MQDoc_ClearSelect(MQDocument, DWORD) {
    RecordCall("MQDoc_ClearSelect");
}
BOOL MQAPI MQDoc_AddSelectVertex(MQDocument, int, int) {
    RecordCall("MQDoc_AddSelectVertex");
    return FALSE;
}
BOOL MQAPI MQDoc_DeleteSelectVertex(MQDocument, int, int) {
    RecordCall("MQDoc_DeleteSelectVertex");
    return FALSE;
}
BOOL MQAPI MQDoc_IsSelectVertex(MQDocument, int, int) {
    RecordCall("MQDoc_IsSelectVertex");
    return FALSE;
}
BOOL MQAPI MQDoc_AddSelectLine(MQDocument, int, int, int) {
    RecordCall("MQDoc_AddSelectLine");
    return FALSE;
}
BOOL MQAPI MQDoc_DeleteSelectLine(MQDocument, int, int, int) {
    RecordCall("MQDoc_DeleteSelectLine");
    return FALSE;
}
BOOL MQAPI MQDoc_IsSelectLine(MQDocument, int, int, int) {
    RecordCall("MQDoc_IsSelectLine");
    return FALSE;
}
BOOL MQAPI MQDoc_AddSelectFace(MQDocument, int, int) {
    RecordCall("MQDoc_AddSelectFace");
    return FALSE;
}
BOOL MQAPI MQDoc_DeleteSelectFace(MQDocument, int, int) {
    RecordCall("MQDoc_DeleteSelectFace");
    return FALSE;
}
BOOL MQAPI MQDoc_IsSelectFace(MQDocument, int, int) {
    RecordCall("MQDoc_IsSelectFace");
    return FALSE;
}
BOOL MQAPI MQDoc_AddSelectUVVertex(MQDocument, int, int, int) {
    RecordCall("MQDoc_AddSelectUVVertex");
    return FALSE;
}
BOOL MQAPI MQDoc_DeleteSelectUVVertex(MQDocument, int, int, int) {
    RecordCall("MQDoc_DeleteSelectUVVertex");
    return FALSE;
}
BOOL MQAPI MQDoc_IsSelectUVVertex(MQDocument, int, int, int) {
    RecordCall("MQDoc_IsSelectUVVertex");
    return FALSE;
}

BOOL MQAPI MQDoc_FindMappingFile(MQDocument doc, char *out, const char *name, DWORD) {
    RecordCall("MQDoc_FindMappingFile");
    if (doc == nullptr || out == nullptr || name == nullptr) return FALSE;
    const std::string found = standin::FindTextureFile(*doc, name);
    // A path that would not fit in the host buffer with its terminator gives FALSE, not a
    // cut-short path.
    if (found.empty() || found.size() >= static_cast<std::size_t>(kHostTextSize)) return FALSE;
    CopyText(found, out, kHostTextSize);
    return TRUE;
}

// The stand-in host has no views, so no scene.
MQScene MQAPI MQDoc_GetScene(MQDocument, int) {
    RecordCall("MQDoc_GetScene");
    return nullptr;
}
void MQAPI MQScene_InitSize(MQScene, int, int) {
    RecordCall("MQScene_InitSize");
}
void MQAPI MQScene_GetProjMatrix(MQScene, float *matrix) {
    RecordCall("MQScene_GetProjMatrix");
    if (matrix == nullptr) return;
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so this writes the identity
    // matrix.
    for (int i = 0; i < 16; ++i) matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
}
void MQAPI MQScene_GetViewMatrix(MQScene, float *matrix) {
    RecordCall("MQScene_GetViewMatrix");
    if (matrix == nullptr) return;
    // The view matrix gets the same identity matrix.
    for (int i = 0; i < 16; ++i) matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// --- objects -----------------------------------------------------------------

// Destroys an object the document does not hold; the document's own objects
// are deleted through MQDoc_DeleteObject.
void MQAPI MQObj_Delete(MQObject obj) {
    RecordCall("MQObj_Delete");
    standin::DeleteDetached(obj);
}

MQObject MQAPI MQObj_Clone(MQObject obj) {
    RecordCall("MQObj_Clone");
    // A refusing object gives null, as a failed clone would.
    if (obj == nullptr || obj->refuse_clone) return nullptr;
    auto copy = std::make_unique<Object>(*obj);
    // The copy carries every field of the original, so the refusal flag is cleared to let the
    // clone itself be cloned.
    copy->refuse_clone = false;
    // The clone is detached, like a new object from MQ_CreateObject.
    return standin::AdoptDetached(std::move(copy));
}

void MQAPI MQObj_Merge(MQObject destination, MQObject source) {
    RecordCall("MQObj_Merge");
    // Merging an object into itself is ignored; this also keeps the loop below from reading the
    // faces it is appending.
    if (destination == nullptr || source == nullptr || destination == source) return;
    // Source vertex indices are shifted past the existing vertices: with 10 vertices already
    // present, a source face {0, 1, 2} joins as {10, 11, 12}.
    const int base = static_cast<int>(destination->vertices.size());
    destination->vertices.insert(destination->vertices.end(), source->vertices.begin(),
                                 source->vertices.end());
    // Each face is taken by value, so the source keeps its own numbering.
    for (Face face : source->faces) {
        for (int &point : face.points) point += base;
        destination->faces.push_back(std::move(face));
    }
}

// The stand-in host has no modifiers (mirror, lathe, patches are only
// recorded), so a frozen object keeps its geometry.
void MQAPI MQObj_Freeze(MQObject, DWORD) {
    RecordCall("MQObj_Freeze");
}

void MQAPI MQObj_GetName(MQObject obj, char *buffer, int size) {
    RecordCall("MQObj_GetName");
    // A null object reads as an empty name.
    CopyText(obj != nullptr ? obj->name : std::string(), buffer, size);
}

int MQAPI MQObj_GetVertexCount(MQObject obj) {
    RecordCall("MQObj_GetVertexCount");
    return obj == nullptr ? 0 : static_cast<int>(obj->vertices.size());
}

void MQAPI MQObj_GetVertex(MQObject obj, int index, float *xyz) {
    RecordCall("MQObj_GetVertex");
    if (xyz == nullptr) return;
    // Reads out of range give the origin instead of leaving the buffer as it was.
    if (!ValidVertex(obj, index)) {
        xyz[0] = xyz[1] = xyz[2] = 0.0f;
        return;
    }
    const standin::Vec3 &v = obj->vertices[index];
    xyz[0] = v.x;
    xyz[1] = v.y;
    xyz[2] = v.z;
}

void MQAPI MQObj_SetVertex(MQObject obj, int index, const float *xyz) {
    RecordCall("MQObj_SetVertex");
    if (xyz == nullptr || !ValidVertex(obj, index)) return;
    // A bad index or a null point leaves the object unchanged.
    obj->vertices[index] = {xyz[0], xyz[1], xyz[2]};
}

void MQAPI MQObj_GetVertexArray(MQObject obj, float *points) {
    RecordCall("MQObj_GetVertexArray");
    if (obj == nullptr || points == nullptr) return;
    // points must hold three floats for every vertex that MQObj_GetVertexCount reports.
    for (const standin::Vec3 &v : obj->vertices) {
        *points++ = v.x;
        *points++ = v.y;
        *points++ = v.z;
    }
}

int MQAPI MQObj_GetFaceCount(MQObject obj) {
    RecordCall("MQObj_GetFaceCount");
    return obj == nullptr ? 0 : static_cast<int>(obj->faces.size());
}

int MQAPI MQObj_GetFacePointCount(MQObject obj, int face) {
    RecordCall("MQObj_GetFacePointCount");
    const Face *f = FaceAt(obj, face);
    return f == nullptr ? 0 : static_cast<int>(f->points.size());
}

// Like the modeller, writes one entry per point of the face, however many.
void MQAPI MQObj_GetFacePointArray(MQObject obj, int face, int *points) {
    RecordCall("MQObj_GetFacePointArray");
    const Face *f = FaceAt(obj, face);
    if (f == nullptr || points == nullptr) return;
    // points must have room for MQObj_GetFacePointCount entries.
    std::copy(f->points.begin(), f->points.end(), points);
}

void MQAPI MQObj_GetFaceCoordinateArray(MQObject obj, int face, float *uv) {
    RecordCall("MQObj_GetFaceCoordinateArray");
    const Face *f = FaceAt(obj, face);
    if (f == nullptr || uv == nullptr) return;
    // Writes two floats per corner, u then v.
    std::copy(f->uv.begin(), f->uv.end(), uv);
}

int MQAPI MQObj_GetFaceMaterial(MQObject obj, int face) {
    RecordCall("MQObj_GetFaceMaterial");
    const Face *f = FaceAt(obj, face);
    // A bad face gives -1, the same value as no material.
    return f == nullptr ? -1 : f->material;
}

void MQAPI MQObj_SetName(MQObject obj, const char *name) {
    RecordCall("MQObj_SetName");
    if (obj != nullptr && name != nullptr) obj->name = name;
}

int MQAPI MQObj_AddVertex(MQObject obj, const float *xyz) {
    RecordCall("MQObj_AddVertex");
    if (obj == nullptr || xyz == nullptr) return -1;
    // Returns the index of the new vertex, which is the last one.
    obj->vertices.push_back({xyz[0], xyz[1], xyz[2]});
    return static_cast<int>(obj->vertices.size()) - 1;
}

// Removes the vertex, renumbering the faces; faces that use it go too when
// asked, and otherwise lose that corner.
BOOL MQAPI MQObj_DeleteVertex(MQObject obj, int index, BOOL delete_faces) {
    RecordCall("MQObj_DeleteVertex");
    // With delete_faces FALSE and vertex 5 deleted, a face {2, 5, 7} loses its second corner and
    // that corner's uv pair, then 7 is renumbered to 6, leaving {2, 6}.
    if (!ValidVertex(obj, index)) return FALSE;
    obj->vertices.erase(obj->vertices.begin() + index);
    // Faces are copied into a new list, so dropped faces are simply skipped instead of erased
    // during the loop.
    std::vector<Face> kept;
    for (Face &face : obj->faces) {
        const auto uses = std::find(face.points.begin(), face.points.end(), index);
        if (uses != face.points.end()) {
            // With delete_faces set, a face that uses the vertex is dropped whole.
            if (delete_faces) continue;
            const auto corner = uses - face.points.begin();
            face.points.erase(uses);
            face.uv.erase(face.uv.begin() + 2 * corner, face.uv.begin() + 2 * corner + 2);
        }
        for (int &point : face.points) {
            // Renumbering runs after the corner is removed, so no remaining point equals index
            // here.
            if (point > index) --point;
        }
        kept.push_back(std::move(face));
    }
    obj->faces = std::move(kept);
    return TRUE;
}

int MQAPI MQObj_GetVertexRefCount(MQObject obj, int index) {
    RecordCall("MQObj_GetVertexRefCount");
    if (!ValidVertex(obj, index)) return 0;
    int count = 0;
    for (const Face &face : obj->faces)
        count += static_cast<int>(std::count(face.points.begin(), face.points.end(), index));
    return count;
}

// Vertex colours and weights are not modelled: white, weight 1.
DWORD MQAPI MQObj_GetVertexColor(MQObject, int) {
    RecordCall("MQObj_GetVertexColor");
    return 0xFFFFFFFF;
}
void MQAPI MQObj_SetVertexColor(MQObject, int, DWORD) {
    RecordCall("MQObj_SetVertexColor");
}
float MQAPI MQObj_GetVertexWeight(MQObject, int) {
    RecordCall("MQObj_GetVertexWeight");
    return 1.0f;
}
void MQAPI MQObj_SetVertexWeight(MQObject, int, float) {
    RecordCall("MQObj_SetVertexWeight");
}
void MQAPI MQObj_CopyVertexAttribute(MQObject, int, MQObject, int) {
    RecordCall("MQObj_CopyVertexAttribute");
}

int MQAPI MQObj_AddFace(MQObject obj, int count, const int *points) {
    RecordCall("MQObj_AddFace");
    // A count of 0 or less adds nothing and gives -1.
    if (obj == nullptr || points == nullptr || count <= 0) return -1;
    // The new face has zero uv and no material (-1); its index is returned.
    return obj->AddFace(std::vector<int>(points, points + count));
}

BOOL MQAPI MQObj_DeleteFace(MQObject obj, int index, BOOL) {
    RecordCall("MQObj_DeleteFace");
    if (FaceAt(obj, index) == nullptr) return FALSE;
    // The faces after it move down one index.
    obj->faces.erase(obj->faces.begin() + index);
    return TRUE;
}

BOOL MQAPI MQObj_InvertFace(MQObject obj, int index) {
    RecordCall("MQObj_InvertFace");
    Face *face = MutableFaceAt(obj, index);
    if (face == nullptr) return FALSE;
    // A face {a, b, c} becomes {c, b, a}, and the uv pairs are swapped in step so each pair stays
    // with its corner.
    std::reverse(face->points.begin(), face->points.end());
    for (std::size_t i = 0, j = face->points.size() - 1; i < j; ++i, --j) {
        std::swap(face->uv[2 * i], face->uv[2 * j]);
        std::swap(face->uv[2 * i + 1], face->uv[2 * j + 1]);
    }
    return TRUE;
}

void MQAPI MQObj_SetFaceMaterial(MQObject obj, int face, int material) {
    RecordCall("MQObj_SetFaceMaterial");
    // Any int is stored; a negative value means no material.
    if (Face *f = MutableFaceAt(obj, face)) f->material = material;
}

void MQAPI MQObj_SetFaceCoordinateArray(MQObject obj, int face, const float *uv) {
    RecordCall("MQObj_SetFaceCoordinateArray");
    Face *f = MutableFaceAt(obj, face);
    if (f == nullptr || uv == nullptr) return;
    // Exactly two floats per point are read from uv.
    std::copy(uv, uv + f->uv.size(), f->uv.begin());
}

DWORD MQAPI MQObj_GetFaceVertexColor(MQObject, int, int) {
    RecordCall("MQObj_GetFaceVertexColor");
    return 0xFFFFFFFF;
}
void MQAPI MQObj_SetFaceVertexColor(MQObject, int, int, DWORD) {
    RecordCall("MQObj_SetFaceVertexColor");
}

// Vertices are never merged by the stand-in host.
void MQAPI MQObj_OptimizeVertex(MQObject, float, void *) {
    RecordCall("MQObj_OptimizeVertex");
}

void MQAPI MQObj_Compact(MQObject) {
    // Vertices and faces are erased and never emptied, so there is nothing to compact.
    RecordCall("MQObj_Compact");
}

// Each use defines a getter and a setter for one MQCObject field. A null object reads as the
// type's zero value and ignores writes.
#define OBJECT_PROPERTY(type, field, getter, setter) \
    type MQAPI getter(MQObject obj) {                \
        RecordCall(#getter);                         \
        return obj == nullptr ? type{} : obj->field; \
    }                                                \
    void MQAPI setter(MQObject obj, type value) {    \
        RecordCall(#setter);                         \
        if (obj != nullptr) obj->field = value;      \
    }

// These eleven cover every object field except name, vertices, faces and refuse_clone.
OBJECT_PROPERTY(DWORD, visible, MQObj_GetVisible, MQObj_SetVisible)
OBJECT_PROPERTY(int, patch_type, MQObj_GetPatchType, MQObj_SetPatchType)
OBJECT_PROPERTY(int, patch_segment, MQObj_GetPatchSegment, MQObj_SetPatchSegment)
OBJECT_PROPERTY(int, shading, MQObj_GetShading, MQObj_SetShading)
OBJECT_PROPERTY(float, smooth_angle, MQObj_GetSmoothAngle, MQObj_SetSmoothAngle)
OBJECT_PROPERTY(int, mirror_type, MQObj_GetMirrorType, MQObj_SetMirrorType)
OBJECT_PROPERTY(DWORD, mirror_axis, MQObj_GetMirrorAxis, MQObj_SetMirrorAxis)
OBJECT_PROPERTY(float, mirror_distance, MQObj_GetMirrorDistance, MQObj_SetMirrorDistance)
OBJECT_PROPERTY(int, lathe_type, MQObj_GetLatheType, MQObj_SetLatheType)
OBJECT_PROPERTY(DWORD, lathe_axis, MQObj_GetLatheAxis, MQObj_SetLatheAxis)
OBJECT_PROPERTY(int, lathe_segment, MQObj_GetLatheSegment, MQObj_SetLatheSegment)
#undef OBJECT_PROPERTY

// --- materials ---------------------------------------------------------------

// Frees a material the document does not hold (one from MQ_CreateMaterial).
void MQAPI MQMat_Delete(MQMaterial mat) {
    RecordCall("MQMat_Delete");
    // Deleting null does nothing in C++, so a null handle does nothing.
    delete mat;
}

// No integer or array properties are modelled.
int MQAPI MQMat_GetIntValue(MQMaterial, int, int *) {
    RecordCall("MQMat_GetIntValue");
    // Returns 0 and leaves the output untouched.
    return 0;
}
void MQAPI MQMat_GetFloatArray(MQMaterial, int, float *) {
    RecordCall("MQMat_GetFloatArray");
}
void MQAPI MQMat_SetIntValue(MQMaterial, int, const int *) {
    RecordCall("MQMat_SetIntValue");
}
void MQAPI MQMat_SetFloatArray(MQMaterial, int, const float *) {
    RecordCall("MQMat_SetFloatArray");
}

void MQAPI MQMat_GetColor(MQMaterial mat, float *rgb) {
    RecordCall("MQMat_GetColor");
    if (mat == nullptr || rgb == nullptr) return;
    // Writes three floats: red, green, blue.
    std::copy(mat->color.begin(), mat->color.end(), rgb);
}

void MQAPI MQMat_SetColor(MQMaterial mat, const float *rgb) {
    RecordCall("MQMat_SetColor");
    if (mat == nullptr || rgb == nullptr) return;
    std::copy(rgb, rgb + 3, mat->color.begin());
}

// Getters copy through CopyText, so text longer than the buffer is cut short but still terminated;
// a null material reads as empty text.
#define MATERIAL_TEXT(field, getter, setter)                                 \
    void MQAPI getter(MQMaterial mat, char *buffer, int size) {              \
        RecordCall(#getter);                                                 \
        CopyText(mat != nullptr ? mat->field : std::string(), buffer, size); \
    }                                                                        \
    void MQAPI setter(MQMaterial mat, const char *text) {                    \
        RecordCall(#setter);                                                 \
        if (mat != nullptr && text != nullptr) mat->field = text;            \
    }

// texture is the name that MQDoc_FindMappingFile resolves when CheckTextures and the plug-in look
// for the file.
MATERIAL_TEXT(name, MQMat_GetName, MQMat_SetName)
MATERIAL_TEXT(texture, MQMat_GetTextureName, MQMat_SetTextureName)
MATERIAL_TEXT(alpha_map, MQMat_GetAlphaName, MQMat_SetAlphaName)
MATERIAL_TEXT(bump_map, MQMat_GetBumpName, MQMat_SetBumpName)
#undef MATERIAL_TEXT

#define MATERIAL_VALUE(field, getter, setter)        \
    float MQAPI getter(MQMaterial mat) {             \
        RecordCall(#getter);                         \
        return mat == nullptr ? 0.0f : mat->field;   \
    }                                                \
    void MQAPI setter(MQMaterial mat, float value) { \
        RecordCall(#setter);                         \
        if (mat != nullptr) mat->field = value;      \
    }

MATERIAL_VALUE(alpha, MQMat_GetAlpha, MQMat_SetAlpha)
MATERIAL_VALUE(diffuse, MQMat_GetDiffuse, MQMat_SetDiffuse)
MATERIAL_VALUE(ambient, MQMat_GetAmbient, MQMat_SetAmbient)
MATERIAL_VALUE(emission, MQMat_GetEmission, MQMat_SetEmission)
MATERIAL_VALUE(specular, MQMat_GetSpecular, MQMat_SetSpecular)
MATERIAL_VALUE(power, MQMat_GetPower, MQMat_SetPower)
#undef MATERIAL_VALUE
