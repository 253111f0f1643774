// Whether a surface that a file gives normals for, but no smoothing
// statement, was meant smooth: faces that meet at an angle yet share one
// normal at their common point are smooth there; faces that each bring their
// own normal to it are flat.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host/document.h"

namespace standin {

class SharedNormalSurvey {
public:
    // Starts the next face, with its (not necessarily unit) normal.
    void AddFace(const double normal[3]) { faces_.push_back({normal[0], normal[1], normal[2]}); }
    // A corner of the face last added: the object's vertex and the file's normal (0-based).
    void AddCorner(int vertex, int normal) {
        corners_.push_back({vertex, normal, static_cast<std::uint32_t>(faces_.size() - 1)});
    }
    bool empty() const { return corners_.empty(); }
    // Forgets the faces and corners (not what it learnt of `normals`) for the next object.
    void Clear();

    // True when more of the points where faces meet at an angle share one
    // normal value among those faces than give each face its own. `normals`
    // are the file's normals so far; equal values count as one normal however
    // often the file repeats them.
    bool LooksSmooth(const std::vector<Vec3> &normals);

private:
    struct FaceNormal {
        double x, y, z;
    };
    struct NormalCorner {
        int vertex, normal;
        std::uint32_t face;
    };
    struct ValueHash {
        std::size_t operator()(const std::array<std::uint32_t, 3> &bits) const;
    };
    // Whether the faces of corners [first, last) are not all parallel.
    bool MeetAtAnAngle(const NormalCorner *first, const NormalCorner *last) const;

    std::vector<FaceNormal> faces_;
    std::vector<NormalCorner> corners_;
    // For each normal of the file, the first normal of the same value.
    std::vector<int> same_value_;
    std::unordered_map<std::array<std::uint32_t, 3>, int, ValueHash> first_of_value_;
};

}  // namespace standin
