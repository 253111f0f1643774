/*
 * Grows the document model: it adds faces with their corner and uv lists, and new objects and
 * materials that the document owns.
 */
#include "host/document.h"

#include <utility>

int MQCObject::AddFace(std::vector<int> points, int material, std::vector<float> uv) {
    standin::Face face;
    // The uv list is padded with zeros or cut to exactly two floats per point; an empty list for a
    // triangle becomes six zeros.
    uv.resize(points.size() * 2, 0.0f);
    face.points = std::move(points);
    face.uv = std::move(uv);
    face.material = material;
    faces.push_back(std::move(face));
    return static_cast<int>(faces.size()) - 1;
}

MQCObject &MQCDocument::AddObject(std::string name) {
    // Each object sits behind its own unique_ptr, so the reference returned stays valid when the
    // vector grows.
    objects.push_back(std::make_unique<MQCObject>());
    objects.back()->name = std::move(name);
    return *objects.back();
}

MQCMaterial &MQCDocument::AddMaterial(std::string name) {
    materials.push_back(std::make_unique<MQCMaterial>());
    materials.back()->name = std::move(name);
    return *materials.back();
}
