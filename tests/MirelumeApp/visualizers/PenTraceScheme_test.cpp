// What the pen skins share: the pixel scale, the graticule, the smoothing pass and the history.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "visualizers/PenTraceScheme.h"

using namespace MirelumeApp;
using pen::Vec2;

TEST(PenTraceScheme, PixelScaleIsTheShorterSideOver1080WithinHalfToThree) {
    struct Case {
        VizSize size;
        float scale;
    };
    // 360 / 1080 is 0.33 and is raised to 0.5; 4000 / 1080 is 3.7 and is held at 3. An empty or
    // NaN size also gets 0.5, so sizes scaled by it never become zero or NaN.
    const Case cases[] = {{{1280, 760}, 0.7037037f},
                          {{640, 360}, 0.5f},
                          {{3840, 2160}, 2.0f},
                          {{8000, 4000}, 3.0f},
                          {{0, 0}, 0.5f},
                          {{std::numeric_limits<double>::quiet_NaN(), 760}, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.width);
        EXPECT_FLOAT_EQ(pen::pixelScale(c.size), c.scale);
    }
    EXPECT_FLOAT_EQ(13.0f * pen::pixelScale({1280, 760}), 9.148148f);
    EXPECT_FLOAT_EQ(pen::aspectOf({1280, 760}), 1280.0f / 760.0f);
    // 0 / 0 would be NaN, so an empty size counts as square.
    EXPECT_FLOAT_EQ(pen::aspectOf({0, 0}), 1.0f);
}

TEST(PenTraceScheme, FrameStepsNeverRunBackwardsOrTurnNaN) {
    EXPECT_EQ(pen::frameStep(-0.1f, 0.05f), 0.0f);
    EXPECT_EQ(pen::frameStep(std::numeric_limits<float>::quiet_NaN(), 0.05f), 0.0f);
    // Infinity gives no step at all, while a finite 0.2 is cut to the limit of 0.05.
    EXPECT_EQ(pen::frameStep(std::numeric_limits<float>::infinity(), 0.05f), 0.0f);
    EXPECT_EQ(pen::frameStep(0.2f, 0.05f), 0.05f);
    EXPECT_EQ(pen::frameStep(0.01f, 0.05f), 0.01f);
}

TEST(PenTraceScheme, TheGraticuleHasItsTwentySixVerticesInOrderAndNoVerticalCentreLine) {
    const auto g = pen::graticule();
    // 0 is left out here. The horizontal centre line comes last, as vertices 24 and 25, so that a
    // separate draw can give it its own alpha.
    const float at[] = {-0.75f, -0.5f, -0.25f, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g[2 * i], (Vec2{at[i], -0.9f}));
        EXPECT_EQ(g[2 * i + 1], (Vec2{at[i], 0.9f}));
        EXPECT_EQ(g[12 + 2 * i], (Vec2{-0.95f, at[i]}));
        EXPECT_EQ(g[12 + 2 * i + 1], (Vec2{0.95f, at[i]}));
    }
    EXPECT_EQ(g[24], (Vec2{-0.95f, 0.0f}));
    EXPECT_EQ(g[25], (Vec2{0.95f, 0.0f}));
    const auto bytes = pen::graticuleBytes();
    // The 26 vertices take 208 bytes; the other 304 are padding and must be zero.
    ASSERT_EQ(bytes.size(), 512u);
    EXPECT_EQ(std::memcmp(bytes.data(), g.data(), 26 * 8), 0);
    for (std::size_t i = 26 * 8; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(PenTraceScheme, SmoothingReadsTheValuesBeforeThePassAndKeepsTheEnds) {
    std::vector<Vec2> t{{0, 0}, {1, 4}, {2, 0}, {3, 8}, {4, 0}};
    pen::smooth(t, 1, false);
    EXPECT_EQ(t[0][1], 0.0f);
    EXPECT_EQ(t[1][1], 2.0f); // (0 + 8 + 0) / 4
    // A pass that read its own output would take the new 2 for the old 4 and give (2 + 0 + 8) / 4
    // = 2.5.
    EXPECT_EQ(t[2][1], 3.0f); // (4 + 0 + 8) / 4
    EXPECT_EQ(t[3][1], 4.0f); // (0 + 16 + 0) / 4
    EXPECT_EQ(t[4][1], 0.0f);
    EXPECT_EQ(t[1][0], 1.0f) << "x untouched";
    // With the last argument true, x is smoothed as well, with the same weights 1, 2, 1 as y.
    std::vector<Vec2> both{{0, 0}, {4, 4}, {0, 0}, {8, 8}, {0, 0}};
    pen::smooth(both, 1, true);
    EXPECT_EQ(both[1], (Vec2{2, 2}));
    EXPECT_EQ(both[2], (Vec2{3, 3}));
    // Even one pass would turn the 9 into 4.5, so the value shows whether the pass was skipped.
    std::vector<Vec2> three{{0, 0}, {1, 9}, {2, 0}};
    pen::smooth(three, 5, true);
    EXPECT_EQ(three[1], (Vec2{1, 9})) << "three points are left alone";
}

TEST(PenTraceScheme, TheHistoryIsNewestFirstAndKeepsAtMostItsLimit) {
    pen::TraceHistory h(3);
    // pushFront returns the slot to fill. With three slots, pushing 3 and 4 drops 0 and 1, and a
    // reused slot must be emptied or its old point would still come first.
    for (int i = 0; i < 5; ++i) h.pushFront().push_back({static_cast<float>(i), 0});
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0][0][0], 4.0f);
    EXPECT_EQ(h[1][0][0], 3.0f);
    EXPECT_EQ(h[2][0][0], 2.0f);
    EXPECT_EQ(h[0].size(), 1u) << "a reused slot starts empty";
    h.clear();
    EXPECT_TRUE(h.empty());
    h.pushFront().push_back({9, 0});
    EXPECT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0][0][0], 9.0f);
}

TEST(PenTraceScheme, TheFastTanhStaysWithinATenMillionthOfTanh) {
    // The tolerance is about two and a half steps between neighbouring floats just below 1.
    for (float x = -12.0f; x <= 12.0f; x += 0.001f) ASSERT_NEAR(pen::tanhFast(x), std::tanh(x), 1.5e-7f) << x;
    EXPECT_EQ(pen::tanhFast(INFINITY), 1.0f);
    EXPECT_EQ(pen::tanhFast(-INFINITY), -1.0f);
    // Here the result parts from std::tanh, which returns NaN for NaN.
    EXPECT_EQ(pen::tanhFast(NAN), 0.0f);
    EXPECT_EQ(pen::tanhFast(0.0f), 0.0f);
}
