// The span checks that let the chain skip work: a wrong verdict would skip a limiter or a mix
// that changes the samples, so every lane position and the scalar remainder must count.
#include "dspkit/SampleChecks.h"

#include "dspkit/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace {

using dspkit::AllPositiveZero;
using dspkit::AllWithin;

TEST(SampleChecks, OneOffendingSampleAnywhereFailsTheSpan) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The lengths fall below, on and just past a multiple of four, so a bad sample is tried in
    // whole groups as well as in leftovers of one and three.
    for (int n : {1, 3, 4, 5, 64, 67}) {
        std::vector<float> x(static_cast<size_t>(n), 0.0f);
        EXPECT_TRUE(AllPositiveZero(x.data(), n)) << n;
        EXPECT_TRUE(AllWithin(x.data(), n, 0.85f)) << n;
        for (int at = 0; at < n; ++at) {
            // Negative zero compares equal to zero, so only a look at the bits rejects it. 1e-38
            // is subnormal and would pass if such values were flushed to zero.
            for (const float bad : {-0.0f, 1e-38f, 0.3f}) {
                x[static_cast<size_t>(at)] = bad;
                EXPECT_FALSE(AllPositiveZero(x.data(), n)) << n << " " << at << " " << bad;
            }
            // NaN makes every ordered comparison false, so a check that only searched for
            // magnitudes above the limit would let it through.
            for (const float bad : {0.86f, -0.86f, nan, inf, -inf}) {
                x[static_cast<size_t>(at)] = bad;
                EXPECT_FALSE(AllWithin(x.data(), n, 0.85f)) << n << " " << at << " " << bad;
            }
            // The limit itself is allowed, on both sides.
            for (const float fine : {0.85f, -0.85f, -0.0f}) {
                x[static_cast<size_t>(at)] = fine;
                EXPECT_TRUE(AllWithin(x.data(), n, 0.85f)) << n << " " << at << " " << fine;
            }
            // Clearing the sample keeps a single offender in the span at the next position.
            x[static_cast<size_t>(at)] = 0.0f;
        }
    }
}

// The span sanitiser gives what Sanitize gives sample by sample, bit for bit, at every lane position
// and in the remainder, in place and into another buffer.
TEST(SampleChecks, SanitizeSpanMatchesSanitizeBitForBit) {
    const float cases[] = {0.0f,
                           -0.0f,
                           1e-45f,
                           -1e-40f,
                           0.3f,
                           -2.5f,
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::quiet_NaN()};
    // Only the lengths 24 and 27 are long enough to hold all twelve cases; the short ones exercise
    // the leftovers.
    for (int n : {1, 3, 4, 5, 24, 27}) {
        std::vector<float> in(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            in[static_cast<size_t>(i)] = cases[static_cast<size_t>(i) % std::size(cases)];
        for (int shift = 0; shift < 4; ++shift) {
            // The rotations add up to offsets of 0, 1, 3 and 6, which are 0, 1, 3 and 2 modulo
            // four. At length 24 each case therefore passes through all four lane positions.
            std::rotate(in.begin(), in.begin() + (shift % n), in.end());
            // The fill of 7 exposes any output sample that was never written.
            std::vector<float> out(in.size(), 7.0f), inPlace = in;
            dspkit::SanitizeSpan(in.data(), out.data(), n);
            dspkit::SanitizeSpan(inPlace.data(), inPlace.data(), n);
            for (int i = 0; i < n; ++i) {
                const float want = dspkit::Sanitize(in[static_cast<size_t>(i)]);
                // Comparing bits tells 0.0 from -0.0, which a float comparison treats as equal.
                EXPECT_EQ(std::bit_cast<uint32_t>(out[static_cast<size_t>(i)]), std::bit_cast<uint32_t>(want))
                    << n << " " << i;
                EXPECT_EQ(std::bit_cast<uint32_t>(inPlace[static_cast<size_t>(i)]),
                          std::bit_cast<uint32_t>(want))
                    << n << " " << i;
            }
        }
    }
}

} // namespace
