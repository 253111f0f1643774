// The face corner list: in place up to its inline count, on the heap past it,
// with copies, moves, erasure and growth keeping every value.
#include "host/inline_vector.h"

#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

namespace {

using Corners = standin::InlineVector<int, 4>;

Corners Counting(std::size_t count) {
    std::vector<int> values(count);
    std::iota(values.begin(), values.end(), 7);
    Corners corners;
    corners = values;
    return corners;
}

class InlineVectorTest : public testing::TestWithParam<std::size_t> {};

TEST_P(InlineVectorTest, CopiesAndMovesKeepTheValues) {
    const std::size_t count = GetParam();
    std::vector<int> expected(count);
    std::iota(expected.begin(), expected.end(), 7);
    Corners original = Counting(count);
    ASSERT_EQ(original, expected);
    Corners copy = original;
    EXPECT_EQ(copy, expected);
    copy = copy;  // self-assignment leaves it as it was
    EXPECT_EQ(copy, expected);
    Corners moved = std::move(copy);
    EXPECT_EQ(moved, expected);
    EXPECT_TRUE(copy.empty());
    Corners assigned = Counting(2);
    assigned = std::move(moved);
    EXPECT_EQ(assigned, expected);
    EXPECT_EQ(original, assigned);
}

TEST_P(InlineVectorTest, EraseAndResizeKeepTheRest) {
    const std::size_t count = GetParam() + 2;  // two to erase at least
    Corners corners = Counting(count);
    std::vector<int> expected(corners.begin(), corners.end());
    corners.erase(corners.begin() + 1);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(corners, expected);
    corners.resize(count + 3);  // grows past the inline count from either side
    expected.resize(count + 3);
    EXPECT_EQ(corners, expected);
    EXPECT_EQ(corners[count + 2], 0);
    corners.erase(corners.begin(), corners.begin() + 2);
    expected.erase(expected.begin(), expected.begin() + 2);
    EXPECT_EQ(corners, expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, InlineVectorTest, testing::Values(0u, 3u, 4u, 5u, 9u));

}  // namespace
