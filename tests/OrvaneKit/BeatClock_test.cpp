// The beat clock fed with onsets and frame times as the fireflies renderer feeds it.
#include "OrvaneKit/BeatClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using OrvaneKit::BeatClock;

TEST(BeatClock, SteadyOnsetsSetThePeriodAndRaiseTheConfidence) {
    BeatClock clock;
    EXPECT_EQ(clock.frequency(), 2.0f);
    const std::vector<float> expected{0.0f, 0.0f, 0.18f, 0.3276f, 0.448632f};
    for (int i = 0; i <= 4; ++i) {
        const double t = 0.5 * i;
        clock.registerOnset(t);
        EXPECT_NEAR(clock.confidence(), expected[static_cast<std::size_t>(i)], 1e-6) << t;
        EXPECT_NEAR(clock.phase(), 0.0f, 1e-6) << t;
        EXPECT_FLOAT_EQ(clock.frequency(), 2.0f);
    }
}

TEST(BeatClock, IgnoresIntervalsOutsideTheTempoRange) {
    BeatClock clock;
    clock.registerOnset(0.0);
    clock.registerOnset(0.15); // too soon: only its time is kept
    clock.registerOnset(2.65); // 2.5 s later: too late
    EXPECT_EQ(clock.frequency(), 2.0f);
    clock.registerOnset(3.05); // 0.4 s: the first counted interval sets the period
    EXPECT_FLOAT_EQ(clock.frequency(), 2.5f);

    BeatClock doubled;
    doubled.registerOnset(0.0);
    doubled.registerOnset(0.5);
    doubled.registerOnset(1.5); // ratio 2: the period moves a quarter of the way, nothing else
    EXPECT_FLOAT_EQ(doubled.frequency(), 1.0f / 0.625f);
    EXPECT_EQ(doubled.confidence(), 0.0f);
    EXPECT_EQ(doubled.phase(), 0.0f);
}

TEST(BeatClock, AdvanceMovesThePhaseAndDecaysTheConfidence) {
    BeatClock clock;
    clock.registerOnset(0.0);
    clock.registerOnset(0.5);
    clock.registerOnset(1.0); // confidence 0.18
    clock.advance(10.0);      // the first advance only records the time
    EXPECT_EQ(clock.phase(), 0.0f);
    clock.advance(10.25);
    EXPECT_FLOAT_EQ(clock.phase(), 0.5f);
    EXPECT_NEAR(clock.confidence(), 0.18f * 0.9394131f, 1e-7);
    clock.advance(9.0); // backwards: only the time is recorded
    EXPECT_FLOAT_EQ(clock.phase(), 0.5f);
    clock.advance(9.1);
    EXPECT_NEAR(clock.phase(), 0.7f, 1e-6);

    // A non-finite time is ignored rather than stored.
    clock.advance(std::numeric_limits<double>::quiet_NaN());
    clock.registerOnset(std::numeric_limits<double>::infinity());
    clock.advance(9.2);
    EXPECT_NEAR(clock.phase(), 0.9f, 1e-6);
}

TEST(BeatClock, ConfirmingOnsetsPullThePhaseToTheNearerBeat) {
    // Phase 0.9 just before a beat moves forward; phase 0.1 just after moves back.
    struct Case {
        double advanceBy;
        float expected;
    };
    for (const Case& c : std::vector<Case>{{0.45, 0.9f}, {0.05, 0.1f}}) {
        BeatClock clock;
        for (int i = 0; i < 3; ++i) {
            clock.registerOnset(0.5 * i); // period 0.5, confidence 0.18
        }
        clock.advance(0.0);
        clock.advance(c.advanceBy);
        ASSERT_NEAR(clock.phase(), c.expected, 1e-6);
        const float before = clock.phase();
        clock.registerOnset(1.5); // confirming: confidence 0.3276, then the pull
        const float confidence = clock.confidence();
        const float correction = before > 0.5f ? 1.0f - before : -before;
        EXPECT_NEAR(clock.phase(), before + correction * 0.35f * confidence, 1e-6);
    }
}
