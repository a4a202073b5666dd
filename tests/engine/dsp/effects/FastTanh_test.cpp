#include "effects/FastTanh.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

float FromBits(uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Every 61st float from the smallest subnormal up to 20 (beyond, both sides are 1 in float), both signs.
TEST(FastTanh, StaysWithinOneMillionthOfTheLibraryTanhEverywhere) {
    double worst = 0.0;
    float worstAt = 0.0f;
    for (uint32_t bits = 1; FromBits(bits) <= 20.0f; bits += 61) {
        for (const float x : {FromBits(bits), -FromBits(bits)}) {
            const double error =
                std::fabs(static_cast<double>(Orvane::FastTanh(x)) - std::tanh(static_cast<double>(x)));
            if (error > worst) {
                worst = error;
                worstAt = x;
            }
        }
    }
    EXPECT_LE(worst, 1e-6) << "at " << worstAt;
}

TEST(FastTanh, KeepsRelativePrecisionForQuietSignals) {
    // A feedback path must not quantise a -140 dB echo: near zero the error is relative.
    for (const float x : {1e-30f, 3e-12f, 1e-7f, 2.5e-4f, 0.01f, 0.3f}) {
        EXPECT_NEAR(Orvane::FastTanh(x) / std::tanh(static_cast<double>(x)), 1.0, 1e-6) << x;
        EXPECT_EQ(Orvane::FastTanh(-x), -Orvane::FastTanh(x)) << x;
    }
    EXPECT_EQ(Orvane::FastTanh(0.0f), 0.0f);
}

TEST(FastTanh, SaturatesAndPassesNaN) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_NEAR(Orvane::FastTanh(inf), 1.0f, 1e-7f);
    EXPECT_NEAR(Orvane::FastTanh(-inf), -1.0f, 1e-7f);
    EXPECT_NEAR(Orvane::FastTanh(3.0e38f), 1.0f, 1e-7f);
    EXPECT_TRUE(std::isnan(Orvane::FastTanh(std::numeric_limits<float>::quiet_NaN())));
}

TEST(FastTanh, BlockGivesEveryValueWhatTheSingleFormGives) {
    // Results must not depend on where a value falls in a block (or on the block's length).
    std::vector<float> values;
    for (int i = -700; i <= 700; ++i) values.push_back(static_cast<float>(i) * 0.0137f);
    for (const int32_t n : {1, 3, 4, 7, 1401}) {
        std::vector<float> block(values.begin(), values.begin() + n);
        Orvane::FastTanhInPlace(block.data(), n);
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(block[static_cast<size_t>(i)], Orvane::FastTanh(values[static_cast<size_t>(i)]));
    }
}

} // namespace
