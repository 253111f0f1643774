// The SDF scene text: the fixed head of the file and one Model block per object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/text_buffer.h"
#include "export/text_writer.h"
#include "hostapi/host_types.h"
#include "mesh/gathered_mesh.h"

// Writes the file header, the camera, the light and the group. No host call.
void WriteSceneHeader(TextWriter &writer);

// Writes the Model block of the frozen working copy `copy`, whose geometry is
// read from the host once (GatherMesh), and reads the document's materials
// afresh. Faces of five or more points are written as their triangles
// (TriangulateLargeFaces), concave quads split along their inner diagonal
// (TurnConcaveQuads). `record` goes unchanged to the host's axis
// conversion, which moves the positions; the normals are turned to match
// (LearnAxisConversion, TransformNormals), and a conversion that mirrors space
// reverses each triangle's corners. Memory exhaustion throws std::bad_alloc, which the export driver
// turns into a failed export; stream errors are left to the writer's ok().
void WriteModel(TextWriter &writer, MQDocument doc, MQObject copy, const FileDialogInfo &record);

// What a Material block says, as the host reports it.
struct MaterialFields {
    bool present = false;  // false: the host has no material in this slot; the default stands in
    std::string name;
    float rgb[3] = {0, 0, 0};
    double specular = 0, power = 0;
    std::string tga;  // the texture as the export names its TGA file; empty: none

    bool operator==(const MaterialFields &) const = default;
};

// A Model block as far as the host has a say in it, read by ReadModelParts on
// the thread that may call the host; what is left is formatting, which needs no
// host call and may happen on another thread (FormatModel).
struct ModelParts {
    std::string name;
    std::vector<MaterialFields> materials;  // the document's slots; empty: it has none
    // The MaterialArray block formatted from `materials` already, when shared
    // by the models before (see MaterialArrayText); null: formatted anew.
    std::shared_ptr<const std::string> material_text;
    GatheredMesh mesh;                      // positions already in the output axes
    std::vector<float> normals;             // 3 per corner, turned with the positions
    const int *triangle_corners = nullptr;  // the corner order of a face's triangles
    std::int64_t triangle_count = 0;
};

// The first half of WriteModel; `parts` may hold an earlier model, whose
// buffers then serve again.
void ReadModelParts(MQDocument doc, MQObject copy, const FileDialogInfo &record, ModelParts *parts);
// The second half: the model's text, the long blocks shared with a second
// thread where the writer has one (see FormatRuns) ...
void FormatModel(TextWriter &writer, const ModelParts &parts);
// ... or appended to `text` on this thread alone.
void FormatModel(TextBuffer *text, const ModelParts &parts);
// True when the model is long enough for FormatModel on a writer to share it
// between threads.
bool FormatsInRuns(const ModelParts &parts);

// Every model lists all the document's materials: their block is formatted
// once and shared by the models that list the same ones.
class MaterialArrayText {
public:
    // Sets parts->material_text, formatting the block where the materials
    // differ from the last model's.
    void Share(ModelParts *parts);

private:
    std::vector<MaterialFields> materials_;
    std::shared_ptr<const std::string> text_;
};
