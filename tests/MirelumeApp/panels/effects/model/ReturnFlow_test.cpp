// The bloom strip's return-flow plan: what is drawn at and above a bloom of 0.02, how far the
// dots travel in one 0.05 s frame at dates near 8e8 s (where single precision would stand still),
// and where they lie in their lap.
#include "panels/effects/model/ReturnFlow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace MirelumeApp;

TEST(ReturnFlow, AtOrBelowTheThresholdOnlyTheLineAndTheEnds) {
    for (float b : {0.0f, 0.01f, 0.02f}) {
        const ReturnFlowFrame f = returnFlowFrame(7.9e8, 200, 22, b);
        EXPECT_EQ(f.dotCount, 0) << b;
        EXPECT_DOUBLE_EQ(f.flowWidth, 1.5 + 4.0 * static_cast<double>(b));
        EXPECT_DOUBLE_EQ(f.flowOpacity, 0.35 + 0.55 * static_cast<double>(b));
        EXPECT_EQ(f.midY, 11);
        EXPECT_EQ(f.startX, 8);
        EXPECT_EQ(f.endX, 192);
        EXPECT_EQ(f.source.x, 3);
        EXPECT_EQ(f.source.y, 6);
        EXPECT_EQ(f.source.w, 10);
        EXPECT_EQ(f.destination.x, 187);
        EXPECT_EQ(f.destination.h, 10);
    }
}

TEST(ReturnFlow, FullBloomDrawsAWideBrightLineAndFourDots) {
    const ReturnFlowFrame f = returnFlowFrame(7.9e8, 200, 22, 1.0f);
    EXPECT_DOUBLE_EQ(f.flowWidth, 5.5);
    EXPECT_DOUBLE_EQ(f.flowOpacity, 0.9);
    ASSERT_EQ(f.dotCount, 4);
    for (const auto& d : f.dots) {
        EXPECT_DOUBLE_EQ(d.w, 8.0) << "radius 4";
        EXPECT_DOUBLE_EQ(d.centreY(), 11.0);
        EXPECT_GE(d.centreX(), 8.0);
        EXPECT_LT(d.centreX(), 192.0);
    }
    EXPECT_NEAR(returnFlowLapSeconds(1.0f), 1.0 / 0.55, 1e-12);
    EXPECT_NEAR(returnFlowLapSeconds(1.0f), 1.82, 0.005);
    // A quarter lap apart, in order along the lap.
    for (int i = 1; i < 4; ++i) {
        double gap =
            f.dots[static_cast<std::size_t>(i)].centreX() - f.dots[static_cast<std::size_t>(i - 1)].centreX();
        if (gap < 0) gap += 184;
        EXPECT_NEAR(gap, 46.0, 1e-6);
    }
}

TEST(ReturnFlow, DotsMoveEachFrameAtTodaysDates) {
    // 184 points of lap × 0.05 s × 0.55 laps per second.
    const double t0 = 7.9e8 + 0.3;
    const ReturnFlowFrame a = returnFlowFrame(t0, 200, 22, 1.0f);
    const ReturnFlowFrame b = returnFlowFrame(t0 + 0.05, 200, 22, 1.0f);
    int moved = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        double step = b.dots[i].centreX() - a.dots[i].centreX();
        if (step < 0) step += 184; // wrapped to the start of the lap
        EXPECT_NEAR(step, 5.06, 1e-4) << i;
        if (step > 5) ++moved;
    }
    EXPECT_EQ(moved, 4);
    // The lap position is the fractional part of t · (0.05 + 0.5 b) + i / 4.
    const double phase = t0 * 0.55;
    const double frac = phase - std::floor(phase);
    EXPECT_NEAR(a.dots[0].centreX(), 8 + frac * 184, 1e-4);
}

TEST(ReturnFlow, ANonNumberBloomOrTimeStillDraws) {
    const ReturnFlowFrame f = returnFlowFrame(7.9e8, 200, 22, std::nanf(""));
    EXPECT_EQ(f.dotCount, 0);
    EXPECT_DOUBLE_EQ(f.flowWidth, 1.5);
    const ReturnFlowFrame g = returnFlowFrame(INFINITY, 200, 22, 0.5f);
    ASSERT_EQ(g.dotCount, 4);
    for (const auto& d : g.dots) EXPECT_TRUE(std::isfinite(d.x));
}

} // namespace
