/*
 * Checks the exciter, which turns gate flags into an excitation signal: single impulses, random
 * grains, a flipping level or noise, shaped by a low-pass. MakeExciter sets the model and
 * controls, and Render feeds the flags block by block while recording the damping after each call.
 * The impulse models are compared with a reference built from the same filter tables. The random
 * models draw from one shared generator, so their tests seed it first and then check levels,
 * energy or generator state.
 */
#include "reson/Exciter.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ResonTestParts.h"
#include "SignalTools.h"
#include "dspkit/Random.h"
#include "dspkit/Svf.h"
#include "reson/Tables.h"

namespace {

using reson::Exciter;

using reson_test::kBlock;
// A strike carries both flags. Later calls pass only the gate, because a repeated edge flag would
// strike again.
constexpr uint8_t kRise = Exciter::kRisingEdge | Exciter::kGate;

struct Rendered {
    std::vector<float> out;
    std::vector<float> damping; // after each call
};

// Renders `length` samples in 24-sample calls; the first call gets firstFlags, the rest laterFlags.
Rendered Render(Exciter& exciter, std::size_t length, uint8_t firstFlags, uint8_t laterFlags) {
    Rendered run{std::vector<float>(length, 0.0f), {}};
    for (std::size_t i = 0; i < length; i += kBlock) {
        // The last call may be shorter than a block, so any length can be rendered.
        const std::size_t n = std::min(kBlock, length - i);
        exciter.Process(i == 0 ? firstFlags : laterFlags, run.out.data() + i, n);
        run.damping.push_back(exciter.damping());
    }
    return run;
}

Exciter MakeExciter(int32_t model, float parameter, float timbre) {
    Exciter exciter;
    exciter.Init();
    exciter.SetModel(model);
    exciter.SetParameter(parameter);
    exciter.SetTimbre(timbre);
    return exciter;
}

// The impulses passed through the low-pass the exciter uses for a non-noise model at this timbre.
std::vector<float> FilteredImpulses(std::size_t length, float timbre,
                                    const std::vector<std::pair<std::size_t, float>>& impulses) {
    // The index is truncated, not rounded: timbre 0.3 gives 76.8 and reads entry 76. Timbre must
    // lie within 0 to 1 here, as nothing clamps it.
    const std::size_t index = static_cast<std::size_t>(timbre * 256.0f);
    dspkit::Svf filter;
    filter.SetGRH(reson::lut_approx_svf_g[index], 2.0f, reson::lut_approx_svf_h[index]);
    std::vector<float> x(length, 0.0f);
    for (const auto& [at, height] : impulses) x[at] = height;
    filter.ProcessLowPass(x.data(), length);
    return x;
}

// Returns void because the ASSERT macros leave the function with a plain return. They end only
// this helper, not the calling test.
void ExpectSignalsNear(const std::vector<float>& actual, const std::vector<float>& expected,
                       float tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], tolerance) << "sample " << i;
}

TEST(Exciter, PulseAmplitudeComesFromTheGainTableAndGrowsAsTheTimbreDarkens) {
    EXPECT_EQ(Exciter::GetPulseAmplitude(0.5f), reson::lut_approx_svf_gain[128]);
    // 0.999 * 256 is 255.7, which must read entry 255; rounding would read 256.
    EXPECT_EQ(Exciter::GetPulseAmplitude(0.999f), reson::lut_approx_svf_gain[255]);
    EXPECT_GT(Exciter::GetPulseAmplitude(0.2f), Exciter::GetPulseAmplitude(0.8f));
}

TEST(Exciter, ControlsOutsideTheirRangeReadTheTableEnds) {
    EXPECT_EQ(Exciter::GetPulseAmplitude(-3.0f), reson::lut_approx_svf_gain[0]);
    EXPECT_EQ(Exciter::GetPulseAmplitude(7.0f), reson::lut_approx_svf_gain[256]);
    // NaN reads the last entry, as a value that is too large does.
    EXPECT_EQ(Exciter::GetPulseAmplitude(NAN), reson::lut_approx_svf_gain[256]);

    for (float timbre : {-1.0f, 2.0f, NAN}) {
        Exciter exciter = MakeExciter(Exciter::kNoise, 5.0f, timbre);
        std::vector<float> out(kBlock);
        exciter.Process(Exciter::kGate, out.data(), out.size());
        EXPECT_TRUE(reson_test::AllFinite(out)) << timbre;
    }
}

TEST(Exciter, MalletGivesOneFilteredImpulsePerRisingEdge) {
    const float timbre = 0.3f;
    Exciter exciter = MakeExciter(Exciter::kMallet, 0.0f, timbre);
    // The gate stays set through all later calls, so a second impulse would show that the level,
    // not the edge, triggers the mallet.
    const Rendered run = Render(exciter, 480, kRise, Exciter::kGate);
    const float a = Exciter::GetPulseAmplitude(timbre);
    ExpectSignalsNear(run.out, FilteredImpulses(480, timbre, {{0, a}}), 1e-6f);
}

TEST(Exciter, MalletDampsOnlyOnceTheGateIsReleased) {
    const float parameter = 0.25f;
    Exciter exciter = MakeExciter(Exciter::kMallet, parameter, 0.5f);
    std::vector<float> out(kBlock);
    exciter.Process(kRise, out.data(), kBlock);
    EXPECT_EQ(exciter.damping(), 0.0f);
    exciter.Process(Exciter::kGate, out.data(), kBlock);
    EXPECT_EQ(exciter.damping(), 0.0f);

    float expected = 0.0f;
    for (int call = 0; call < 20; ++call) {
        exciter.Process(0, out.data(), kBlock);
        // Each call without the gate closes 5% of the remaining distance to 1, whatever its length
        // in samples. The state goes 0.05, 0.0975 and so on, and the parameter scales the reported
        // value: with 0.25 the first two are 0.0375 and 0.0731.
        expected = 1.0f - 0.95f * (1.0f - expected);
        EXPECT_NEAR(exciter.damping(), expected * (1.0f - parameter), 1e-6f) << call;
    }
}

TEST(Exciter, PlectrumPullsThenReleasesAfterItsDelay) {
    struct Case {
        float parameter;
        std::size_t releaseAt;
    };
    // parameter 1: 4096 + 64 samples after the edge; parameter 0: the shortest hold.
    const Case cases[] = {{1.0f, 4160}, {0.5f, 1088}, {0.0f, 64}};
    const float timbre = 0.6f;
    const float signature = 0.5f;
    for (const Case& c : cases) {
        Exciter exciter = MakeExciter(Exciter::kPlectrum, c.parameter, timbre);
        exciter.SetSignature(signature);
        const Rendered run = Render(exciter, 4800, kRise, Exciter::kGate);
        const float a = Exciter::GetPulseAmplitude(timbre);
        // The pull is a small negative impulse at the edge, here -0.15 of the amplitude at
        // signature 0.5. The release is a full positive one.
        const std::vector<float> expected =
            FilteredImpulses(4800, timbre, {{0, -a * (0.05f + 0.2f * signature)}, {c.releaseAt, a}});
        ExpectSignalsNear(run.out, expected, 1e-5f);
    }
}

TEST(Exciter, PlectrumDampsWhileHoldingAndLetsGoAfterTheRelease) {
    Exciter exciter = MakeExciter(Exciter::kPlectrum, 1.0f, 0.5f);
    // The release at sample 4160 falls inside call 173, which covers 4152 to 4175. Call 172 is
    // therefore the last one that only holds, and call 174 the first that lies wholly after the
    // release.
    const Rendered run = Render(exciter, 4800, kRise, Exciter::kGate);
    // The call ending at sample 4151 is still holding: the damping approaches 0.5.
    EXPECT_GT(run.damping[4152 / kBlock - 1], 0.49f);
    // Ten samples after the release the state has fallen by 0.9 per sample.
    EXPECT_LT(run.damping[4176 / kBlock], 0.5f * std::pow(0.9f, 10.0f));
    EXPECT_LT(run.damping.back(), 1e-6f);
}

TEST(Exciter, ParticlesWithFullParameterKeepTheirLevelWhileTheGateIsHeld) {
    // The generator is shared by the whole program, so a fixed seed makes the grain pattern
    // independent of the tests that ran before.
    dspkit::Random::Seed(33);
    Exciter exciter = MakeExciter(Exciter::kParticles, 1.0f, 0.5f);
    const Rendered run = Render(exciter, 96000, kRise, Exciter::kGate);
    EXPECT_EQ(exciter.particleRange(), 1.0f);
    const double early = reson_test::Energy(run.out, 0, 48000);
    const double late = reson_test::Energy(run.out, 48000, 96000);
    EXPECT_GT(early, 0.0);
    // Grains are random, so the two halves differ in energy even at a steady level; the factor 0.2
    // allows for that.
    EXPECT_GT(late, 0.2 * early);
    EXPECT_GE(exciter.particleState(), 0.02f);
    EXPECT_LE(exciter.particleState(), 1.25f);
}

TEST(Exciter, ParticlesWithLowParameterFadeOutGrainByGrain) {
    dspkit::Random::Seed(33);
    Exciter exciter = MakeExciter(Exciter::kParticles, 0.0f, 0.5f);
    const Rendered run = Render(exciter, 96000, kRise, Exciter::kGate);
    // Each grain halves the range, so after a few grains the output is practically gone.
    EXPECT_LT(exciter.particleRange(), 0.01f);
    const double early = reson_test::Energy(run.out, 0, 48000);
    const double late = reson_test::Energy(run.out, 48000, 96000);
    EXPECT_GT(early, 0.0);
    EXPECT_LT(late, 1e-3 * early);
}

TEST(Exciter, ParticlesStayQuietWithoutTheGate) {
    dspkit::Random::Seed(33);
    Exciter exciter = MakeExciter(Exciter::kParticles, 1.0f, 0.5f);
    // The first call has the rising edge but no gate. The edge alone must not start any grains, so
    // the output is exactly zero.
    const Rendered run = Render(exciter, 4800, Exciter::kRisingEdge, 0);
    for (float v : run.out) ASSERT_EQ(v, 0.0f);
}

TEST(Exciter, FlowAtParameterZeroHoldsASlowlyFlippingLevel) {
    dspkit::Random::Seed(33);
    Exciter exciter = MakeExciter(Exciter::kFlow, 0.0f, 0.9f);
    const Rendered run = Render(exciter, 4800, kRise, Exciter::kGate);
    // Scale 0: every sample is +-0.5, flipping with probability 1e-4, through a unity-gain low-pass.
    int flips = 0;
    // The first 200 samples are skipped to let the low-pass settle from zero to the held level.
    for (std::size_t i = 200; i < run.out.size(); ++i) {
        // Counts samples away from both levels, not the flips themselves. At 1e-4 per sample about
        // one flip in two runs of this length is expected, and each spoils only the few samples
        // the filter needs to cross over.
        if (std::fabs(std::fabs(run.out[i]) - 0.5f) > 0.02f) ++flips;
    }
    EXPECT_LT(flips, 100);
}

TEST(Exciter, FlowAtFullParameterIsZeroMeanNoise) {
    dspkit::Random::Seed(33);
    Exciter exciter = MakeExciter(Exciter::kFlow, 1.0f, 0.999f);
    const Rendered run = Render(exciter, 48000, kRise, Exciter::kGate);
    double sum = 0.0;
    for (float v : run.out) sum += v;
    EXPECT_NEAR(sum / static_cast<double>(run.out.size()), 0.0, 0.02);
    // A silent output would also have zero mean, so the power needs a floor.
    EXPECT_GT(reson_test::Energy(run.out, 0, run.out.size()) / static_cast<double>(run.out.size()), 0.01);
}

TEST(Exciter, NoiseDrawsOneValuePerSampleFromTheSharedGenerator) {
    dspkit::Random::Seed(33);
    uint32_t expected = 33;
    // Steps the generator's recurrence 24 times, once per sample of a block, wrapping modulo 2^32.
    for (int i = 0; i < 24; ++i) expected = expected * 1664525u + 1013904223u;
    dspkit::Random::Seed(33);
    // Built after the seeding, so the final state also proves that Init and the setters draw no
    // values.
    Exciter exciter = MakeExciter(Exciter::kNoise, 0.5f, 0.5f);
    std::vector<float> out(kBlock);
    exciter.Process(Exciter::kGate, out.data(), out.size());
    EXPECT_EQ(dspkit::Random::State(), expected);
}

TEST(Exciter, NoiseFilterTakesItsResonanceFromTheParameter) {
    struct Case {
        int32_t model;
        float parameter;
        float timbre;
    };
    // The timbres are multiples of 1/256, so truncation loses nothing: 0.75 reads entry 192.
    // Mallet and flow get parameters that must leave the resonance untouched.
    const Case cases[] = {
        {Exciter::kNoise, 0.0f, 0.5f},
        {Exciter::kNoise, 1.0f, 0.25f},
        {Exciter::kMallet, 0.7f, 0.5f},
        {Exciter::kFlow, 0.2f, 0.75f},
    };
    for (const Case& c : cases) {
        Exciter exciter = MakeExciter(c.model, c.parameter, c.timbre);
        std::vector<float> out(kBlock);
        exciter.Process(Exciter::kGate, out.data(), out.size());
        const std::size_t t = static_cast<std::size_t>(c.timbre * 256.0f);
        const float g = reson::lut_approx_svf_g[t];
        EXPECT_EQ(exciter.filter().g, g);
        if (c.model == Exciter::kNoise) {
            const float r = reson::lut_approx_svf_r[static_cast<std::size_t>(c.parameter * 256.0f)];
            EXPECT_EQ(exciter.filter().r, r);
            // The h table matches only r = 2, so noise has to compute h from its own r and g.
            EXPECT_FLOAT_EQ(exciter.filter().h, 1.0f / (1.0f + r * g + g * g));
        } else {
            EXPECT_EQ(exciter.filter().r, 2.0f);
            EXPECT_EQ(exciter.filter().h, reson::lut_approx_svf_h[t]);
        }
    }
}

} // namespace
