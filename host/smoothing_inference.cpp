#include "host/smoothing_inference.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace standin {
namespace {

// Faces within about a degree of each other count as one plane: exporters
// round the positions of a flat surface's points.
constexpr double kParallelCosine = 0.9998;

}  // namespace

std::size_t SharedNormalSurvey::ValueHash::operator()(const std::array<std::uint32_t, 3> &bits) const {
    std::uint64_t h = bits[0];
    h = h * 0x9E3779B97F4A7C15ull ^ bits[1];
    h = h * 0x9E3779B97F4A7C15ull ^ bits[2];
    return static_cast<std::size_t>(h ^ (h >> 29));
}

bool SharedNormalSurvey::MeetAtAnAngle(const NormalCorner *first, const NormalCorner *last,
                                       const std::vector<FaceNormal> &faces) {
    const FaceNormal *reference = nullptr;
    double reference_length = 0;
    for (const NormalCorner *corner = first; corner != last; ++corner) {
        const FaceNormal &n = faces[corner->face];
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A face without area has no direction to compare.
        if (!(length > 0)) continue;
        if (reference == nullptr) {
            reference = &n;
            reference_length = length;
            continue;
        }
        const double dot = n.x * reference->x + n.y * reference->y + n.z * reference->z;
        if (dot < kParallelCosine * length * reference_length) return true;
    }
    return false;
}

bool SharedNormalSurvey::LooksSmooth(const std::vector<Vec3> &normals, const Object &object) {
    // Normals of equal value get one number, however the file repeats them;
    // only those of the sampled corners are looked up.
    same_value_.resize(normals.size(), -1);
    auto identify = [&](int normal) {
        int &id = same_value_[static_cast<std::size_t>(normal)];
        if (id < 0) {
            const Vec3 &n = normals[static_cast<std::size_t>(normal)];
            // Adding zero turns -0 into +0, which compares equal anyway.
            const std::array<std::uint32_t, 3> bits = {std::bit_cast<std::uint32_t>(n.x + 0.0f),
                                                       std::bit_cast<std::uint32_t>(n.y + 0.0f),
                                                       std::bit_cast<std::uint32_t>(n.z + 0.0f)};
            id = first_of_value_.try_emplace(bits, normal).first->second;
        }
        return id;
    };
    // The (not unit) normals of the faces the sample touches, by Newell's formula,
    // while the corners are still in the file's order, which walks the faces in theirs.
    std::vector<FaceNormal> faces(object.faces.size(), FaceNormal{0, 0, 0});
    for (const NormalCorner &corner : corners_) {
        FaceNormal &n = faces[corner.face];
        if (n.x != 0 || n.y != 0 || n.z != 0) continue;
        const Face &face = object.faces[corner.face];
        for (std::size_t i = 0, count = face.points.size(); i < count; ++i) {
            const Vec3 &a = object.vertices[static_cast<std::size_t>(face.points[i])];
            const Vec3 &b = object.vertices[static_cast<std::size_t>(face.points[(i + 1) % count])];
            n.x += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
            n.y += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
            n.z += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
        }
    }
    // Grouped by vertex in one counting pass (a general sort of millions of
    // corners costs several times more), then by normal within each vertex.
    int vertex_count = 0;
    for (const NormalCorner &corner : corners_) vertex_count = std::max(vertex_count, corner.vertex + 1);
    std::vector<std::uint32_t> starts(static_cast<std::size_t>(vertex_count) + 1, 0);
    for (const NormalCorner &corner : corners_) ++starts[static_cast<std::size_t>(corner.vertex) + 1];
    for (std::size_t v = 1; v < starts.size(); ++v) starts[v] += starts[v - 1];
    std::vector<NormalCorner> grouped(corners_.size());
    for (const NormalCorner &corner : corners_) {
        NormalCorner &slot = grouped[starts[static_cast<std::size_t>(corner.vertex)]++];
        slot = corner;
        slot.normal = identify(corner.normal);
    }
    corners_.swap(grouped);
    for (std::size_t first = 0; first < corners_.size();) {
        std::size_t last = first;
        while (last < corners_.size() && corners_[last].vertex == corners_[first].vertex) ++last;
        std::sort(corners_.begin() + static_cast<std::ptrdiff_t>(first),
                  corners_.begin() + static_cast<std::ptrdiff_t>(last),
                  [](const NormalCorner &a, const NormalCorner &b) { return a.normal < b.normal; });
        first = last;
    }
    // Each point where faces meet at an angle votes smooth when some of
    // those faces share a normal there, flat when none do.
    std::size_t smooth = 0, flat = 0;
    const NormalCorner *const end = corners_.data() + corners_.size();
    for (const NormalCorner *point = corners_.data(); point != end;) {
        const NormalCorner *point_end = point;
        while (point_end != end && point_end->vertex == point->vertex) ++point_end;
        if (point_end - point >= 2 && MeetAtAnAngle(point, point_end, faces)) {
            bool shared = false;
            for (const NormalCorner *run = point; run != point_end && !shared;) {
                const NormalCorner *run_end = run;
                while (run_end != point_end && run_end->normal == run->normal) ++run_end;
                shared = run_end - run >= 2 && MeetAtAnAngle(run, run_end, faces);
                run = run_end;
            }
            ++(shared ? smooth : flat);
        }
        point = point_end;
    }
    return smooth > flat;
}

}  // namespace standin
