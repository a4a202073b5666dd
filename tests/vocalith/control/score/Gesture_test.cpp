/*
 * Checks the times a gesture derives from its fields and the envelope computed from them: zero up
 * to the start, a cosine rise to the onset, full strength until releaseAt and a cosine fall to the
 * end. Weight plays no part in the envelope, which peaks at 1 although the shared gesture weighs
 * 2.0.
 */
#include "control/score/Gesture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace vocalith {
namespace {

Gesture ramp_gesture() {
    Gesture g;
    g.attack = 0.1;
    g.onset = 1.0;
    g.releaseAt = 2.0;
    g.release = 0.2;
    g.weight = 2.0;
    return g;
}

TEST(Gesture, DerivedTimes) {
    Gesture g = ramp_gesture();
    EXPECT_DOUBLE_EQ(g.start(), 0.9);
    EXPECT_DOUBLE_EQ(g.end(), 2.2);
    EXPECT_DOUBLE_EQ(g.keep_until(), 2.2);
    // Linger extends only keep_until: 2.2 + 0.5 = 2.7.
    g.linger = 0.5;
    EXPECT_DOUBLE_EQ(g.keep_until(), 2.7);
    EXPECT_FALSE(g.is_rate_gesture());
    g.rate = 0.0;
    EXPECT_FALSE(g.is_rate_gesture());
    g.rate = 3.0;
    EXPECT_TRUE(g.is_rate_gesture());
    for (double t : g.targets) EXPECT_TRUE(std::isnan(t));
}

TEST(Gesture, EnvelopeRisesHoldsAndFalls) {
    const Gesture g = ramp_gesture();
    // At 0.925 a quarter of the rise is over, giving 0.5 - 0.5 * cos(pi / 4), about 0.146.
    struct Case {
        double now, env;
    } cases[] = {
        {0.0, 0.0}, {0.9, 0.0}, {0.95, 0.5}, {0.925, 0.5 - 0.5 * std::cos(std::numbers::pi * 0.25)},
        {1.0, 1.0}, {1.5, 1.0}, {2.0, 1.0},  {2.05, 0.5 + 0.5 * std::cos(std::numbers::pi * 0.25)},
        {2.1, 0.5}, {2.2, 0.0}, {3.0, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(envelope(g, c.now), c.env, 1e-12) << c.now;
}

TEST(Gesture, ZeroLengthRampsAreSafe) {
    Gesture g;
    g.onset = 1.0;
    g.releaseAt = 1.0;
    g.weight = 1.0;
    EXPECT_EQ(envelope(g, 1.0), 0.0); // start = end = 1: nothing to sound
    g.releaseAt = 2.0;
    // The start itself is still silent; without an attack, full strength follows immediately after
    // it.
    EXPECT_EQ(envelope(g, 1.0), 0.0);
    EXPECT_EQ(envelope(g, 1.0000001), 1.0);
    EXPECT_EQ(envelope(g, 2.0), 0.0);
    g.attack = 1e-9; // shorter than the divisor floor
    g.release = 1e-9;
    const double e = envelope(g, 1.0 - 5e-10);
    EXPECT_TRUE(std::isfinite(e));
    EXPECT_GE(e, 0.0);
    EXPECT_LE(e, 1.0);
}

TEST(Gesture, NonFiniteTimesGiveNoStrength) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Gesture g = ramp_gesture();
    EXPECT_EQ(envelope(g, nan), 0.0);
    g.onset = nan;
    EXPECT_EQ(envelope(g, 1.5), 0.0);
}

} // namespace
} // namespace vocalith
