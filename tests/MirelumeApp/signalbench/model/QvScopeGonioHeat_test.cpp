// The traces: the scope's trigger on a sine (a standing trace across windows), its flat line for
// an empty window, the goniometer's capture schedule and frames, the band smoother's reset and
// the heat colours.
#include "signalbench/model/QvBandSmoother.h"
#include "signalbench/model/QvBenchHeat.h"
#include "signalbench/model/QvGonioHistory.h"
#include "signalbench/model/QvScopeSmoother.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using namespace MirelumeApp;

std::vector<float> sine(int n, double period, double phase, float amplitude = 0.8f) {
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        s[static_cast<std::size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * (i + phase) / period));
    return s;
}

TEST(QvScopeSmoother, ASteadySineStandsStillAcrossWindows) {
    const double period = 97.3;
    std::array<float, QvScopeSmoother::kPoints> first{};
    for (int w = 0; w < 8; ++w) {
        QvScopeSmoother scope;
        // Each window starts somewhere else in the wave.
        scope.update(sine(2048, period, w * 131.7), 2048, 1.0);
        if (w == 0) {
            first = scope.target;
            // The trace starts at a rising zero crossing: it begins near 0 and goes up.
            EXPECT_NEAR(scope.target[0], 0.0f, 0.01f);
            EXPECT_GT(scope.target[3], scope.target[0]);
            continue;
        }
        for (int j = 0; j < QvScopeSmoother::kPoints; ++j)
            ASSERT_NEAR(scope.target[static_cast<std::size_t>(j)], first[static_cast<std::size_t>(j)], 0.01f)
                << "window " << w << " point " << j;
    }
}

TEST(QvScopeSmoother, TheTriggerIsTheLastRisingCrossingWithinTheSearchedPart) {
    // Silence with one dip and rise at 1000, another at 1500, and a dip at 1600 that rises only
    // after 1536 (outside the searched part).
    std::vector<float> s(2048, 0.0f);
    s[999] = -0.5f;
    s[1000] = 0.5f;
    s[1499] = -0.25f;
    s[1500] = 0.75f;
    s[1501] = 0.2f;
    s[1502] = 0.4f;
    s[1535] = -0.5f;
    s[1536] = -0.4f;
    s[1537] = 1.0f;
    QvScopeSmoother scope;
    scope.update(s, 2048, 1.0);
    // The crossing lies a quarter of the way from 1499 to 1500; the trace's points are 511 / 191
    // samples apart from there, so the second one falls on the ramp at 1501 ... 1502.
    const double start = 1499.25;
    const double second = start + 511.0 / 191.0;
    EXPECT_NEAR(scope.target[0], 0.0f, 1e-6f);
    EXPECT_NEAR(scope.target[1], 0.2 + 0.2 * (second - 1501.0), 1e-5);
    EXPECT_NEAR(scope.follower.value, 1.0f, 1e-6f) << "the shown span's peak";

    // Without a dip below 2 % of the peak nothing arms: the newest 512 samples are shown.
    std::vector<float> flat(2048, 0.0f);
    flat[100] = -0.001f;
    flat[101] = 1.0f;
    flat[1536] = 0.3f;
    QvScopeSmoother plain;
    plain.update(flat, 2048, 1.0);
    EXPECT_FLOAT_EQ(plain.target[0], 0.3f);
}

TEST(QvScopeSmoother, AnEmptyWindowDecaysToAFlatQuietLine) {
    QvScopeSmoother scope;
    scope.update(sine(2048, 50.0, 0.0), 2048, 1.0);
    ASSERT_FALSE(scope.isQuiet);
    const float before = scope.points[40];
    scope.update({}, 0, 0.06);
    EXPECT_NEAR(scope.points[40], before * std::exp(-1.0f), 1e-6f);
    for (int i = 0; i < 60; ++i) scope.update(sine(1, 50.0, 0.0), 1, 1 / 60.0);
    EXPECT_TRUE(scope.isQuiet);
    // A window with values that are not numbers draws them as 0.
    std::vector<float> bad(600, std::numeric_limits<float>::quiet_NaN());
    scope.update(bad, 600, 1.0);
    for (float p : scope.points) ASSERT_TRUE(std::isfinite(p));
    scope.reset();
    EXPECT_EQ(scope.follower.value, 0.05f);
    EXPECT_TRUE(scope.isQuiet);
}

TEST(QvGonioHistory, CapturesEverySecondTickAndOverwritesTheOldestFrame) {
    QvGonioHistory gonio;
    const std::vector<float> left{0.5f, 1.0f, 0.0f, -0.5f}, right{0.5f, 0.0f, 1.0f, 0.5f};
    std::vector<int> captured;
    for (int tick = 0; tick < 14; ++tick)
        if (gonio.update(left, right, 4, 256, 0.016)) captured.push_back(tick);
    EXPECT_EQ(captured, (std::vector<int>{0, 2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(gonio.filled, 6);
    EXPECT_EQ(gonio.head, 0) << "the seventh capture overwrote the first frame";
    ASSERT_EQ(gonio.counts[0], 4);
    // (side, mid) with 0.707: (0, 0.707), (0.707, 0.707), (-0.707, 0.707), (-0.707, 0).
    const std::vector<float> expected{0.0f, 0.707f, 0.707f, 0.707f, -0.707f, 0.707f, -0.707f, 0.0f};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(gonio.store[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(gonio.follower.value, 0.707f);
}

TEST(QvGonioHistory, PointCountsAndIndices) {
    struct Case {
        int samples, count, points, expected;
    };
    for (const Case& c : std::vector<Case>{{2048, 2048, 256, 256},
                                           {2048, 2048, 128, 128},
                                           {2048, 100, 256, 100},
                                           {2048, 0, 256, 0},
                                           {2048, 2048, 0, 1},
                                           {10, 2048, 256, 10}}) {
        QvGonioHistory gonio;
        std::vector<float> l(static_cast<std::size_t>(c.samples)), r(l.size());
        for (std::size_t i = 0; i < l.size(); ++i) {
            l[i] = static_cast<float>(i);
            r[i] = 0.0f;
        }
        ASSERT_TRUE(gonio.update(l, r, c.count, c.points, 0.0)) << "the first tick always captures";
        EXPECT_EQ(gonio.counts[0], c.expected);
        if (c.expected == 256) {
            // Point i reads sample 2048 * i / 256 = 8 i.
            EXPECT_FLOAT_EQ(gonio.store[2 * 5], 40.0f * 0.707f);
        }
    }
    QvGonioHistory gonio;
    const std::vector<float> nan{std::numeric_limits<float>::quiet_NaN()}, one{1.0f};
    gonio.update(nan, one, 1, 256, 0.0);
    EXPECT_EQ(gonio.store[0], 0.0f);
    EXPECT_EQ(gonio.store[1], 0.0f);
    gonio.reset();
    EXPECT_EQ(gonio.filled, 0);
    EXPECT_EQ(gonio.head, -1);
    EXPECT_EQ(gonio.counts[0], 0);
}

TEST(QvBandSmoother, ResetStartsAfresh) {
    QvBandSmoother bands;
    EXPECT_TRUE(bands.isFaded);
    EXPECT_TRUE(std::isinf(bands.splitStaleSeconds));
    bands.bands[3] = 0.5f;
    bands.centroid.update(0.3f, 0.1, 0.6);
    bands.available = true;
    bands.unavailableSeconds = 2.0;
    bands.isFaded = false;
    bands.splitStaleSeconds = 0.0;
    bands.reset();
    EXPECT_EQ(bands.bands[3], 0.0f);
    EXPECT_FALSE(bands.centroid.seeded);
    EXPECT_FALSE(bands.available);
    EXPECT_EQ(bands.unavailableSeconds, 0.0);
    EXPECT_TRUE(bands.isFaded);
    EXPECT_TRUE(std::isinf(bands.splitStaleSeconds));
}

TEST(QvBenchHeat, Colours) {
    using RGB = std::array<std::uint8_t, 3>;
    struct Case {
        float x;
        RGB rgb;
    };
    for (const Case& c : std::vector<Case>{{0.0f, {10, 11, 13}},
                                           {0.35f, {46, 40, 31}},
                                           {0.5f, {87, 69, 40}},
                                           {0.9f, {231, 154, 87}},
                                           {0.94f, {243, 147, 95}},
                                           {1.0f, {223, 106, 60}},
                                           {2.0f, {223, 106, 60}},
                                           {std::numeric_limits<float>::quiet_NaN(), {10, 11, 13}},
                                           {-1.0f, {10, 11, 13}}}) {
        EXPECT_EQ(QvBenchHeat::rgb(c.x), c.rgb) << c.x;
    }
    EXPECT_EQ(QvBenchHeat::stops.size(), 6u);
}

} // namespace
