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
    // A corner of an object's face: the object's vertex, the file's normal
    // (0-based) and the index of the face in the object. Corners of a sample
    // of the vertices are kept: every vertex of a small object, about one in
    // sixteen of a large one, which tells the same for a fraction of the cost.
    void AddCorner(int vertex, int normal, std::uint32_t face) {
        if (vertex < kAllBelow || vertex % kOneIn == 0) corners_.push_back({vertex, normal, face});
    }
    bool empty() const { return corners_.empty(); }
    // Forgets the corners (not what it learnt of the normals) for the next object.
    void Clear() { corners_.clear(); }

    // True when more of the points where faces of `object` meet at an angle
    // share one normal value among those faces than give each face its own.
    // `normals` are the file's normals so far; equal values count as one
    // normal however often the file repeats them.
    bool LooksSmooth(const std::vector<Vec3> &normals, const Object &object);

private:
    static constexpr int kAllBelow = 4096, kOneIn = 16;
    struct NormalCorner {
        int vertex, normal;
        std::uint32_t face;
    };
    struct ValueHash {
        std::size_t operator()(const std::array<std::uint32_t, 3> &bits) const;
    };
    struct FaceNormal {
        double x, y, z;
    };
    // Whether the faces of corners [first, last) are not all parallel.
    static bool MeetAtAnAngle(const NormalCorner *first, const NormalCorner *last,
                              const std::vector<FaceNormal> &faces);

    std::vector<NormalCorner> corners_;
    // For each normal of the file, the first normal of the same value met, or -1 before it is looked up.
    std::vector<int> same_value_;
    std::unordered_map<std::array<std::uint32_t, 3>, int, ValueHash> first_of_value_;
};

}  // namespace standin
