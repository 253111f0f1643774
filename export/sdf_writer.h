// The SDF scene text: the fixed head of the file and one Model block per object.
#pragma once

#include "export/text_writer.h"
#include "hostapi/host_types.h"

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
