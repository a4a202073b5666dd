// The generator's sequences are what makes a take replay as it was seen, so every draw form is
// pinned to exact values from a fresh generator per row.
#include "OrvaneKit/Simulations/SeededGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using OrvaneKit::SeededGenerator;

namespace {

// This is the step SplitMix64 adds to its state on each next() call.
constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

// How many next() calls a generator has made since it was seeded.
std::uint64_t drawsSince(std::uint64_t seed, const SeededGenerator& g) {
    // state = seed + k * golden (mod 2^64); golden is odd, so multiply by its inverse.
    std::uint64_t inverse = kGolden;
    // Newton's iteration doubles the number of correct low bits each time. An odd number is its
    // own inverse modulo 8, so it starts with 3 correct bits and has 96 after five rounds; six
    // cover all 64.
    for (int i = 0; i < 6; ++i) {
        inverse *= 2 - kGolden * inverse;
    }
    // Unsigned arithmetic wraps, so the count is right even when the state has passed 2^64 and is
    // smaller than the seed.
    return (g.state - seed) * inverse;
}

TEST(SeededGenerator, NextIsSplitMix64) {
    struct Row {
        std::uint64_t seed;
        std::vector<std::uint64_t> expected;
    };
    const Row rows[] = {
        {0, {0xe220a8397b1dcdafULL, 0x6e789e6aa1b965f4ULL, 0x06c45d188009454fULL}},
        {42, {0xbdd732262feb6e95ULL, 0x28efe333b266f103ULL, 0x47526757130f9f52ULL}},
        {0xdeadbeefcafebabeULL, {0x0d7d93560d1929d2ULL, 0x491dfb740e50d43fULL, 0x42722bf4473e5e7dULL}},
    };
    for (const auto& row : rows) {
        SeededGenerator g(row.seed);
        // Seeding stores the seed as it is and draws nothing; drawsSince relies on that.
        EXPECT_EQ(g.state, row.seed);
        for (auto value : row.expected) {
            EXPECT_EQ(g.next(), value) << "seed " << row.seed;
        }
    }
}

// A raw value is treated as a fraction of 2^64 and scaled by n. For seed 0 the first raw value is
// about 0.883 of the range, and 0.883 * 3 = 2.65 gives 2.
TEST(SeededGenerator, IndexDraws64) {
    struct Row {
        std::uint64_t seed;
        std::uint64_t n;
        std::vector<std::uint64_t> expected;
        std::uint64_t draws; // next() calls, more than the results when a draw was rejected
    };
    const Row rows[] = {
        {0, 3, {2, 1, 0}, 3},
        {7, 1000000007ULL, {389829751ULL, 16788294ULL, 900760686ULL}, 3},
        {7, (1ULL << 63) + 5, {8308050873407804677ULL, 2300599727732774153ULL, 3025973821841694592ULL}, 0},
        // Just above 2^63 about half of all raw values are rejected.
        {1,
         (1ULL << 63) + 1,
         {8955919645141445295ULL, 4098490376910890117ULL, 4097618618563484380ULL, 7036458801432265024ULL},
         0},
    };
    for (const auto& row : rows) {
        SeededGenerator g(row.seed);
        for (auto value : row.expected) {
            EXPECT_EQ(g.below(row.n), value) << "n " << row.n;
        }
        // Zero marks a row whose draw count is not checked.
        if (row.draws != 0) {
            EXPECT_EQ(drawsSince(row.seed, g), row.draws);
        }
    }
    SeededGenerator rejecting(1);
    for (int i = 0; i < 4; ++i) {
        rejecting.below((1ULL << 63) + 1);
    }
    // The state shows how many raw values were used: here six steps for four results, so two were
    // rejected. Changing the rejection rule would shift every later draw.
    EXPECT_EQ(rejecting.state, 0xb54cda58fbbee87fULL);
    EXPECT_GT(drawsSince(1, rejecting), 4u);
}

// The 32-bit form scales the low half of each raw value, so it differs from the 64-bit one for the
// same seed: with seed 0 and n = 3 the low half is 0.481 of its range, giving 1 instead of 2.
TEST(SeededGenerator, IndexDraws32) {
    struct Row {
        std::uint64_t seed;
        std::uint32_t n;
        std::vector<std::uint32_t> expected;
    };
    const Row rows[] = {
        {0, 3, {1, 1, 1}},
        {7, 3, {1, 2, 2}},
        {7, 0xfffffff1u, {1496452561u, 4097598989u, 3132172791u}},
        {1, 0x80000001u, {851932723u, 2107189935u, 1208648000u, 152289978u}},
    };
    for (const auto& row : rows) {
        SeededGenerator g(row.seed);
        for (auto value : row.expected) {
            EXPECT_EQ(g.below32(row.n), value) << "n " << row.n;
        }
    }
    SeededGenerator rejecting(1);
    for (int i = 0; i < 4; ++i) {
        rejecting.below32(0x80000001u);
    }
    // Eight steps for four results: half of the raw values were rejected.
    EXPECT_EQ(rejecting.state, 0xf1bbcdcbfa53e0a9ULL);
}

// Only 0 is possible, yet a value is still drawn, so code that picks from a single choice advances
// the sequence like any other pick.
TEST(SeededGenerator, BelowOneIsZeroAndStillConsumesADraw) {
    SeededGenerator g(5);
    SeededGenerator g32(5);
    for (std::uint64_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(g.below(1), 0u);
        EXPECT_EQ(g32.below32(1), 0u);
        EXPECT_EQ(drawsSince(5, g), i);
        EXPECT_EQ(drawsSince(5, g32), i);
    }
}

// For seed 0 unit() follows the high bits of the raw value, 0.883, while uniform(0, 1) follows the
// low half, 0.481. They are not interchangeable in a replay. Rows with unitForm set ignore a and
// b.
TEST(SeededGenerator, ClosedRangeAndUnitDraws) {
    struct Row {
        std::uint64_t seed;
        bool unitForm;
        float a, b;
        std::vector<float> expected;
    };
    const Row rows[] = {
        {0, false, 0.0f, 1.0f, {0.48092353343963623f, 0.6317352056503296f, 0.500141441822052f}},
        {123, false, -2.5f, 7.25f, {1.2654871940612793f, 6.657245635986328f, 5.553062438964844f}},
        {0, true, 0, 0, {0.8833107948303223f, 0.4315279722213745f, 0.02643376588821411f}},
        {9, true, 0, 0, {0.6823626756668091f, 0.7506948709487915f, 0.26532238721847534f}},
    };
    for (const auto& row : rows) {
        SeededGenerator g(row.seed);
        for (float value : row.expected) {
            EXPECT_EQ(row.unitForm ? g.unit() : g.uniform(row.a, row.b), value) << "seed " << row.seed;
        }
        // Three results must cost exactly three draws in both forms.
        EXPECT_EQ(drawsSince(row.seed, g), 3u);
    }
}

TEST(SeededGenerator, DegenerateRangeGivesItsValue) {
    SeededGenerator g(77);
    // Equal bounds must return the bound itself, unrounded, even at 1e20.
    for (float a : {0.0f, -3.5f, 1e20f}) {
        EXPECT_EQ(g.uniform(a, a), a);
    }
}

TEST(SeededGenerator, CopiesForkTheSequence) {
    SeededGenerator g(99);
    // Drawing once first makes the copy start in the middle of a sequence. Each copy then advances
    // its own state; if the two shared one, the paired next() calls would return different values.
    g.next();
    SeededGenerator fork = g;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g.next(), fork.next());
    }
    EXPECT_EQ(g, fork);
}

} // namespace
