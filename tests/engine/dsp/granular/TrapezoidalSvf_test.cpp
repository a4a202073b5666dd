/*
 * Measures a resonant low-pass voice filter from the outside: its limits on cutoff and resonance,
 * its gain at a few frequencies, and its handling of state. Process works in place on a buffer, so
 * the tests fill a vector, run it through and inspect what comes back. Cutoff and resonance are
 * set separately but both feed the response, so one setter must not undo the other. The last test
 * reaches the same filter through the factory and checks its defaults.
 */
#include "granular/TrapezoidalSvf.h"
#include "GranularVoiceTestSupport.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Daradazadod::CreateVoiceFilter;
using Daradazadod::TrapezoidalSvf;
using Daradazadod::VoiceFilterBase;

using granular_test::kRate;

// Steady-state gain of a sine at `hz` through `filter` (amplitude after the transient / input).
float SineGain(VoiceFilterBase& filter, float hz) {
    // The first 48000 samples let the transient die away; the peak is taken over the 48000 that
    // follow.
    constexpr int kSettle = 48000;
    constexpr int kMeasure = 48000;
    std::vector<float> x(kSettle + kMeasure);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
    filter.Process(x.data(), static_cast<unsigned>(x.size()));
    double peak = 0.0;
    for (int i = kSettle; i < kSettle + kMeasure; ++i)
        peak = std::max(peak, std::fabs(double(x[std::size_t(i)])));
    // The input sine has amplitude 1, so the output peak is already the gain.
    return static_cast<float>(peak);
}

TEST(TrapezoidalSvf, ResonanceSetsTheDamping) {
    struct Case {
        float resonance;
        float k;
        float tolerance;
    };
    // These follow k = 2 * exp(-3.6889 * resonance): 0.1 gives 2 * 0.6915 = 1.383, and 1.0 gives
    // about 0.05.
    const Case cases[] = {{0.0f, 2.0f, 0.0f}, {0.1f, 1.383003f, 2e-6f}, {1.0f, 0.05f, 0.0005f}};
    for (const Case& c : cases) {
        TrapezoidalSvf filter(kRate);
        filter.SetResonance(c.resonance);
        EXPECT_NEAR(filter.Damping(), c.k, c.tolerance) << c.resonance;
    }
}

TEST(TrapezoidalSvf, CutoffIsLimitedToTwentyHertzAndJustBelowNyquist) {
    struct Case {
        float requested;
        float effective;
    };
    // The upper limit 23520 is 0.49 * 48000; a NaN request ends up there too, not at the 20 Hz
    // floor.
    const Case cases[] = {{30000.0f, 23520.0f},
                          {5.0f, 20.0f},
                          {1000.0f, 1000.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 23520.0f}};
    for (const Case& c : cases) {
        TrapezoidalSvf filter(kRate);
        filter.SetCutoff(c.requested);
        EXPECT_FLOAT_EQ(filter.EffectiveCutoff(), c.effective) << c.requested;
    }
}

TEST(TrapezoidalSvf, EachSetterKeepsTheOtherValue) {
    TrapezoidalSvf filter(kRate);
    filter.SetCutoff(3000.0f);
    filter.SetResonance(0.5f);
    EXPECT_FLOAT_EQ(filter.EffectiveCutoff(), 3000.0f);
    filter.SetCutoff(200.0f);
    EXPECT_NEAR(filter.Damping(), 2.0f * std::exp(-3.6889f * 0.5f), 1e-6f);
}

// At the cutoff the trapezoidal SVF has the analogue prototype's gain 1/k; DC passes at unity.
TEST(TrapezoidalSvf, LowPassGainFollowsTheDamping) {
    for (float resonance : {0.0f, 0.1f, 0.5f}) {
        TrapezoidalSvf atCutoff(kRate);
        atCutoff.SetCutoff(1000.0f);
        atCutoff.SetResonance(resonance);
        const float k = atCutoff.Damping();
        // The tolerance is one percent of the expected gain: resonance 0.5 gives k = 0.316 and so
        // a gain near 3.16.
        EXPECT_NEAR(SineGain(atCutoff, 1000.0f), 1.0f / k, 0.01f / k) << resonance;

        TrapezoidalSvf dc(kRate);
        dc.SetCutoff(1000.0f);
        dc.SetResonance(resonance);
        std::vector<float> ones(48000, 1.0f);
        dc.Process(ones.data(), static_cast<unsigned>(ones.size()));
        EXPECT_NEAR(ones.back(), 1.0f, 1e-4f) << resonance;
    }
    TrapezoidalSvf low(kRate);
    low.SetCutoff(200.0f);
    low.SetResonance(0.0f);
    // 8000 Hz is 40 times the cutoff; with k = 2 the analogue gain is 1 / (1 + 40 * 40), about
    // 0.0006.
    EXPECT_LT(SineGain(low, 8000.0f), 0.001f);
}

TEST(TrapezoidalSvf, EmptyProcessKeepsStateAndResetClearsIt) {
    TrapezoidalSvf a(kRate);
    TrapezoidalSvf b(kRate);
    std::vector<float> burst = {1.0f, -0.5f, 0.25f, 0.8f};
    std::vector<float> burstCopy = burst;
    a.Process(burst.data(), 4);
    b.Process(burstCopy.data(), 4);
    // Filter b skips this call and serves as the control: a null buffer with a count of zero must
    // leave a's state as it was.
    a.Process(nullptr, 0);
    float nextA = 0.0f;
    float nextB = 0.0f;
    a.Process(&nextA, 1);
    b.Process(&nextB, 1);
    EXPECT_NE(nextA, 0.0f); // the filter is still ringing
    EXPECT_EQ(nextA, nextB);

    a.Reset();
    std::vector<float> silence(64, 0.0f);
    a.Process(silence.data(), 64);
    for (float s : silence) EXPECT_EQ(s, 0.0f);
}

TEST(TrapezoidalSvf, NanResonanceCountsAsNoneInsteadOfPoisoningTheFilter) {
    TrapezoidalSvf filter(kRate);
    filter.SetResonance(std::numeric_limits<float>::quiet_NaN());
    // A damping of 2 is what resonance 0 gives.
    EXPECT_FLOAT_EQ(filter.Damping(), 2.0f);
    std::vector<float> x(256, 0.5f);
    filter.Process(x.data(), 256);
    for (float s : x) ASSERT_TRUE(std::isfinite(s));
}

TEST(CreateVoiceFilter, KindNineIsTheTrapezoidalSvfAtItsDefaults) {
    auto made = CreateVoiceFilter(VoiceFilterBase::kTrapezoidalSvf, kRate);
    ASSERT_NE(made, nullptr);
    // The factory hands back a base-class pointer; svf merely looks into the object, which made
    // still owns.
    auto* svf = dynamic_cast<TrapezoidalSvf*>(made.get());
    ASSERT_NE(svf, nullptr);
    EXPECT_FLOAT_EQ(svf->EffectiveCutoff(), 1000.0f);
    EXPECT_NEAR(svf->Damping(), 1.383003f, 2e-6f);

    // Kinds 0 and 8 yield no filter, so a caller has to be ready for null.
    EXPECT_EQ(CreateVoiceFilter(0, kRate), nullptr);
    EXPECT_EQ(CreateVoiceFilter(8, kRate), nullptr);
}

} // namespace
