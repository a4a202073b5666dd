#include "anatomy/human/Projection.h"
#include "vocalith/VocalithTestOutlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vocalith::Point;
using vocalith::Polyline;

namespace {
using vocalith_test::make;
std::vector<double> arcs(const Polyline& p) {
    std::vector<double> a;
    vocalith::arc_lengths(p, a);
    return a;
}
} // namespace

TEST(ProjectOn, FootArcAndSignOnAForwardRoof) {
    const Polyline roof = make({{0, 1}, {1, 1}, {3, 1}});
    const auto arc = arcs(roof);
    struct Case {
        double px, py, arc, signed_distance, fx;
        std::size_t segment;
    } cases[] = {
        {2.0, 0.0, 2.0, 1.0, 2.0, 1},  // below the roof: positive
        {0.5, 1.5, 0.5, -0.5, 0.5, 0}, // above: negative
        {4.0, 1.0, 3.0, -1.0, 3.0, 1}, // past the end clamps to the last vertex
        {1.0, 0.5, 1.0, 0.5, 1.0, 0},  // shared vertex keeps the first segment
    };
    for (const auto& c : cases) {
        const auto pr = vocalith::project_on(roof, arc, c.px, c.py);
        EXPECT_DOUBLE_EQ(pr.arc, c.arc) << c.px << "," << c.py;
        EXPECT_DOUBLE_EQ(pr.signed_distance, c.signed_distance) << c.px << "," << c.py;
        EXPECT_DOUBLE_EQ(pr.distance, std::fabs(c.signed_distance));
        EXPECT_DOUBLE_EQ(pr.foot.x, c.fx);
        EXPECT_DOUBLE_EQ(pr.foot.y, 1.0);
        EXPECT_EQ(pr.segment, c.segment);
    }
}

TEST(ProjectOn, SkipsTinySegmentsAndReportsInfinityWithoutAny) {
    const Polyline tiny = make({{0, 0}, {1e-7, 0}, {2e-7, 0}});
    const auto pr = vocalith::project_on(tiny, arcs(tiny), 5, 5);
    EXPECT_TRUE(std::isinf(pr.distance));
    EXPECT_EQ(pr.segment, 0u);
    // A tiny first segment is passed over in favour of a usable one.
    const Polyline mixed = make({{0, 0}, {1e-7, 0}, {2, 0}});
    EXPECT_EQ(vocalith::project_on(mixed, arcs(mixed), 1, -1).segment, 1u);
}

TEST(ProjectOn, DistanceSurvivesExtremeMagnitudes) {
    // Squaring the offset would overflow; the distance must not.
    const Polyline unit = make({{0, 0}, {1, 0}});
    const auto a = vocalith::project_on(unit, arcs(unit), 0.5, 3e200);
    EXPECT_DOUBLE_EQ(a.distance, 3e200);
    const Polyline small = make({{0, 0}, {1, 0}});
    const auto b = vocalith::project_on(small, arcs(small), 0.5, 3e-200);
    EXPECT_DOUBLE_EQ(b.distance, 3e-200);
}

TEST(ClosestApproach, SmallestSignedDistanceAndSegmentNormal) {
    const Polyline roof = make({{0, 1}, {2, 1}, {4, 3}});
    const auto arc = arcs(roof);
    const std::vector<Point> below = {{1, 0}, {1, 0.5}};
    auto r = vocalith::closest_approach(roof, arc, below);
    EXPECT_DOUBLE_EQ(r.distance, 0.5);
    EXPECT_DOUBLE_EQ(r.normal.x, 0.0);
    EXPECT_DOUBLE_EQ(r.normal.y, -1.0);
    // A point above the sloped segment wins with a negative distance there.
    const std::vector<Point> mixed = {{1, 0.5}, {3, 2.5}};
    r = vocalith::closest_approach(roof, arc, mixed);
    EXPECT_NEAR(r.distance, -std::sqrt(0.125), 1e-12);
    EXPECT_NEAR(r.normal.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(r.normal.y, -std::sqrt(0.5), 1e-12);
    // No points: +inf with the first segment's normal.
    r = vocalith::closest_approach(roof, arc, {});
    EXPECT_TRUE(std::isinf(r.distance));
    EXPECT_DOUBLE_EQ(r.normal.y, -1.0);
    // Too few vertices cannot be read.
    r = vocalith::closest_approach(make({{0, 0}}), std::vector<double>{0}, below);
    EXPECT_TRUE(std::isinf(r.distance));
}
