// The meter's held peak and where its parts go, against the behaviour a user sees at 20 updates a
// second.
#include "model/PeakHold.h"

#include <gtest/gtest.h>

namespace {

using MirelumeFX::InputMeterLayout;
using MirelumeFX::PeakHold;

// Exercises the meter's arithmetic with no widget, facade or clock: each update is given its time
// as an argument, normally kStep apart. PeakHold takes a level and a time and returns the held
// peak, which then goes with the level into InputMeterLayout::of to place bar and tick. The peak
// holds for 1.5 s after a maximum, then drops 0.05 per update, but not below the live level.
constexpr double kStep = 0.05;

TEST(PeakHold, BurstThenSilenceHoldsThenFallsOneStepPerUpdateAndHidesFromTheSixteenth) {
    PeakHold hold;
    EXPECT_FLOAT_EQ(hold.update(0.8f, 10.0), 0.8f);
    // Held through 1.5 s, the update exactly at 1.5 s included.
    for (int i = 1; i <= 30; ++i) EXPECT_FLOAT_EQ(hold.update(0.0f, 10.0 + i * kStep), 0.8f) << i;
    std::vector<float> decay;
    for (int i = 31; i <= 50; ++i) decay.push_back(hold.update(0.0f, 10.0 + i * kStep));
    EXPECT_NEAR(decay[0], 0.75f, 1e-5);
    EXPECT_NEAR(decay[1], 0.70f, 1e-5);
    EXPECT_NEAR(decay[2], 0.65f, 1e-5);
    for (std::size_t i = 0; i < decay.size(); ++i) {
        const bool shown = InputMeterLayout::of(0.0f, decay[i], 88.0f).tickShown;
        // Fifteen steps down leave 0.8 - 0.75 = 0.05, still shown; the sixteenth reaches 0 and
        // hides the tick.
        EXPECT_EQ(shown, i < 15) << "decaying update " << i + 1 << " peak " << decay[i];
    }
    EXPECT_FLOAT_EQ(decay.back(), 0.0f);
}

TEST(PeakHold, DecayStopsAtTheLiveLevelAndANewMaximumReArms) {
    PeakHold hold;
    hold.update(0.8f, 0.0);
    EXPECT_NEAR(hold.update(0.78f, 1.6), 0.78f, 1e-6); // the level is above value - 0.05
    // 0.78 - 0.05 = 0.73, above the live 0.7. Had meeting the live level at 1.6 started a new
    // hold, this would still be 0.78.
    EXPECT_NEAR(hold.update(0.7f, 1.65), 0.73f, 1e-5); // still falling: not re-armed by the decay
    EXPECT_FLOAT_EQ(hold.update(0.9f, 2.0), 0.9f);
    EXPECT_FLOAT_EQ(hold.update(0.1f, 3.5), 0.9f); // exactly 1.5 s after the new maximum
    // 1.5625 s after the maximum, so the fall has begun: 0.9 - 0.05 = 0.85. The step is per update
    // and does not scale with the time passed.
    EXPECT_NEAR(hold.update(0.1f, 3.5625), 0.85f, 1e-6);
}

TEST(PeakHold, FirstSilentUpdateReArmsAtZeroWithNoTickAndSteadyInputKeepsTheTickAtTheBarEnd) {
    PeakHold hold;
    EXPECT_FLOAT_EQ(hold.update(0.0f, 0.0), 0.0f);
    EXPECT_FALSE(InputMeterLayout::of(0.0f, 0.0f, 88.0f).tickShown);
    // The 100 updates span almost 5 s, far beyond the hold, so the tick stays put because the live
    // level supports the peak.
    for (int i = 0; i < 100; ++i) {
        const float peak = hold.update(0.5f, i * kStep);
        const auto at = InputMeterLayout::of(0.5f, peak, 88.0f);
        ASSERT_FLOAT_EQ(at.barWidth, 44.0f);
        ASSERT_TRUE(at.tickShown);
        ASSERT_FLOAT_EQ(at.tickX, 43.25f);
    }
}

TEST(InputMeterLayout, ClampsLevelsAndCentresTheTickWithoutLeavingTheMeter) {
    struct Case {
        float level, peak, bar;
        bool tick;
        float tickX;
    };
    // Bar is the clamped level times 88, and tick is the peak times 88 less 0.75: a peak of 0.011
    // gives 0.968 - 0.75 = 0.218. A peak of exactly 0.01 is not shown, so the threshold is strict.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, false, 0.0f},      {1.0f, 1.0f, 88.0f, true, 87.25f},
        {2.5f, 1.0f, 88.0f, true, 87.25f},    {-0.3f, 0.0f, 0.0f, false, 0.0f},
        {0.005f, 0.005f, 0.44f, false, 0.0f}, {0.0f, 0.011f, 0.0f, true, 0.218f},
        {0.0f, 0.01f, 0.0f, false, 0.13f},
    };
    for (const Case& c : cases) {
        const auto at = InputMeterLayout::of(c.level, c.peak, 88.0f);
        EXPECT_NEAR(at.barWidth, c.bar, 1e-4) << c.level;
        EXPECT_EQ(at.tickShown, c.tick) << c.peak;
        // The position matters just when the tick is drawn; for hidden ticks the table's tickX is
        // not compared.
        if (c.tick) {
            EXPECT_NEAR(at.tickX, c.tickX, 1e-4) << c.peak;
        }
    }
    // NaN fails both comparisons of an ordinary clamp and would pass straight through into the
    // bar's width.
    EXPECT_FLOAT_EQ(InputMeterLayout::clampLevel(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

} // namespace
