// The voice's own bow-friction and impact exciters and their noise generator.
#include "voice/ClassicExciters.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Orvane::ClassicExciters;

// Checks the noise generator and the friction and impact exciters by their statistics and levels,
// not by stored waveforms. The exciters add into the caller's buffer in 24-sample blocks, and Rms
// then compares stretches of the result. A test sets friction or hardness first and then calls
// Strike, which starts the bow and the impact burst. New instances produce the same noise
// sequence, so separate objects can be compared sample by sample.
double Rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(ClassicExciters, WhiteNoiseIsUniformInMinusOneToOne) {
    ClassicExciters exciters;
    constexpr int kCount = 200000;
    double sum = 0.0, squares = 0.0;
    // The limits start swapped so that the first sample replaces both of them.
    float lo = 1.0f, hi = -1.0f;
    for (int i = 0; i < kCount; ++i) {
        const float x = exciters.NextWhiteNoiseSample();
        sum += x;
        squares += static_cast<double>(x) * x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LT(hi, 1.0f);
    EXPECT_LT(lo, -0.999f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_NEAR(sum / kCount, 0.0, 0.01);
    // A uniform value between -1 and 1 has a mean square of 1/3, so this catches noise that has
    // the right range but the wrong spread.
    EXPECT_NEAR(squares / kCount, 1.0 / 3.0, 0.01);
}

TEST(ClassicExciters, FilteredNoiseIsTheSameNoiseLowPassed) {
    ClassicExciters white, open, narrow;
    double whiteSquares = 0.0, narrowSquares = 0.0;
    for (int i = 0; i < 48000; ++i) {
        const float w = white.NextWhiteNoiseSample();
        // At a coefficient of 1 the low-pass follows its input completely, so the output must
        // equal the white noise exactly.
        EXPECT_EQ(open.NextNoiseSample(1.0f), w);
        const float n = narrow.NextNoiseSample(0.05f);
        whiteSquares += static_cast<double>(w) * w;
        narrowSquares += static_cast<double>(n) * n;
    }
    // A one-pole at 0.05 keeps about 0.05 / (2 - 0.05) of white noise's power.
    EXPECT_NEAR(narrowSquares / whiteSquares, 0.05 / 1.95, 0.005);
}

TEST(ClassicExciters, ResetRestartsTheNoiseSequence) {
    ClassicExciters exciters;
    const float first = exciters.NextWhiteNoiseSample();
    // Moves the generator on, so the first value can return only if Reset really restarts the
    // sequence.
    exciters.NextWhiteNoiseSample();
    exciters.Reset();
    EXPECT_EQ(exciters.NextWhiteNoiseSample(), first);
}

// The bow swells toward its pressure while held and falls silent soon after it is lifted.
TEST(ClassicExciters, FrictionSwellsWhileHeldAndFadesAfterRelease) {
    ClassicExciters exciters;
    exciters.SetFriction(0.8f);
    exciters.Strike(1.0f, true);
    std::vector<float> out(9600, 0.0f);
    for (std::size_t i = 0; i < 4800; i += 24)
        exciters.RenderFriction(true, true, 0.5f, 0.5f, out.data() + i, 24);
    EXPECT_GT(exciters.frictionPressure(), 0.75f);
    // Measured over the second half of the hold, after the swell, to give a steady level for the
    // release to be compared with.
    EXPECT_GT(Rms(out, 2400, 4800), 0.02);
    for (std::size_t i = 4800; i < 9600; i += 24)
        exciters.RenderFriction(true, false, 0.5f, 0.5f, out.data() + i, 24);
    EXPECT_LT(Rms(out, 8400, 9600), 0.1 * Rms(out, 2400, 4800));
}

TEST(ClassicExciters, FrictionOffAddsNothingAndStopsTheBow) {
    struct Case {
        float friction;
        bool internalExciter;
    };
    // The first case turns the friction amount to zero; the second keeps it at 0.5 and switches
    // off the internal exciter instead.
    for (const Case c : {Case{0.0f, true}, Case{0.5f, false}}) {
        ClassicExciters exciters;
        exciters.SetFriction(0.5f);
        // Strikes with friction on, so there is a running bow for the render call to stop.
        exciters.Strike(1.0f, true);
        exciters.SetFriction(c.friction);
        // A non-zero fill shows both added sound and a buffer that was wrongly cleared.
        std::vector<float> out(24, 0.25f);
        exciters.RenderFriction(c.internalExciter, true, 0.5f, 0.5f, out.data(), out.size());
        EXPECT_EQ(out, std::vector<float>(24, 0.25f));
        EXPECT_EQ(exciters.frictionTransient(), 0.0f);
        EXPECT_EQ(exciters.frictionPressure(), 0.0f);
    }
}

TEST(ClassicExciters, ImpactIsADecayingBurstAfterAStrike) {
    ClassicExciters exciters;
    exciters.SetImpactHardness(0.7f);
    std::vector<float> out(4800, 0.0f);
    exciters.RenderImpact(out.data(), 24);
    EXPECT_EQ(Rms(out, 0, 24), 0.0); // nothing before a strike

    exciters.Strike(1.0f, true);
    // For hardness 0.7 this is 0.315 + 0.55 + 0.25 = 1.115, so the envelope may start above 1.
    EXPECT_NEAR(exciters.impactEnvelope(), (0.7f * 0.45f + 0.55f) + 0.25f, 1e-6);
    for (std::size_t i = 0; i < out.size(); i += 24) exciters.RenderImpact(out.data() + i, 24);
    EXPECT_GT(Rms(out, 0, 240), 0.01);
    EXPECT_LT(Rms(out, 2400, 4800), 0.01 * Rms(out, 0, 240));

    exciters.Strike(1.0f, true);
    exciters.SetImpactHardness(0.0f);
    // Zero hardness ends a burst already under way at once, without waiting for the next render.
    EXPECT_EQ(exciters.impactEnvelope(), 0.0f);
}

TEST(ClassicExciters, HarderImpactIsLouder) {
    auto level = [](float hardness) {
        // A new instance for each level gives every hardness the same noise, so only the hardness
        // can change the result.
        ClassicExciters exciters;
        exciters.SetImpactHardness(hardness);
        exciters.Strike(1.0f, true);
        std::vector<float> out(480, 0.0f);
        for (std::size_t i = 0; i < out.size(); i += 24) exciters.RenderImpact(out.data() + i, 24);
        return Rms(out, 0, out.size());
    };
    EXPECT_GT(level(1.0f), 2.0 * level(0.3f));
    EXPECT_GT(level(0.3f), 2.0 * level(0.05f));
}

} // namespace
