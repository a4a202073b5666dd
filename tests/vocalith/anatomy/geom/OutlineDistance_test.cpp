/*
 * Checks the signed distance from a point to an outline, negative inside and positive outside, and
 * the lookup of a point by its arc length. The lookup needs the table that arc_lengths fills from
 * the same polyline.
 */
#include "anatomy/geom/OutlineDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vocalith::Point;
using vocalith::Polyline;

namespace {
Polyline square() {
    Polyline p;
    // The first vertex is pushed again at the end, because the outline is closed only by its own
    // vertices.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {2.0, 0.0}, {2.0, 2.0}, {0.0, 2.0}, {0.0, 0.0}}) p.push(x, y);
    return p;
}
} // namespace

TEST(SignedOutlineDistance, NegativeInsidePositiveOutside) {
    const Polyline sq = square();
    struct Case {
        Point p;
        double expected;
    } cases[] = {
        {{1, 1}, -1.0},
        {{1.5, 1}, -0.5},
        {{3, 1}, 1.0},
        {{-1, 2}, 1.0}, // level with a vertex, outside
        {{1, 0}, 0.0},  // on the boundary
        {{3, 3}, std::sqrt(2.0)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(vocalith::signed_outline_distance(sq, c.p), c.expected, 1e-12) << c.p.x << "," << c.p.y;
}

// A segment of length 1e-8 is treated as a point, which avoids dividing by its squared length of
// 1e-16. An outline without vertices is infinitely far away.
TEST(SignedOutlineDistance, TinySegmentCountsAsItsFirstVertex) {
    Polyline p;
    p.push(0, 0);
    p.push(1e-8, 0);
    EXPECT_NEAR(vocalith::signed_outline_distance(p, {0, 1}), 1.0, 1e-15);
    EXPECT_TRUE(std::isinf(vocalith::signed_outline_distance(Polyline{}, {0, 0})));
}

TEST(PointAtArc, WalksTheArcTableAndClampsAtTheEnds) {
    Polyline p;
    // The vertex (1, 0) is repeated, so the arc table reads 0, 1, 1, 2 and holds a span of zero
    // length.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}}) p.push(x, y);
    std::vector<double> arc;
    vocalith::arc_lengths(p, arc);
    ASSERT_EQ(arc.size(), 4u);
    EXPECT_DOUBLE_EQ(arc[3], 2.0);
    struct Case {
        double q, x, y;
    } cases[] = {{0.25, 0.25, 0}, {1.5, 1, 0.5}, {-1, 0, 0}, {5, 1, 1}, {2, 1, 1}};
    // An arc of 1.5 lies halfway along the last span, at (1, 0.5). Values below 0 or above 2 give
    // the first or last vertex.
    for (const auto& c : cases) {
        const Point r = vocalith::point_at_arc(p, arc, c.q);
        EXPECT_DOUBLE_EQ(r.x, c.x) << c.q;
        EXPECT_DOUBLE_EQ(r.y, c.y) << c.q;
    }
    EXPECT_EQ(vocalith::point_at_arc(Polyline{}, {}, 1.0).x, 0.0);
}
