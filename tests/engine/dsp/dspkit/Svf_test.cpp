#include "dspkit/Svf.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "dspkit/Tangent.h"

namespace {

using std::numbers::pi;

// Steady-state peak of the chosen output for a sine at frequency f (cycles per sample).
template <typename Output> float SteadyGain(dspkit::Svf filter, double f, Output output) {
    float peak = 0.0f;
    for (int i = 0; i < 40000; ++i) {
        const float y = output(filter, static_cast<float>(std::sin(2.0 * pi * f * i)));
        if (i >= 30000) peak = std::max(peak, std::fabs(y));
    }
    return peak;
}

TEST(Svf, NewFilterSitsAtOneHundredthWithQHundred) {
    const dspkit::Svf filter;
    EXPECT_EQ(filter.g, 0.03142751f);
    EXPECT_EQ(filter.r, 0.01f);
    EXPECT_EQ(filter.h, 0.9986998f);
    EXPECT_EQ(filter.s1, 0.0f);
    EXPECT_EQ(filter.s2, 0.0f);
    // The stored coefficients are those of the formulas, not arbitrary constants.
    EXPECT_NEAR(filter.g, dspkit::TanFast(0.01f), 1e-7f);
    EXPECT_NEAR(filter.h, 1.0f / (1.0f + filter.r * filter.g + filter.g * filter.g), 1e-7f);
}

TEST(Svf, InitRestoresTheFreshFilter) {
    dspkit::Svf filter;
    filter.SetGR(0.5f, 2.0f);
    filter.Tick(1.0f);
    filter.Init();
    EXPECT_EQ(filter.g, dspkit::Svf::kInitialG);
    EXPECT_EQ(filter.h, dspkit::Svf::kInitialH);
    EXPECT_EQ(filter.s1, 0.0f);
    EXPECT_EQ(filter.s2, 0.0f);
}

TEST(Svf, SetGRDerivesH) {
    dspkit::Svf filter;
    filter.SetGR(0.3f, 0.5f);
    EXPECT_FLOAT_EQ(filter.h, 1.0f / (1.0f + 0.5f * 0.3f + 0.09f));
}

TEST(Svf, LowPassPassesDcAndHighPassBlocksIt) {
    dspkit::Svf filter;
    filter.SetGR(dspkit::TanAccurate(0.05f), 1.4f);
    dspkit::Svf::Outputs y{};
    for (int i = 0; i < 5000; ++i) y = filter.Tick(1.0f);
    EXPECT_NEAR(y.low, 1.0f, 1e-5f);
    EXPECT_NEAR(y.band, 0.0f, 1e-5f);
    EXPECT_NEAR(y.high, 0.0f, 1e-5f);
}

TEST(Svf, ResponsesAtAndAwayFromTheCutoff) {
    const double f = 0.02;
    const float r = 0.5f; // Q 2
    dspkit::Svf filter;
    filter.SetGR(static_cast<float>(std::tan(pi * f)), r);
    // At the cutoff the band-pass peaks at Q and the low- and high-pass outputs both have gain Q.
    EXPECT_NEAR(SteadyGain(filter, f, [](dspkit::Svf& s, float x) { return s.BandPass(x); }), 1.0f / r,
                0.01f);
    EXPECT_NEAR(SteadyGain(filter, f, [](dspkit::Svf& s, float x) { return s.LowPass(x); }), 1.0f / r, 0.01f);
    EXPECT_NEAR(SteadyGain(filter, f, [](dspkit::Svf& s, float x) { return s.HighPass(x); }), 1.0f / r,
                0.01f);
    // Two octaves up, the 12 dB-per-octave low-pass is down about 24 dB.
    EXPECT_LT(SteadyGain(filter, 4 * f, [](dspkit::Svf& s, float x) { return s.LowPass(x); }), 0.08f);
}

TEST(Svf, BlockFilteringMatchesPerSampleFiltering) {
    std::vector<float> block(64);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::sin(0.3f * static_cast<float>(i));
    dspkit::Svf a, b;
    a.SetGR(0.2f, 0.7f);
    b = a;
    std::vector<float> expected = block;
    for (float& x : expected) x = a.LowPass(x);
    b.ProcessLowPass(block.data(), block.size());
    EXPECT_EQ(block, expected);
}

} // namespace
