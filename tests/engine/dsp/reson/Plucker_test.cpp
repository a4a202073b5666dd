/*
 * Checks the burst length, comb and low-pass settings that a trigger gives a Plucker, and the
 * sound that follows. The tests start from freshly initialised objects, then read the settings or
 * render 24 samples at a time; a second Render call on the same object carries on where the first
 * stopped. The noise is drawn from the shared dspkit::Random state, so a test that predicts that
 * state has to seed it first.
 */
#include "reson/Plucker.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "SignalTools.h"
#include "dspkit/Random.h"
#include "dspkit/Tangent.h"

namespace {

using reson::Plucker;

std::vector<float> Render(Plucker& plucker, std::size_t length) {
    std::vector<float> out(length, 0.0f);
    // The last block may be shorter: 900 samples make 37 blocks of 24 and one of 12.
    for (std::size_t i = 0; i < length; i += 24)
        plucker.Process(out.data() + i, std::min<std::size_t>(24, length - i));
    return out;
}

Plucker MakePlucker() {
    Plucker plucker;
    plucker.Init();
    return plucker;
}

TEST(Plucker, FreshPluckerIsSilent) {
    Plucker plucker = MakePlucker();
    for (float v : Render(plucker, 480)) ASSERT_EQ(v, 0.0f);
}

TEST(Plucker, BurstLastsOnePeriodAndTheCombFoldsItIntoTheLine) {
    struct Case {
        float period;
        float expectedComb;
    };
    // Periods are folded by octaves until they fit the 256-sample comb line.
    const Case cases[] = {{600.0f, 150.0f}, {2048.0f, 128.0f}, {256.0f, 128.0f}, {200.0f, 200.0f}};
    // 600 halves twice to 150, and 256 still halves to 128, so a period has to be below the line's
    // length to stay as it is. The burst itself keeps the unfolded period.
    for (const Case& c : cases) {
        Plucker plucker = MakePlucker();
        // Position 0.5 makes the period half the string's: 0.9 * 0.5 + 0.05.
        plucker.Trigger(0.5f / c.period, 0.1f, 0.5f);
        EXPECT_EQ(plucker.remainingSamples(), static_cast<std::size_t>(c.period)) << c.period;
        EXPECT_FLOAT_EQ(plucker.combPeriod(), c.expectedComb) << c.period;
        EXPECT_FLOAT_EQ(plucker.combGain(), 0.4f);
    }
}

TEST(Plucker, NoiseStopsAfterThePeriodWhileTheCombKeepsEchoing) {
    dspkit::Random::Seed(33);
    Plucker plucker = MakePlucker();
    plucker.Trigger(0.5f / 600.0f, 0.45f, 0.5f);
    const std::vector<float> out = Render(plucker, 600);
    EXPECT_EQ(plucker.remainingSamples(), 0u);
    // Exactly one draw per noise sample.
    uint32_t expected = 33;
    for (int i = 0; i < 600; ++i) expected = expected * 1664525u + 1013904223u;
    EXPECT_EQ(dspkit::Random::State(), expected);

    // After the burst the comb repeats it every 150 samples, 0.4 times weaker each time.
    std::vector<float> tail = Render(plucker, 900);
    EXPECT_EQ(dspkit::Random::State(), expected);
    EXPECT_EQ(reson_test::AutocorrelationPeak(tail, 100, 200), 150u);
    const double first = reson_test::Energy(tail, 0, 150);
    const double second = reson_test::Energy(tail, 150, 300);
    // Energy goes with the square of the amplitude, so a comb gain of 0.4 gives 0.4 * 0.4 = 0.16.
    EXPECT_NEAR(second / first, 0.16, 0.03);
}

TEST(Plucker, PickAtTheEndOfTheStringHasNoCombEcho) {
    Plucker plucker = MakePlucker();
    // Position 1.0 gives 0.9 * 1.0 + 0.05 = 0.95 of the string's period, so this burst is 600
    // samples long as well.
    plucker.Trigger(0.95f / 600.0f, 0.45f, 1.0f);
    EXPECT_EQ(plucker.combGain(), 0.0f);
    const std::vector<float> burst = Render(plucker, 600);
    const std::vector<float> tail = Render(plucker, 480);
    // Only the low-pass's own short ring remains.
    EXPECT_LT(reson_test::Energy(tail, 48, 480), 1e-9 * reson_test::Energy(burst, 0, 600));
}

TEST(Plucker, FilterIsALowPassAtTheCutoffWithUnitDamping) {
    struct Case {
        float cutoff;
        float expectedCutoff;
    };
    // 0.8 is held at 0.499, just under 0.5, where the tangent has its pole.
    const Case cases[] = {{0.05f, 0.05f}, {0.3f, 0.3f}, {0.8f, 0.499f}};
    for (const Case& c : cases) {
        Plucker plucker = MakePlucker();
        plucker.Trigger(0.01f, c.cutoff, 0.3f);
        const float g = dspkit::TanFast(c.expectedCutoff);
        EXPECT_FLOAT_EQ(plucker.filter().g, g);
        EXPECT_EQ(plucker.filter().r, 1.0f);
        EXPECT_FLOAT_EQ(plucker.filter().h, 1.0f / (1.0f + g + g * g));
    }
}

TEST(Plucker, NonsenseFrequenciesGiveNoBurstAndNoHang) {
    for (float frequency : {0.0f, -0.01f, NAN, -INFINITY}) {
        Plucker plucker = MakePlucker();
        plucker.Trigger(frequency, 0.2f, 0.5f);
        EXPECT_EQ(plucker.remainingSamples(), 0u) << frequency;
        // A frequency of 0 makes the period infinite, and halving infinity never brings it down to
        // the line's length. A NaN period would fail this comparison too.
        EXPECT_LT(plucker.combPeriod(), 255.0f) << frequency;
        const std::vector<float> out = Render(plucker, 480);
        EXPECT_TRUE(reson_test::AllFinite(out)) << frequency;
    }
}

} // namespace
