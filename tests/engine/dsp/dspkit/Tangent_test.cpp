/*
 * Measures three approximations of tan(pi f) against the library tangent, with f in cycles per
 * sample. Each must stay within its own relative tolerance over its range, and beyond that range
 * only their ranking is checked.
 */
#include "dspkit/Tangent.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// This needs f strictly between 0 and 0.5, where the exact value is positive and finite; at 0 it
// would divide by zero, so the sweep starts at 1e-4.
double RelativeError(float approx, double f) {
    const double exact = std::tan(3.14159265358979323846 * f);
    return std::fabs(approx - exact) / exact;
}

TEST(Tangent, EachApproximationHoldsOverItsRange) {
    struct Case {
        const char* name;
        float (*tangent)(float);
        double highest; // cycles per sample
        double tolerance;
    };
    const Case cases[] = {
        {"fast", [](float f) { return dspkit::TanFast(f); }, 8000.0 / 48000.0, 3e-3},
        {"medium", [](float f) { return dspkit::TanMedium(f); }, 8000.0 / 48000.0, 5e-4},
        {"accurate", [](float f) { return dspkit::TanAccurate(f); }, 8000.0 / 48000.0, 2e-4},
        {"medium, to a quarter", [](float f) { return dspkit::TanMedium(f); }, 0.25, 2.5e-3},
        {"accurate, to a quarter", [](float f) { return dspkit::TanAccurate(f); }, 0.25, 2.5e-3},
    };
    for (const Case& c : cases) {
        for (double f = 1e-4; f <= c.highest; f += 1e-3)
            ASSERT_LT(RelativeError(c.tangent(static_cast<float>(f)), f), c.tolerance)
                << c.name << " at " << f;
    }
}

TEST(Tangent, MoreTermsTrackTheTangentFurtherUp) {
    // 0.3 lies past the quarter where the tolerances end.
    const double f = 0.3;
    EXPECT_LT(RelativeError(dspkit::TanAccurate(0.3f), f), RelativeError(dspkit::TanMedium(0.3f), f));
    EXPECT_LT(RelativeError(dspkit::TanMedium(0.3f), f), RelativeError(dspkit::TanFast(0.3f), f));
}

} // namespace
