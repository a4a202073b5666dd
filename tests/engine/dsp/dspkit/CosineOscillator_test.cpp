#include "dspkit/CosineOscillator.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(CosineOscillator, SlowLfoCoefficientsMatchTheirClosedForm) {
    // 0.5 Hz and 0.3 Hz stepped every 32 samples at 48 kHz.
    dspkit::CosineOscillator slow, slower;
    slow.Init(0.5f * 32.0f / 48000.0f);
    slower.Init(0.3f * 32.0f / 48000.0f);
    EXPECT_NEAR(slow.coefficient(), 1.9999964f, 2e-7f);
    EXPECT_NEAR(slow.y1(), 0.4999991f, 1e-7f);
    EXPECT_NEAR(slower.coefficient(), 1.9999987f, 2e-7f);
    EXPECT_NEAR(slower.y1(), 0.49999967f, 1e-7f);
    EXPECT_EQ(slow.y0(), 0.5f);
    EXPECT_EQ(slow.Value(), 1.0f);
}

TEST(CosineOscillator, TracesARaisedCosineNearTheRequestedFrequency) {
    constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
    const float frequencies[] = {0.001f, 0.01f, 0.1f, 0.25f, 0.4f, 0.5f, 0.7f, 0.9f};
    for (float f : frequencies) {
        dspkit::CosineOscillator osc;
        osc.Init(f);
        // The coefficient approximates 2 cos(2 pi f) with a parabola (off by up to about 0.1)...
        EXPECT_NEAR(osc.coefficient(), 2.0 * std::cos(kTwoPi * f), 0.11) << f;
        // ...and the recursion then traces an exact raised cosine at the frequency it encodes.
        const double w = std::acos(osc.coefficient() / 2.0);
        for (int k = 0; k < 400; ++k)
            ASSERT_NEAR(osc.Next(), 0.5 + 0.5 * std::cos(w * k), 1e-4) << "f " << f << " step " << k;
    }
}

TEST(CosineOscillator, HalfCycleAlternatesExactly) {
    dspkit::CosineOscillator osc;
    osc.Init(0.5f);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(osc.Next(), k % 2 == 0 ? 1.0f : 0.0f);
}

} // namespace
