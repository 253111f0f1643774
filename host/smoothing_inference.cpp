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

void SharedNormalSurvey::Clear() {
    faces_.clear();
    corners_.clear();
}

bool SharedNormalSurvey::MeetAtAnAngle(const NormalCorner *first, const NormalCorner *last) const {
    const FaceNormal *reference = nullptr;
    double reference_length = 0;
    for (const NormalCorner *corner = first; corner != last; ++corner) {
        const FaceNormal &n = faces_[corner->face];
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

bool SharedNormalSurvey::LooksSmooth(const std::vector<Vec3> &normals) {
    // Normals of equal value get one number, however the file repeats them.
    for (std::size_t i = same_value_.size(); i < normals.size(); ++i) {
        // Adding zero turns -0 into +0, which compares equal anyway.
        const std::array<std::uint32_t, 3> bits = {std::bit_cast<std::uint32_t>(normals[i].x + 0.0f),
                                                   std::bit_cast<std::uint32_t>(normals[i].y + 0.0f),
                                                   std::bit_cast<std::uint32_t>(normals[i].z + 0.0f)};
        same_value_.push_back(first_of_value_.try_emplace(bits, static_cast<int>(i)).first->second);
    }
    for (NormalCorner &corner : corners_)
        corner.normal = same_value_[static_cast<std::size_t>(corner.normal)];
    std::sort(corners_.begin(), corners_.end(), [](const NormalCorner &a, const NormalCorner &b) {
        return a.vertex != b.vertex ? a.vertex < b.vertex : a.normal < b.normal;
    });
    // Each point where faces meet at an angle votes smooth when some of
    // those faces share a normal there, flat when none do.
    std::size_t smooth = 0, flat = 0;
    const NormalCorner *const end = corners_.data() + corners_.size();
    for (const NormalCorner *point = corners_.data(); point != end;) {
        const NormalCorner *point_end = point;
        while (point_end != end && point_end->vertex == point->vertex) ++point_end;
        if (point_end - point >= 2 && MeetAtAnAngle(point, point_end)) {
            bool shared = false;
            for (const NormalCorner *run = point; run != point_end && !shared;) {
                const NormalCorner *run_end = run;
                while (run_end != point_end && run_end->normal == run->normal) ++run_end;
                shared = run_end - run >= 2 && MeetAtAnAngle(run, run_end);
                run = run_end;
            }
            ++(shared ? smooth : flat);
        }
        point = point_end;
    }
    return smooth > flat;
}

}  // namespace standin
