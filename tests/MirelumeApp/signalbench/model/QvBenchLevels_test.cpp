// Levels and the smoothers' edge cases: a window's peak and rms, the peak meter's fall and hold
// over ticks, the rms smoother, the one-pole rules, the auto-range and the 8 Hz readout clock.
#include "signalbench/model/QvBenchLevels.h"
#include "signalbench/model/QvBenchSmoothers.h"
#include "AppTestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

using namespace MirelumeApp;

using app_test::kInf;
using app_test::kNaN;

// Feeds fixed sample windows and time steps to the level helpers and compares their public state
// with values worked out by hand. A window of one or two runs is reduced to a peak and an rms; the
// meters, smoothers and scale follower take such linear values together with a step in seconds.
// They keep state from one update to the next, so an expectation depends on the number and order
// of the updates before it. Missing, non-finite and oversized inputs are mixed in to pin down what
// they leave in that state.
TEST(QvBenchMeters, Measure) {
    EXPECT_EQ(QvBenchMeters::measure({}, {}), (QvStageLevel{0.0f, 0.0f}));
    const std::vector<float> left{0.5f, -1.0f};
    const QvStageLevel a = QvBenchMeters::measure(left, {});
    EXPECT_EQ(a.peak, 1.0f);
    EXPECT_FLOAT_EQ(a.rms, std::sqrt(0.625f));
    // Both runs count together.
    const std::vector<float> right{0.0f, 0.25f};
    const QvStageLevel b = QvBenchMeters::measure(left, right);
    EXPECT_EQ(b.peak, 1.0f);
    EXPECT_FLOAT_EQ(b.rms, std::sqrt((0.25f + 1.0f + 0.0625f) / 4.0f));
}

// Ticks of 1/60 s: a -6 dBFS peak, then silence.
TEST(QvPeakBallistics, FallsTwelveDbASecondAndHoldsForOneAndAHalf) {
    QvPeakBallistics meter;
    const float minus6 = std::pow(10.0f, -6.0f / 20.0f);
    meter.update(minus6, 1 / 60.0);
    EXPECT_NEAR(meter.displayDb, -6.0f, 1e-4f);
    EXPECT_NEAR(meter.holdDb, -6.0f, 1e-4f);
    struct Check {
        int tick;
        float display;
        float hold;
    };
    // At 12 dB a second, 30 silent ticks are 0.5 s and 6 dB, hence -12. Ticks 89 and 91 sit on
    // either side of 1.5 s, because the summed steps could round either way at tick 90. Once
    // released, the hold goes to the silent input, not to the falling display.
    const std::vector<Check> checks{{30, -12.0f, -6.0f},
                                    {60, -18.0f, -6.0f},
                                    {89, -23.8f, -6.0f},
                                    {91, -24.2f, -kInf},
                                    {150, -36.0f, -kInf}};
    // The count runs on between rows, so the rows must stay in rising order.
    int tick = 0;
    for (const Check& c : checks) {
        while (tick < c.tick) {
            meter.update(0.0f, 1 / 60.0);
            ++tick;
        }
        SCOPED_TRACE(c.tick);
        EXPECT_NEAR(meter.displayDb, c.display, 1e-3f);
        if (std::isinf(c.hold)) {
            EXPECT_EQ(meter.holdDb, c.hold);
        } else {
            EXPECT_NEAR(meter.holdDb, c.hold, 1e-4f);
        }
    }

    // A louder peak during the hold replaces it and starts its age again.
    QvPeakBallistics held;
    held.update(minus6, 1 / 60.0);
    for (int i = 0; i < 60; ++i) held.update(0.1f, 1 / 60.0);
    held.update(1.0f, 1 / 60.0);
    EXPECT_EQ(held.holdDb, 0.0f);
    EXPECT_EQ(held.holdAge, 0.0);
    for (int i = 0; i < 60; ++i) held.update(0.1f, 1 / 60.0);
    EXPECT_EQ(held.holdDb, 0.0f) << "1 s after the louder peak";
    EXPECT_NEAR(held.displayDb, -12.0f, 1e-3f);
}

TEST(QvPeakBallistics, StepsThatAreNotFiniteOrHugeDropEverything) {
    for (double dt :
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 2e6}) {
        QvPeakBallistics meter;
        meter.update(1.0f, 1 / 60.0);
        // An input of 0.01 is -40 dB: the fall stops at the input level, however long the step.
        meter.update(0.01f, dt);
        EXPECT_NEAR(meter.displayDb, -40.0f, 1e-4f) << dt;
        EXPECT_NEAR(meter.holdDb, -40.0f, 1e-4f) << "the hold aged out at once";
    }
    QvPeakBallistics silent;
    silent.update(kNaN, 1 / 60.0);
    EXPECT_EQ(silent.displayDb, -kInf);
    silent.update(0.00001f, 1 / 60.0);
    EXPECT_EQ(silent.displayDb, -kInf) << "-100 dBFS is silence";
}

TEST(QvRmsSmoother, ApproachesTheSquareAndFlushesTinyPowers) {
    QvRmsSmoother s;
    // A single step of 0.3 s is one time constant, so the power covers 1 - 1/e of the way from 0
    // to 0.5 squared, about 0.158.
    s.update(0.5f, 0.3);
    EXPECT_NEAR(s.power, 0.25f * (1.0f - std::exp(-1.0f)), 1e-6f);
    for (int i = 0; i < 600; ++i) s.update(0.5f, 1 / 60.0);
    EXPECT_NEAR(s.db(), 20.0f * std::log10(0.5f), 1e-3f);
    // NaN counts as silence. Ten seconds of decay alone would leave about 1e-15, so the exact zero
    // below needs the flush.
    for (int i = 0; i < 600; ++i) s.update(kNaN, 1 / 60.0);
    EXPECT_EQ(s.power, 0.0f);
    EXPECT_EQ(s.db(), -kInf);
}

TEST(QvOnePole, TargetsAndSteps) {
    QvOnePole p;
    p.update(std::nullopt, 0.1, 0.2);
    p.update(kNaN, 0.1, 0.2);
    p.update(kInf, 0.1, 0.2);
    EXPECT_FALSE(p.seeded);
    p.update(0.7f, 0.1, 0.2);
    EXPECT_TRUE(p.seeded);
    EXPECT_EQ(p.value, 0.7f) << "the first valid target, exactly";
    p.update(1.7f, 0.2, 0.2);
    EXPECT_NEAR(p.value, 0.7f + (1.0f - std::exp(-1.0f)), 1e-6f);
    const float before = p.value;
    for (double dt :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        p.update(5.0f, dt, 0.2);
        EXPECT_EQ(p.value, before) << "no time, no step: " << dt;
    }
    p.update(std::nullopt, 0.1, 0.2);
    EXPECT_EQ(p.value, before);
    p.clear();
    p.update(-3.0f, 0.1, 0.2);
    EXPECT_EQ(p.value, -3.0f);

    QvAsymPole a;
    // The first target only seeds the pole at 0; the next two steps each last one time constant,
    // 0.02 s up and 0.25 s down.
    a.update(0.0f, 0.1, 0.02, 0.25);
    a.update(1.0f, 0.02, 0.02, 0.25);
    EXPECT_NEAR(a.value, 1.0f - std::exp(-1.0f), 1e-6f) << "rising with the rise time";
    const float top = a.value;
    a.update(0.0f, 0.25, 0.02, 0.25);
    EXPECT_NEAR(a.value, top * std::exp(-1.0f), 1e-6f) << "falling with the fall time";
}

TEST(QvScaleFollower, JumpsUpDecaysAndKeepsItsFloor) {
    QvScaleFollower f(0.05f, 1.2);
    f.update(0.01f, 1 / 60.0);
    EXPECT_EQ(f.value, 0.05f);
    f.update(1.0f, 1 / 60.0);
    EXPECT_EQ(f.value, 1.0f) << "a jump up is immediate";
    // 72 ticks are 1.2 s, so the 0.8 above the input shrinks to about 0.294 and the value to about
    // 0.494.
    for (int i = 0; i < 72; ++i) f.update(0.2f, 1 / 60.0);
    EXPECT_NEAR(f.value - 0.2f, 0.8f * std::exp(-1.0f), 1e-4f) << "the excess decays to 1/e in 1.2 s";
    for (float bad : {kNaN, -1.0f, kInf}) {
        QvScaleFollower g(0.05f, 1.2);
        g.update(bad, 1 / 60.0);
        EXPECT_EQ(g.value, 0.05f) << bad;
    }
}

TEST(QvReadoutClock, LatchesAtOnceThenEightTimesASecond) {
    QvReadoutClock clock;
    EXPECT_TRUE(clock.advance(1 / 60.0));
    int latches = 1;
    // A period of 1/8 s is 7.5 ticks, not a whole number, so the count over 10 s may be one off
    // from 80.
    for (int i = 1; i < 600; ++i) latches += clock.advance(1 / 60.0);
    EXPECT_NEAR(latches, 80, 1) << "10 s of 60 Hz ticks";

    QvReadoutClock slow;
    EXPECT_TRUE(slow.advance(0.0));
    EXPECT_TRUE(slow.advance(1.0));
    EXPECT_FALSE(slow.advance(1 / 60.0)) << "a long step leaves no backlog";
    EXPECT_FALSE(slow.advance(std::numeric_limits<double>::quiet_NaN()));
}

} // namespace
