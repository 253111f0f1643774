#include "mesh/polygon_triangulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Point tests one polygon may spend on its ear search before the rest of it is
// fanned: a few tenths of a second, which no outline a modeller keeps needs,
// but which bounds the quadratic-times-reflex worst case of hostile input.
constexpr std::uint64_t kMaxPointTests = std::uint64_t{1} << 26;

struct Point2 {
    double x, y;
};

// Twice the signed area of the triangle a, b, c: positive when it turns left.
double Turn(const Point2 &a, const Point2 &b, const Point2 &c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool SamePlace(const Point2 &a, const Point2 &b) {
    return a.x == b.x && a.y == b.y;
}

// Inside the anticlockwise triangle a, b, c or on its edges.
bool InTriangle(const Point2 &a, const Point2 &b, const Point2 &c, const Point2 &p) {
    return Turn(a, b, p) >= 0.0 && Turn(b, c, p) >= 0.0 && Turn(c, a, p) >= 0.0;
}

void Emit(std::uint32_t *&out, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out += 3;
}

// The outline projected onto its best-fit plane, anticlockwise seen from the
// side its Newell normal points to. False when it encloses no area.
bool ProjectOutline(const float *positions, std::size_t stride, const int *polygon, std::size_t count,
                    std::vector<Point2> *projected) {
    const float *origin = positions + static_cast<std::size_t>(polygon[0]) * stride;
    auto offset = [&](std::size_t k, double *d) {
        const float *p = positions + static_cast<std::size_t>(polygon[k]) * stride;
        for (int i = 0; i < 3; ++i) d[i] = static_cast<double>(p[i]) - static_cast<double>(origin[i]);
    };
    // Newell's sum, as a fan of cross products from the first point: it points
    // to the side from which the outline runs anticlockwise.
    double n[3] = {0.0, 0.0, 0.0};
    double previous[3], d[3];
    offset(1, previous);
    for (std::size_t k = 2; k < count; ++k) {
        offset(k, d);
        n[0] += previous[1] * d[2] - previous[2] * d[1];
        n[1] += previous[2] * d[0] - previous[0] * d[2];
        n[2] += previous[0] * d[1] - previous[1] * d[0];
        for (int i = 0; i < 3; ++i) previous[i] = d[i];
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    for (double &c : n) c /= length;

    // u across the plane, away from the axis the normal lies closest to; v =
    // n x u, so that u, v, n are right-handed and the outline turns left in u, v.
    const double a[3] = {std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])};
    const int axis = a[0] <= a[1] && a[0] <= a[2] ? 0 : a[1] <= a[2] ? 1 : 2;
    double e[3] = {0.0, 0.0, 0.0};
    e[axis] = 1.0;
    double u[3] = {e[1] * n[2] - e[2] * n[1], e[2] * n[0] - e[0] * n[2], e[0] * n[1] - e[1] * n[0]};
    const double u_length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double &c : u) c /= u_length;
    const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};

    projected->resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        offset(k, d);
        (*projected)[k] = {d[0] * u[0] + d[1] * u[1] + d[2] * u[2], d[0] * v[0] + d[1] * v[1] + d[2] * v[2]};
    }
    return true;
}

// Ear clipping over a ring of the outline's points. Writes one triangle per cut
// and returns how many it wrote; the points left in the ring when it stops are
// the caller's to fan.
class EarClipper {
public:
    EarClipper(const std::vector<Point2> &points, std::uint32_t *destination)
        : points_(points), out_(destination), next_(points.size()), previous_(points.size()) {
        const std::size_t count = points.size();
        for (std::size_t k = 0; k < count; ++k) {
            next_[k] = static_cast<std::uint32_t>((k + 1) % count);
            previous_[k] = static_cast<std::uint32_t>((k + count - 1) % count);
        }
        remaining_ = count;
    }

    // True when the outline was cut to its last triangle by ears alone.
    bool Clip() {
        // First only ears that turn left; when none is left, a point on a
        // straight line (which cuts off no area) may go too.
        std::uint32_t ear = 0;
        std::size_t tried = 0;
        bool allow_flat = false;
        while (remaining_ > 3) {
            if (tests_ > kMaxPointTests) return false;
            if (IsEar(ear, allow_flat)) {
                const std::uint32_t after = next_[ear];
                Cut(ear);
                ear = after;
                tried = 0;
                allow_flat = false;
                continue;
            }
            ear = next_[ear];
            if (++tried < remaining_) continue;
            if (allow_flat) return false;
            allow_flat = true;
            tried = 0;
        }
        Emit(out_, previous_[ear], ear, next_[ear]);
        remaining_ = 0;
        return true;
    }

    // Fans the points left in the ring from the first of them in outline order.
    void FanRest() {
        if (remaining_ < 3) return;
        std::uint32_t first = 0;
        while (next_[first] == kGone) ++first;
        for (std::uint32_t k = next_[first]; next_[k] != first; k = next_[k]) Emit(out_, first, k, next_[k]);
        remaining_ = 0;
    }

private:
    static constexpr std::uint32_t kGone = std::numeric_limits<std::uint32_t>::max();

    bool IsEar(std::uint32_t ear, bool allow_flat) {
        const std::uint32_t a = previous_[ear], c = next_[ear];
        const Point2 &pa = points_[a], &pb = points_[ear], &pc = points_[c];
        const double turn = Turn(pa, pb, pc);
        if (turn < 0.0 || (turn == 0.0 && !allow_flat)) return false;
        if (turn == 0.0) return true;
        // No other point of the ring may lie in the ear or on its edges. Only
        // points that do not turn left can be the first such point, and a point
        // at one of the ear's corners (an outline touching itself) does not
        // count.
        for (std::uint32_t p = next_[c]; p != a; p = next_[p]) {
            ++tests_;
            const Point2 &pp = points_[p];
            if (Turn(points_[previous_[p]], pp, points_[next_[p]]) > 0.0) continue;
            if (SamePlace(pp, pa) || SamePlace(pp, pb) || SamePlace(pp, pc)) continue;
            if (InTriangle(pa, pb, pc, pp)) return false;
        }
        return true;
    }

    void Cut(std::uint32_t ear) {
        const std::uint32_t a = previous_[ear], c = next_[ear];
        Emit(out_, a, ear, c);
        next_[a] = c;
        previous_[c] = a;
        next_[ear] = previous_[ear] = kGone;
        --remaining_;
    }

    const std::vector<Point2> &points_;
    std::uint32_t *out_;
    std::vector<std::uint32_t> next_, previous_;
    std::size_t remaining_ = 0;
    std::uint64_t tests_ = 0;
};

bool InMesh(const int *vertices, std::uint32_t count, std::size_t vertex_count) {
    for (std::uint32_t k = 0; k < count; ++k) {
        if (vertices[k] < 0 || static_cast<std::size_t>(vertices[k]) >= vertex_count) return false;
    }
    return true;
}

void Fan(std::uint32_t *destination, std::size_t point_count) {
    for (std::uint32_t k = 1; k + 1 < point_count; ++k) Emit(destination, 0, k, k + 1);
}

using Vec3 = std::array<double, 3>;

Vec3 Difference(const float *a, const float *b) {
    return {static_cast<double>(a[0]) - b[0], static_cast<double>(a[1]) - b[1],
            static_cast<double>(a[2]) - b[2]};
}
Vec3 Cross(const Vec3 &a, const Vec3 &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3 &a, const Vec3 &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

bool QuadNeedsOtherDiagonal(const float *p0, const float *p1, const float *p2, const float *p3) {
    // The quad's own facing is its vector area, the cross product of its
    // diagonals; each half of a split must face the same way to lie inside it.
    const Vec3 d02 = Difference(p2, p0), d13 = Difference(p3, p1);
    const Vec3 facing = Cross(d02, d13);
    const bool p0_p2_outside = Dot(Cross(Difference(p1, p0), d02), facing) < 0.0 ||
                               Dot(Cross(d02, Difference(p3, p0)), facing) < 0.0;
    if (!p0_p2_outside) return false;
    return Dot(Cross(Difference(p2, p1), d13), facing) > 0.0 &&
           Dot(Cross(d13, Difference(p0, p1)), facing) > 0.0;
}

void TurnConcaveQuads(GatheredMesh *mesh) {
    const float *positions = mesh->positions.data();
    const std::size_t vertex_count = mesh->vertex_count();
    for (std::size_t f = 0; f < mesh->face_count(); ++f) {
        if (mesh->face_size(f) != 4) continue;
        const std::uint32_t first = mesh->face_offsets[f];
        int *v = mesh->corner_vertices.data() + first;
        if (!InMesh(v, 4, vertex_count)) continue;
        auto at = [&](int k) { return positions + static_cast<std::size_t>(v[k]) * 3; };
        if (!QuadNeedsOtherDiagonal(at(0), at(1), at(2), at(3))) continue;
        std::rotate(v, v + 1, v + 4);
        float *uv = mesh->corner_texcoords.data() + 2 * std::size_t{first};
        std::rotate(uv, uv + 2, uv + 8);
    }
}

bool TriangulatePolygon(std::uint32_t *destination, const float *positions, std::size_t position_stride,
                        const int *polygon, std::size_t point_count) {
    if (point_count < 3) return true;
    std::vector<Point2> projected;
    if (!ProjectOutline(positions, position_stride, polygon, point_count, &projected)) {
        Fan(destination, point_count);
        return false;
    }
    EarClipper clipper(projected, destination);
    bool all_ears = clipper.Clip();
    if (!all_ears) clipper.FanRest();

    // An outline that winds round more than once (or crosses itself) can leave
    // triangles folded back over others. Then the fan from the first point
    // takes their place if it covers less: no set of these triangles covers
    // less than the outline's area, which a fold-free one covers exactly.
    const std::size_t triangles = point_count - 2;
    double cut_cover = 0.0;
    bool folded = false;
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint32_t *c = destination + 3 * t;
        const double turn = Turn(projected[c[0]], projected[c[1]], projected[c[2]]);
        folded = folded || turn < 0.0;
        cut_cover += std::fabs(turn);
    }
    if (!folded) return all_ears;
    double fan_cover = 0.0;
    for (std::size_t k = 1; k + 1 < point_count; ++k)
        fan_cover += std::fabs(Turn(projected[0], projected[k], projected[k + 1]));
    if (fan_cover >= cut_cover) return all_ears;
    Fan(destination, point_count);
    return false;
}

void TriangulateLargeFaces(GatheredMesh *mesh, std::vector<float> *face_normals) {
    // Sizes first: a mesh without large faces is left untouched.
    const std::size_t face_count = mesh->face_count();
    std::uint64_t new_faces = 0, new_corners = 0;
    for (std::size_t f = 0; f < face_count; ++f) {
        const std::uint32_t n = mesh->face_size(f);
        new_faces += n >= 5 ? n - 2 : 1;
        new_corners += n >= 5 ? 3 * std::uint64_t{n - 2} : n;
    }
    if (new_faces == face_count) return;
    constexpr std::uint64_t kMostRecords = std::numeric_limits<std::size_t>::max() / (3 * sizeof(float));
    if (new_corners > std::numeric_limits<std::uint32_t>::max() || new_corners > kMostRecords ||
        new_faces > kMostRecords)
        throw std::bad_alloc();

    GatheredMesh split;
    split.face_offsets.reserve(static_cast<std::size_t>(new_faces) + 1);
    split.corner_vertices.reserve(static_cast<std::size_t>(new_corners));
    split.corner_texcoords.reserve(static_cast<std::size_t>(new_corners) * 2);
    split.face_materials.reserve(static_cast<std::size_t>(new_faces));
    std::vector<float> split_normals;
    split_normals.reserve(static_cast<std::size_t>(new_faces) * 3);
    std::vector<std::uint32_t> triangles;

    split.face_offsets.push_back(0);
    auto add_corner = [&](std::uint32_t corner) {
        split.corner_vertices.push_back(mesh->corner_vertices[corner]);
        split.corner_texcoords.push_back(mesh->corner_texcoords[2 * std::size_t{corner}]);
        split.corner_texcoords.push_back(mesh->corner_texcoords[2 * std::size_t{corner} + 1]);
    };
    auto end_face = [&](std::size_t source) {
        split.face_offsets.push_back(static_cast<std::uint32_t>(split.corner_vertices.size()));
        split.face_materials.push_back(mesh->face_materials[source]);
        const float *n = face_normals->data() + source * 3;
        split_normals.insert(split_normals.end(), n, n + 3);
    };
    for (std::size_t f = 0; f < face_count; ++f) {
        const std::uint32_t first = mesh->face_offsets[f];
        const std::uint32_t n = mesh->face_size(f);
        if (n < 5) {
            for (std::uint32_t k = 0; k < n; ++k) add_corner(first + k);
            end_face(f);
            continue;
        }
        triangles.resize(3 * std::size_t{n - 2});
        const int *polygon = mesh->corner_vertices.data() + first;
        if (InMesh(polygon, n, mesh->vertex_count()))
            TriangulatePolygon(triangles.data(), mesh->positions.data(), 3, polygon, n);
        else
            Fan(triangles.data(), n);
        for (std::size_t t = 0; t < triangles.size(); t += 3) {
            for (int k = 0; k < 3; ++k) add_corner(first + triangles[t + k]);
            end_face(f);
        }
    }

    mesh->face_offsets.swap(split.face_offsets);
    mesh->corner_vertices.swap(split.corner_vertices);
    mesh->corner_texcoords.swap(split.corner_texcoords);
    mesh->face_materials.swap(split.face_materials);
    face_normals->swap(split_normals);
}
