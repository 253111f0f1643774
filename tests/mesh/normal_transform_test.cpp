#include "mesh/normal_transform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/corner_normals.h"

namespace {

// A map, column by column, and what it makes of one normal.
struct MapCase {
    const char *name;
    std::array<float, 9> linear;
    bool mirrors;
    Normal3 normal, expected;
};

class NormalTransformTest : public testing::TestWithParam<MapCase> {};

TEST_P(NormalTransformTest, TurnsTheNormalAsTheMapTurnsItsSurface) {
    const MapCase &c = GetParam();
    EXPECT_EQ(MirrorsSpace(c.linear.data()), c.mirrors);
    Normal3 n = c.normal;
    TransformNormals(n.data(), 1, c.linear.data());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.expected[i], 1e-6f) << i;
}

const float kHalf = 1.0f / std::sqrt(2.0f);

INSTANTIATE_TEST_SUITE_P(
    Maps, NormalTransformTest,
    testing::Values(
        // Output axes x, z, -y: a quarter turn about x.
        MapCase{"quarter_turn", {1, 0, 0, 0, 0, -1, 0, 1, 0}, false, {0, 1, 0}, {0, 0, -1}},
        MapCase{"quarter_turn_scaled", {0.01f, 0, 0, 0, 0, -0.01f, 0, 0.01f, 0}, false, {0, 0, 1}, {0, 1, 0}},
        MapCase{"mirror_x", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, true, {kHalf, kHalf, 0}, {-kHalf, kHalf, 0}},
        // Output axes y, x, z: a mirror through the plane x = y.
        MapCase{"swap_x_y", {0, 1, 0, 1, 0, 0, 0, 0, 1}, true, {1, 0, 0}, {0, 1, 0}},
        // Stretching x twice leaves a 45-degree slope at half the steepness.
        MapCase{"stretch_x",
                {2, 0, 0, 0, 1, 0, 0, 0, 1},
                false,
                {kHalf, kHalf, 0},
                {1 / std::sqrt(5.0f), 2 / std::sqrt(5.0f), 0}},
        MapCase{"zero_normal", {0, 0, 1, 1, 0, 0, 0, 1, 0}, false, {0, 0, 0}, {0, 0, 0}}),
    [](const testing::TestParamInfo<MapCase> &param) { return std::string(param.param.name); });

// A positive multiple of the identity, and a map that flattens space, leave
// every bit as it was, even of a normal that is not unit length.
TEST(NormalTransform, ScalingAndFlatteningLeaveNormalsAlone) {
    const std::array<float, 9> maps[] = {
        {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.01f, 0, 0, 0, 0.01f, 0, 0, 0, 0.01f}, {1, 0, 0, 0, 1, 0, 0, 0, 0}};
    for (const auto &map : maps) {
        std::vector<float> normals = {0.6f, 0.8f, 0.0f, 0.3f, 0.3f, 0.3f, -0.0f, 0.0f, 1.0f};
        const std::vector<float> before = normals;
        TransformNormals(normals.data(), 3, map.data());
        EXPECT_EQ(std::memcmp(normals.data(), before.data(), normals.size() * sizeof(float)), 0);
        EXPECT_FALSE(MirrorsSpace(map.data()));
    }
}

// Moving a triangle's points by the map and taking its normal gives the turned
// normal, reversed where the map mirrors (the points then run the other way).
TEST(NormalTransform, AgreesWithTheNormalOfTheMovedTriangle) {
    const std::array<float, 9> maps[] = {
        {1, 0, 0, 0, 0, -1, 0, 1, 0},   {0.5f, 0.2f, 0, -0.3f, 2, 0.1f, 0, 0.4f, 1},
        {-1, 0, 0, 0, 1, 0, 0, 0, 1},   {0, 0, 3, 0, -3, 0, 3, 0, 0},
        {1, 0.7f, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 0, 1, 0, 0, 0, 0, 2}};
    const float triangle[3][3] = {{1, 0.2f, 0.3f}, {-0.4f, 0.1f, 0.9f}, {0.3f, 1.1f, -0.5f}};
    for (const auto &map : maps) {
        float moved[3][3];
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                moved[k][i] =
                    map[i] * triangle[k][0] + map[3 + i] * triangle[k][1] + map[6 + i] * triangle[k][2];
        Normal3 turned = TriangleNormal(triangle[0], triangle[1], triangle[2]);
        TransformNormals(turned.data(), 1, map.data());
        const Normal3 expected = TriangleNormal(moved[0], moved[1], moved[2]);
        const float sign = MirrorsSpace(map.data()) ? -1.0f : 1.0f;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(turned[i], sign * expected[i], 1e-5f) << i;
    }
}

}  // namespace
