/*
 * Checks how measure_line finds the opening between an outer and an inner wall along one line with
 * a given start, direction and length. In Straight mode the last inner crossing bounds the gap,
 * while Fan mode subtracts the tongue material that the line passes through. An outer wall that is
 * absent or out of reach gives found == false, so the tests assert found before they read the gap
 * and its end points.
 */
#include "anatomy/human/AreaLines.h"
#include "vocalith/VocalithTestOutlines.h"

#include <gtest/gtest.h>

using vocalith::AreaScratch;
using vocalith::LineMode;
using vocalith::measure_line;
using vocalith::Polyline;

namespace {
using vocalith_test::make;
} // namespace

TEST(MeasureLine, StraightLinesAcrossThePharynx) {
    const Polyline rear = make({{0, -5}, {0, 5}});
    AreaScratch sc;
    struct Case {
        const char* what;
        Polyline outer, inner;
        double s, gap, inner_x;
    } cases[] = {
        {"inner wall in front", rear, make({{3, -5}, {3, 5}}), 1.0, 3.0, 3.0},
        {"last inner crossing wins", rear, make({{3, -5}, {3, 5}, {1, 5}, {1, -5}}), 1.0, 1.0, 1.0},
        {"no inner wall: 3.5 s", rear, make({{9, -5}, {9, 5}}), 1.0, 3.5, 3.5},
        {"no inner wall, scaled", rear, Polyline{}, 0.8, 2.8, 2.8},
        {"near rear wall: whole line", make({{3, -5}, {3, 5}}), Polyline{}, 1.0, 1.6, 4.6},
        {"inner behind outer: no gap", rear, make({{-1, -5}, {-1, 5}}), 1.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        // The line starts at x = 4.6 and runs towards smaller x, so a wall at x is met after 4.6 -
        // x. Walls at 0 and 3 are met at 4.6 and 1.6, a gap of 3. With no inner crossing the gap
        // is 3.5 s, but no more than the distance to the outer wall: 1.6 for a wall at 3.
        const auto r =
            measure_line(c.outer, c.inner, {4.6, 0}, {-1, 0}, 9.0 * c.s, LineMode::Straight, c.s, sc);
        ASSERT_TRUE(r.found) << c.what;
        EXPECT_NEAR(r.gap, c.gap, 1e-12) << c.what;
        EXPECT_NEAR(r.inner.x, c.inner_x, 1e-12) << c.what;
        EXPECT_NEAR(r.outer.x, c.outer.xs[0], 1e-12) << c.what;
    }
}

TEST(MeasureLine, MissingTheOuterWallGivesNoLine) {
    AreaScratch sc;
    const Polyline far = make({{0, -5}, {0, 5}});
    // The wall is 4.6 away and the line only 4.0 long.
    EXPECT_FALSE(measure_line(far, Polyline{}, {4.6, 0}, {-1, 0}, 4.0, LineMode::Straight, 1.0, sc).found);
    // Pointing along +x, the line runs away from the wall, so length does not help.
    EXPECT_FALSE(measure_line(far, far, {4.6, 0}, {1, 0}, 9.0, LineMode::Fan, 1.0, sc).found);
    EXPECT_FALSE(measure_line(Polyline{}, far, {4.6, 0}, {-1, 0}, 9.0, LineMode::Fan, 1.0, sc).found);
}

// Fan lines point up from the origin at a roof at y = 2. The tongue lies on the right-hand side of
// the inner wall: a wall walking forward has tongue below it.
TEST(MeasureLine, FanLinesSubtractTongueMaterial) {
    const Polyline roof = make({{-10, 2}, {10, 2}});
    AreaScratch sc;
    struct Case {
        const char* what;
        Polyline inner;
        double gap, inner_y;
    } cases[] = {
        {"origin inside the tongue", make({{-5, 0.5}, {5, 0.5}}), 1.5, 0.5},
        {"surface behind the origin", make({{-5, -1}, {5, -1}}), 3.0, -1.0},
        {"no surface within 2.5 s behind", make({{-5, -3}, {5, -3}}), 4.5, -2.5},
        {"island in front", make({{-5, -1}, {5, -1}, {5, 0.8}, {-5, 0.8}, {-5, 1.2}, {5, 1.2}}), 2.6, -0.6},
        {"island listed top first (sorted)",
         make({{-5, 1.2}, {5, 1.2}, {5, 0.8}, {-5, 0.8}, {-5, -1}, {5, -1}}), 2.6, -0.6},
        {"tongue reaching past the roof", make({{-5, -1}, {5, -1}, {5, 1.5}, {-5, 1.5}}), 2.5, -0.5},
        // Equal parameters keep wall order: exit first, so the origin counts as inside the tongue.
        {"coincident exit then entry", make({{-5, 1}, {5, 1}, {-5, 1}}), 0.0, 2.0},
        {"material beyond the roof ignored", make({{-5, -1}, {5, -1}, {5, 2.5}, {-5, 2.5}}), 3.0, -1.0},
    };
    for (const auto& c : cases) {
        const auto r = measure_line(roof, c.inner, {0, 0}, {0, 1}, 8.0, LineMode::Fan, 1.0, sc);
        ASSERT_TRUE(r.found) << c.what;
        EXPECT_NEAR(r.gap, c.gap, 1e-12) << c.what;
        // The inner point lies one gap back from the roof, not on a wall crossing. The island from
        // 0.8 to 1.2 takes 0.4 off the 3 between -1 and the roof, so inner y is 2 - 2.6 = -0.6.
        EXPECT_NEAR(r.inner.y, c.inner_y, 1e-12) << c.what;
        EXPECT_NEAR(r.outer.y, 2.0, 1e-12) << c.what;
    }
}

TEST(MeasureLine, FanCrossingListIsBoundedByTheScratch) {
    // A comb of more than 64 crossings in front of the origin must not overrun the scratch.
    Polyline comb;
    comb.push(-5, -1);
    comb.push(5, -1);
    for (int i = 0; i < 100; ++i) {
        // The last tooth is at 0.01 + 0.019 * 99 = 1.891, still below the roof at 2, so all 100
        // crossings count as being in front of the origin.
        const double y = 0.01 + 0.019 * i;
        comb.push(i % 2 == 0 ? 5.0 : -5.0, y);
        comb.push(i % 2 == 0 ? -5.0 : 5.0, y);
    }
    AreaScratch sc;
    const auto r = measure_line(make({{-10, 2}, {10, 2}}), comb, {0, 0}, {0, 1}, 8.0, LineMode::Fan, 1.0, sc);
    ASSERT_TRUE(r.found);
    // Only the range is fixed here. The upper bound 3 is the distance from the surface at -1 to
    // the roof at 2 with no material subtracted.
    EXPECT_GE(r.gap, 0.0);
    EXPECT_LE(r.gap, 3.0);
}
