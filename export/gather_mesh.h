// Reads one host object into plain arrays, asking the host for each face once.
#pragma once

#include "hostapi/host_types.h"
#include "mesh/gathered_mesh.h"

// Fills `mesh` from `object` through the host function table, in this order:
// MQObj_GetFaceCount, MQObj_GetVertexCount, MQObj_GetVertexArray (when the
// object has vertices), MQObj_GetFacePointCount for every face, then for every
// face of three or more points MQObj_GetFacePointArray,
// MQObj_GetFaceCoordinateArray and MQObj_GetFaceMaterial, then MQObj_GetShading
// and, in smooth shading (mode 1; other modes are flat), MQObj_GetSmoothAngle.
// Faces of fewer points get no corners and material 0: they have no surface.
// Negative counts count as 0. Throws
// std::bad_alloc when memory runs out or the object has more corners than its
// arrays can hold (2^32 - 1 at most); `mesh` is then unspecified.
void GatherMesh(MQObject object, GatheredMesh *mesh);
