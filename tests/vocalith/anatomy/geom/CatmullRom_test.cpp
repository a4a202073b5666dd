/*
 * Checks the curve that catmull_rom draws through a list of control points: how many points come
 * out, that the control points are kept, and the exact midpoints at the ends and in the middle.
 */
#include "anatomy/geom/CatmullRom.h"

#include <gtest/gtest.h>

#include <vector>

using vocalith::catmull_rom;
using vocalith::Point;

TEST(CatmullRom, PointCountAndEndsForTheTractOutlines) {
    struct Case {
        std::size_t n;
        unsigned m;
        // Each of the n − 1 spans gives m points and the last control point is added once, so 9
        // points with 4 subdivisions give 8·4 + 1 = 33.
        std::size_t expected;
    } cases[] = {{9, 4, 33}, {12, 3, 34}, {2, 1, 2}, {3, 5, 11}};
    for (const auto& c : cases) {
        std::vector<Point> pts;
        for (std::size_t i = 0; i < c.n; ++i) pts.push_back({0.5 * i, (i % 3) * 0.7 - 1.0});
        const auto out = catmull_rom(pts, c.m);
        ASSERT_EQ(out.size(), c.expected) << c.n << "x" << c.m;
        // The curve passes through every control point.
        for (std::size_t i = 0; i < c.n; ++i) {
            EXPECT_DOUBLE_EQ(out[i * c.m].x, pts[i].x);
            EXPECT_DOUBLE_EQ(out[i * c.m].y, pts[i].y);
        }
    }
}

TEST(CatmullRom, InterpolatesWithRepeatedEndPoints) {
    const std::vector<Point> pts = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    // Two subdivisions put one point halfway along each span, where the weights are −1/16, 9/16,
    // 9/16 and −1/16. With the first point doubled, out[1].x is (9·1 − 2)/16 = 0.4375.
    const auto out = catmull_rom(pts, 2);
    ASSERT_EQ(out.size(), 7u);
    // First segment uses P0 = P1 (repeated end point).
    EXPECT_DOUBLE_EQ(out[1].x, 0.4375);
    EXPECT_DOUBLE_EQ(out[1].y, 0.5625);
    // Middle segment uses four distinct points.
    EXPECT_DOUBLE_EQ(out[3].x, 1.5);
    EXPECT_DOUBLE_EQ(out[3].y, 0.5);
    // Last segment mirrors the first.
    EXPECT_DOUBLE_EQ(out[5].x, 3.0 - 0.4375);
    EXPECT_DOUBLE_EQ(out[5].y, 1.0 - 0.5625);
}

// A single point comes back as it is, and an empty list stays empty instead of reading a missing
// neighbour.
TEST(CatmullRom, DegenerateInputsStayInRange) {
    const std::vector<Point> one = {{2, 3}};
    const auto a = catmull_rom(one, 4);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].x, 2.0);
    EXPECT_TRUE(catmull_rom(std::vector<Point>{}, 4).empty());
    const std::vector<Point> two = {{0, 0}, {1, 2}};
    EXPECT_EQ(catmull_rom(two, 0).size(), 2u); // no subdivisions counts as one
}
