#include "dspkit/Random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, FirstDrawFromTheInitialStateIsTheAdvancedState) {
    EXPECT_EQ(dspkit::Random::kInitialState, 33u);
    dspkit::Random::Seed(dspkit::Random::kInitialState);
    EXPECT_EQ(dspkit::Random::GetWord(), 1068833548u);
    EXPECT_EQ(dspkit::Random::State(), 1068833548u);
}

TEST(Random, SeedingReplaysTheSameSequence) {
    dspkit::Random::Seed(12345);
    uint32_t first[8];
    for (uint32_t& w : first) w = dspkit::Random::GetWord();
    dspkit::Random::Seed(12345);
    for (uint32_t w : first) EXPECT_EQ(dspkit::Random::GetWord(), w);
}

TEST(Random, FloatIsTheNewStateScaledToTheUnitInterval) {
    dspkit::Random::Seed(33);
    const float f = dspkit::Random::GetFloat();
    EXPECT_FLOAT_EQ(f, 1068833548.0f / 4294967296.0f);
    EXPECT_EQ(dspkit::Random::State(), 1068833548u);
}

TEST(Random, FloatNeverReachesOne) {
    EXPECT_EQ(dspkit::Random::WordToFloat(0u), 0.0f);
    EXPECT_LT(dspkit::Random::WordToFloat(0xFFFFFFFFu), 1.0f);
    EXPECT_LT(dspkit::Random::WordToFloat(0xFFFFFF80u), 1.0f);
    EXPECT_GT(dspkit::Random::WordToFloat(0xFFFFFF80u), 0.99999f);
}

TEST(Random, DrawsAreSpreadOverTheUnitInterval) {
    dspkit::Random::Seed(33);
    int buckets[10] = {};
    const int draws = 100000;
    for (int i = 0; i < draws; ++i) {
        const float x = dspkit::Random::GetFloat();
        ASSERT_GE(x, 0.0f);
        ASSERT_LT(x, 1.0f);
        ++buckets[static_cast<int>(x * 10.0f)];
    }
    for (int count : buckets) EXPECT_NEAR(count, draws / 10, draws / 100);
}

} // namespace
