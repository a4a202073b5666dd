#include "anatomy/human/Resample.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using vocalith::HumanFrame;
using vocalith::LarynxData;

TEST(LarynxProfile, NarrowedAndOpenShapes) {
    struct Case {
        double epi, vent, tau, expected;
    } cases[] = {
        {1, 1, 0.0, 1.3},
        {1, 1, 0.27, 1.3},
        {1, 1, 0.4, 0.2375},
        {1, 1, 0.53, 1.149},
        {1, 1, 0.9, 0.52},
        {1, 1, 1.0, 0.35},
        {1, 1, 0.30, 0.5 * (1.3 + 0.2375)},
        {0, 0, 0.2, 1.3},
        {0, 0, 0.4, 0.95},
        {0, 0, 0.53, 1.242},
        {0, 0, 0.9, 1.76},
        {0, 0, 1.0, 1.9},
        {0, 0, 0.5, 0.5 * (0.95 + 1.242)},
        {5, -3, 0.4, 0.95}, // out-of-range controls are clamped
    };
    for (const auto& c : cases)
        EXPECT_NEAR(vocalith::larynx_profile(c.tau, c.epi, c.vent), c.expected, 1e-12)
            << c.epi << "," << c.vent << " at " << c.tau;
}

namespace {
// Samples at positions 2, 3, 4, 5 with areas 1, 2, 3, 4 behind a 2 cm larynx.
HumanFrame ramp() {
    HumanFrame f;
    for (int i = 0; i < 4; ++i) {
        vocalith::GridSample gs;
        gs.position = 2.0 + i;
        gs.area = 1.0 + i;
        f.samples.push_back(gs);
    }
    return f;
}
} // namespace

TEST(AreaAt, LarynxBlendAndSampleInterpolation) {
    const HumanFrame f = ramp();
    const LarynxData lx{2.0, 1.2, 0.0, 0.0};
    const double s2 = 1.44;
    struct Case {
        double x, expected;
    } cases[] = {
        {0.2, 1.3 * s2},                                                  // larynx profile
        {1.8, vocalith::larynx_profile(0.9, 0, 0) * s2},                  // last unblended point
        {1.9, 0.5 * vocalith::larynx_profile(0.95, 0, 0) * s2 + 0.5 * 1}, // halfway blended
        {2.0, 1.0},                                                       // first sample
        {3.25, 2.25},
        {4.5, 3.5},
        {9.0, 4.0}, // last area beyond the last sample
    };
    for (const auto& c : cases) EXPECT_NEAR(vocalith::area_at(f, lx, c.x), c.expected, 1e-12) << c.x;
    // Without samples the tract beyond the larynx is closed and the larynx is not blended.
    EXPECT_EQ(vocalith::area_at(HumanFrame{}, lx, 3.0), 0.0);
    EXPECT_NEAR(vocalith::area_at(HumanFrame{}, lx, 1.95), vocalith::larynx_profile(0.975, 0, 0) * s2, 1e-12);
}

TEST(Resample, HarmonicMeanAndOpenArea) {
    const HumanFrame f = ramp();
    const LarynxData lx{2.0, 1.0, 0.0, 0.0};
    std::array<double, 2> areas{}, open{};
    vocalith::resample(f, 3.0, 5.0, 2, lx, areas, open);
    // Section 0 spans [3, 4]: areas 2 + (l + 0.5)/8.
    double inv = 0.0;
    for (int l = 0; l < 8; ++l) inv += 1.0 / (2.0 + (l + 0.5) / 8.0);
    EXPECT_NEAR(areas[0], 8.0 / inv, 1e-12);
    // The sample at position 3 lies in section 0 and is the smallest value met.
    EXPECT_NEAR(open[0], 2.0, 1e-12);
    // Sample at 4 counts for section 1 too (shared boundary).
    EXPECT_NEAR(open[1], 3.0, 1e-12);
    EXPECT_GT(areas[1], 3.0);
}

TEST(Resample, ClosuresAndZeroSections) {
    HumanFrame f = ramp();
    const LarynxData lx{2.0, 1.0, 0.0, 0.0};
    // A sample of area 1e-5 closes its section even though the evaluation points are open.
    f.samples[1].area = 1e-5; // position 3, between samples of area 1 and 3
    std::array<double, 4> areas{-1, -1, -1, -1}, open{-1, -1, -1, -1};
    vocalith::resample(f, 2.0, 6.0, 4, lx, areas, open);
    EXPECT_EQ(areas[0], 0.0); // [2, 3] holds the sample at 3
    EXPECT_EQ(areas[1], 0.0); // [3, 4] too
    EXPECT_GT(areas[2], 0.0);
    EXPECT_EQ(open[0], 0.0);
    // The last section's end is extended so a sample exactly at b counts.
    f = ramp();
    f.samples[3].area = 0.0;
    vocalith::resample(f, 2.0, 5.0, 3, lx, areas, open);
    EXPECT_EQ(areas[2], 0.0);
    // n = 0 writes nothing.
    areas.fill(-1);
    vocalith::resample(f, 2.0, 5.0, 0, lx, areas, open);
    EXPECT_EQ(areas[0], -1.0);
    // Never writes past the caller's arrays.
    std::array<double, 2> small{}, small_open{};
    vocalith::resample(ramp(), 2.0, 5.0, 10, lx, small, small_open);
    EXPECT_GT(small[1], 0.0);
}

TEST(Resample, DegenerateFramesStayInRange) {
    const LarynxData lx{2.0, 1.0, 0.0, 0.0};
    std::array<double, 3> areas{}, open{};
    // No samples: the larynx run is open, anything beyond it closed.
    vocalith::resample(HumanFrame{}, 0.0, 2.0, 1, lx, areas, open);
    EXPECT_GT(areas[0], 0.0);
    vocalith::resample(HumanFrame{}, 2.0, 3.0, 1, lx, areas, open);
    EXPECT_EQ(areas[0], 0.0);
    // Non-finite positions and run ends propagate without reading out of range.
    HumanFrame f = ramp();
    f.samples[2].position = std::numeric_limits<double>::quiet_NaN();
    vocalith::resample(f, 2.0, 6.0, 3, lx, areas, open);
    vocalith::resample(ramp(), 2.0, std::numeric_limits<double>::quiet_NaN(), 3, lx, areas, open);
    vocalith::resample(ramp(), 2.0, std::numeric_limits<double>::infinity(), 3, lx, areas, open);
    SUCCEED();
}
