/*
 * Steps a chord envelope call by call through its linear rise, its curved fall and a new strike on
 * the way down. The two rates are the share of a segment covered per Process call, so 0.25 means
 * four calls, and the strike's own call already counts as the first.
 */
#include "reson/ChordEnvelope.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(ChordEnvelope, StartsFinishedAndSilent) {
    reson::ChordEnvelope envelope;
    envelope.Init();
    EXPECT_TRUE(envelope.finished());
    for (int i = 0; i < 5; ++i) {
        envelope.Process(false, 0.1f, 0.1f);
        EXPECT_EQ(envelope.value(), 0.0f);
    }
}

TEST(ChordEnvelope, RisesLinearlyThenFallsWithAQuarticCurve) {
    reson::ChordEnvelope envelope;
    envelope.Init();
    envelope.Process(true, 0.25f, 0.25f);
    EXPECT_FLOAT_EQ(envelope.value(), 0.25f);
    for (float expected : {0.5f, 0.75f, 1.0f}) {
        envelope.Process(false, 0.25f, 0.25f);
        EXPECT_FLOAT_EQ(envelope.value(), expected);
    }
    for (float left : {0.75f, 0.5f, 0.25f, 0.0f}) {
        envelope.Process(false, 0.25f, 0.25f);
        EXPECT_FLOAT_EQ(envelope.value(), std::pow(left, 4.0f));
    }
    // The level reaches zero one call before the envelope reports that it has finished.
    EXPECT_FALSE(envelope.finished());
    envelope.Process(false, 0.25f, 0.25f);
    EXPECT_TRUE(envelope.finished());
    EXPECT_EQ(envelope.value(), 0.0f);
}

TEST(ChordEnvelope, RestrikeRisesFromTheCurrentLevel) {
    reson::ChordEnvelope envelope;
    envelope.Init();
    envelope.Process(true, 1.0f, 0.5f);
    envelope.Process(false, 1.0f, 0.5f); // half-way down: 0.5^4
    const float level = envelope.value();
    ASSERT_FLOAT_EQ(level, 0.0625f);
    envelope.Process(true, 0.5f, 0.5f);
    // The rise covers half of what is left to 1: 0.0625 + 0.9375 * 0.5 = 0.53125.
    EXPECT_FLOAT_EQ(envelope.value(), level + (1.0f - level) * 0.5f);
    EXPECT_EQ(envelope.segment(), 0);
}

} // namespace
