/*
 * Checks where a ray crosses a polyline and in what order the crossings are reported. ray_polyline
 * writes the ray parameters into the caller's buffer and returns how many it wrote, so only that
 * many entries are valid. The cases cover the limits of the ray, parallel segments, shared
 * vertices and a full buffer.
 */
#include "anatomy/geom/RayPolyline.h"
#include "vocalith/VocalithTestOutlines.h"

#include <gtest/gtest.h>

#include <array>

using vocalith::Polyline;
using vocalith::ray_polyline;

namespace {
using vocalith_test::make;
} // namespace

TEST(RayPolyline, ParameterIsInUnitsOfTheDirectionLength) {
    const Polyline wall = make({{2, -1}, {2, 1}});
    std::array<double, 4> hits{};
    ASSERT_EQ(ray_polyline(wall, hits, 0, 0, 1, 0, 10), 1u);
    EXPECT_DOUBLE_EQ(hits[0], 2.0);
    // The wall is still at x = 2, but the direction is now 2 long, so the parameter halves to 1.
    // It equals a distance only for a direction of length 1.
    ASSERT_EQ(ray_polyline(wall, hits, 0, 0, 2, 0, 10), 1u);
    EXPECT_DOUBLE_EQ(hits[0], 1.0);
    // A slanted crossing.
    const Polyline slant = make({{1, -1}, {3, 1}});
    ASSERT_EQ(ray_polyline(slant, hits, 0, 0, 1, 0, 10), 1u);
    EXPECT_DOUBLE_EQ(hits[0], 2.0);
}

// A hit at exactly tmax counts, while one behind the origin does not. A segment lying along the
// ray gives no hit, because it has no single crossing point.
TEST(RayPolyline, RejectsHitsOutsideTheRayAndParallelSegments) {
    std::array<double, 4> hits{};
    struct Case {
        const char* what;
        Polyline line;
        double tmax;
        std::size_t expected;
    } cases[] = {
        {"behind origin", make({{-2, -1}, {-2, 1}}), 10, 0},
        {"beyond tmax", make({{5, -1}, {5, 1}}), 4.9, 0},
        {"exactly at tmax", make({{5, -1}, {5, 1}}), 5, 1},
        {"along the ray's line", make({{1, 0}, {3, 0}}), 10, 0},
        {"parallel off the line", make({{1, 1}, {3, 1}}), 10, 0},
        {"single vertex", make({{1, 0}}), 10, 0},
        {"empty", make({}), 10, 0},
    };
    for (auto& c : cases) EXPECT_EQ(ray_polyline(c.line, hits, 0, 0, 1, 0, c.tmax), c.expected) << c.what;
}

TEST(RayPolyline, VertexOnTheLineCountsOnce) {
    // The shared vertex sits on the ray's line and belongs to the non-negative side.
    const Polyline wall = make({{1, -1}, {1, 0}, {1, 1}});
    std::array<double, 4> hits{};
    // Both segments touch the ray at (1, 0). With zero counted as non-negative, only the first one
    // changes side, so the hit is not doubled.
    ASSERT_EQ(ray_polyline(wall, hits, 0, 0, 1, 0, 10), 1u);
    EXPECT_DOUBLE_EQ(hits[0], 1.0);
}

TEST(RayPolyline, KeepsSegmentOrderAndStopsAtCapacity) {
    // Zigzag crossing the x axis at 4.5, 3.5, 2.5, 1.5 in segment order.
    const Polyline zig = make({{5, 1}, {4, -1}, {3, 1}, {2, -1}, {1, 1}});
    std::array<double, 8> all{};
    // Hits come in the order of the segments, here from far to near, so a caller who wants the
    // nearest one must search for it.
    ASSERT_EQ(ray_polyline(zig, all, 0, 0, 1, 0, 10), 4u);
    EXPECT_DOUBLE_EQ(all[0], 4.5);
    EXPECT_DOUBLE_EQ(all[3], 1.5);
    std::array<double, 2> few{-7, -7};
    // A full buffer ends the scan, so the result holds the first two crossings along the outline
    // and not the two nearest, which are 1.5 and 2.5.
    ASSERT_EQ(ray_polyline(zig, few, 0, 0, 1, 0, 10), 2u);
    EXPECT_DOUBLE_EQ(few[0], 4.5);
    EXPECT_DOUBLE_EQ(few[1], 3.5);
    // A buffer without room gives a count of zero even though the ray does cross the line.
    EXPECT_EQ(ray_polyline(zig, std::span<double>{}, 0, 0, 1, 0, 10), 0u);
}
