// The span checks that let the chain skip work: a wrong verdict would skip a limiter or a mix
// that changes the samples, so every lane position and the scalar remainder must count.
#include "dspkit/SampleChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using dspkit::AllPositiveZero;
using dspkit::AllWithin;

TEST(SampleChecks, OneOffendingSampleAnywhereFailsTheSpan) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int n : {1, 3, 4, 5, 64, 67}) {
        std::vector<float> x(static_cast<size_t>(n), 0.0f);
        EXPECT_TRUE(AllPositiveZero(x.data(), n)) << n;
        EXPECT_TRUE(AllWithin(x.data(), n, 0.85f)) << n;
        for (int at = 0; at < n; ++at) {
            for (const float bad : {-0.0f, 1e-38f, 0.3f}) {
                x[static_cast<size_t>(at)] = bad;
                EXPECT_FALSE(AllPositiveZero(x.data(), n)) << n << " " << at << " " << bad;
            }
            for (const float bad : {0.86f, -0.86f, nan, inf, -inf}) {
                x[static_cast<size_t>(at)] = bad;
                EXPECT_FALSE(AllWithin(x.data(), n, 0.85f)) << n << " " << at << " " << bad;
            }
            for (const float fine : {0.85f, -0.85f, -0.0f}) {
                x[static_cast<size_t>(at)] = fine;
                EXPECT_TRUE(AllWithin(x.data(), n, 0.85f)) << n << " " << at << " " << fine;
            }
            x[static_cast<size_t>(at)] = 0.0f;
        }
    }
}

} // namespace
