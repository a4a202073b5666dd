/*
 * Pins down the random generator bit by bit, then by its statistics. Each uniform draw advances a
 * 32-bit counter and hashes it, so the state after any number of draws can be computed directly.
 */
#include "sources/glottis/Mulberry32.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vocalith {
namespace {

TEST(Mulberry32, HashesTheAdvancedCounter) {
    Mulberry32 g{0};
    // Worked by hand for state 0x6D2B79F5 (seed 0 advanced once) in 32-bit arithmetic.
    std::uint32_t z = 0x6D2B79F5u;
    z = (z ^ (z >> 15)) * (z | 1u);
    z ^= z + (z ^ (z >> 7)) * (z | 61u);
    z ^= z >> 14;
    // Dividing a 32-bit integer by 2^32 is exact in a double and keeps the result below 1, so
    // equality is a fair test.
    EXPECT_EQ(g.uniform(), z / 4294967296.0);
    EXPECT_EQ(g.state, 0x6D2B79F5u);
    g.uniform();
    // Two steps: 2 * 0x6D2B79F5 = 0xDA56F3EA, which still fits in 32 bits.
    EXPECT_EQ(g.state, 0xDA56F3EAu);
}

TEST(Mulberry32, SameSeedSameSequenceDifferentSeedDifferent) {
    Mulberry32 a{4242}, b{4242}, c{777};
    int differ = 0;
    for (int i = 0; i < 100; ++i) {
        const double x = a.uniform();
        EXPECT_EQ(x, b.uniform());
        differ += x != c.uniform();
    }
    EXPECT_GT(differ, 95);
}

TEST(Mulberry32, UniformAndGaussianHaveTheirMoments) {
    Mulberry32 g{777};
    const int n = 200000;
    double sum = 0.0, lo = 1.0, hi = 0.0;
    for (int i = 0; i < n; ++i) {
        const double u = g.uniform();
        sum += u;
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    EXPECT_GE(lo, 0.0);
    EXPECT_LT(hi, 1.0);
    EXPECT_NEAR(sum / n, 0.5, 0.005);

    double m1 = 0.0, m2 = 0.0, extreme = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = g.gaussian();
        m1 += x;
        m2 += x * x;
        extreme = std::max(extreme, std::abs(x));
    }
    EXPECT_NEAR(m1 / n, 0.0, 0.01);
    EXPECT_NEAR(m2 / n, 1.0, 0.02);
    // Four uniforms sum to between 0 and 4 with mean 2 and variance 1/3. Scaling by the square
    // root of 3 gives unit variance and a hard limit of 2 * 1.7320508, about 3.46.
    EXPECT_LE(extreme, 2.0 * 1.7320508);
    // A Gaussian draw consumes exactly four values.
    Mulberry32 h{1};
    h.gaussian();
    EXPECT_EQ(h.state, 1u + 4u * Mulberry32::kIncrement);
}

} // namespace
} // namespace vocalith
