#include "reson/String.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ResonTestParts.h"
#include "SignalTools.h"
#include "dspkit/Random.h"

namespace {

using reson_test::kBlock;
constexpr float kSampleRate = 48000.0f;

using reson_test::Output;

struct Settings {
    float frequencyHz = 220.0f;
    float damping = 0.5f;
    float brightness = 0.5f;
    float dispersion = 0.0f;
    float position = 0.3f;
    bool dispersive = false;
};

reson::String MakeString(const Settings& s) {
    reson::String string;
    string.Init(s.dispersive);
    string.SetFrequency(s.frequencyHz / kSampleRate);
    string.SetDamping(s.damping);
    string.SetBrightness(s.brightness);
    string.SetDispersion(s.dispersion);
    string.SetPosition(s.position);
    return string;
}

// Plucks the string with a short noise burst and renders `length` samples in 24-sample calls.
Output Pluck(reson::String& string, std::size_t length, float strength = 1.0f) {
    Output y{std::vector<float>(length, 0.0f), std::vector<float>(length, 0.0f)};
    std::vector<float> in(length, 0.0f);
    uint32_t seed = 1;
    for (std::size_t i = 0; i < 64; ++i) {
        seed = seed * 1664525u + 1013904223u;
        in[i] = strength * (static_cast<float>(seed) / 4294967296.0f - 0.5f);
    }
    for (std::size_t i = 0; i < length; i += kBlock) {
        const std::size_t n = std::min(kBlock, length - i);
        string.Process(in.data() + i, y.out.data() + i, y.aux.data() + i, n);
    }
    return y;
}

TEST(String, PeriodFollowsTheFrequency) {
    // 220 Hz is 218.18 samples at 48 kHz; the loop filter's delay is compensated.
    reson::String string = MakeString({});
    const Output y = Pluck(string, 9600);
    ASSERT_TRUE(reson_test::AllFinite(y.out));
    EXPECT_NEAR(static_cast<double>(reson_test::AutocorrelationPeak(y.out, 150, 300, 2000)), 218.0, 1.0);
}

TEST(String, PeriodHoldsAcrossTheRangeAndBothVariants) {
    struct Case {
        float hz;
        bool dispersive;
    };
    const Case cases[] = {{110.0f, false}, {440.0f, false}, {1000.0f, false}, {110.0f, true}, {440.0f, true}};
    for (const Case& c : cases) {
        Settings settings;
        settings.frequencyHz = c.hz;
        settings.dispersive = c.dispersive;
        reson::String string = MakeString(settings);
        const Output y = Pluck(string, 12000);
        const double period = kSampleRate / c.hz;
        const auto peak = reson_test::AutocorrelationPeak(y.out, static_cast<std::size_t>(period * 0.7),
                                                          static_cast<std::size_t>(period * 1.3), 2000);
        EXPECT_NEAR(static_cast<double>(peak), period, 1.0)
            << c.hz << (c.dispersive ? " dispersive" : " plain");
    }
}

TEST(String, BelowTheLongestLoopTheConverterKeepsThePitch) {
    // 10 Hz needs 4800 samples; the 2044-sample loop runs at 0.426 steps per output sample. Full
    // damping keeps the loop filter out of the way so only the converter sets the period.
    Settings settings;
    settings.frequencyHz = 10.0f;
    settings.damping = 1.0f;
    settings.brightness = 1.0f;
    reson::String string = MakeString(settings);
    const Output y = Pluck(string, 24000);
    ASSERT_TRUE(reson_test::AllFinite(y.out));
    EXPECT_NEAR(static_cast<double>(reson_test::AutocorrelationPeak(y.out, 3500, 6000, 1000)), 4800.0, 10.0);
}

TEST(String, FullDampingIsAlmostLossless) {
    // Level of the fundamental 0.9 s after the pluck relative to just after it.
    auto sustain = [](float damping) {
        Settings settings;
        settings.damping = damping;
        reson::String string = MakeString(settings);
        const Output y = Pluck(string, 48000);
        const double f = 220.0 / kSampleRate;
        return reson_test::ToneLevel(y.out, f, 43200, 48000) / reson_test::ToneLevel(y.out, f, 2400, 7200);
    };
    EXPECT_GT(sustain(1.0f), 0.98);
    EXPECT_LT(sustain(0.5f), 0.2);
    EXPECT_LT(sustain(0.5f), sustain(0.9f));
    EXPECT_LT(sustain(0.9f), sustain(0.97f));
}

TEST(String, BrightnessKeepsHighPartials) {
    auto highShare = [](float brightness) {
        Settings settings;
        settings.brightness = brightness;
        reson::String string = MakeString(settings);
        const Output y = Pluck(string, 9600);
        const double f = 220.0 / kSampleRate;
        return reson_test::ToneLevel(y.out, 8 * f, 2400) / reson_test::ToneLevel(y.out, f, 2400);
    };
    EXPECT_LT(highShare(0.2f), highShare(0.9f));
}

TEST(String, ProcessAddsToTheOutputs) {
    reson::String silent = MakeString({});
    std::vector<float> in(kBlock, 0.0f), out(kBlock, 0.25f), aux(kBlock, -0.5f);
    silent.Process(in.data(), out.data(), aux.data(), kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) {
        EXPECT_EQ(out[i], 0.25f);
        EXPECT_EQ(aux[i], -0.5f);
    }
}

TEST(String, SecondPickupReadsHalfWayAlongAtTheMiddle) {
    // The pickup at the middle lags the string by half a period, so the difference of the two outputs
    // is a comb without the even harmonics.
    Settings settings;
    settings.position = 0.5f;
    reson::String string = MakeString(settings);
    const Output y = Pluck(string, 9600);
    std::vector<float> difference(y.out.size());
    for (std::size_t i = 0; i < difference.size(); ++i) difference[i] = y.out[i] - y.aux[i];
    const double f = 220.0 / kSampleRate;
    EXPECT_GT(reson_test::ToneLevel(y.aux, 2 * f, 2400), 0.0);
    EXPECT_LT(reson_test::ToneLevel(difference, 2 * f, 2400),
              0.1 * reson_test::ToneLevel(y.out, 2 * f, 2400));
    EXPECT_GT(reson_test::ToneLevel(difference, f, 2400), 1.5 * reson_test::ToneLevel(y.out, f, 2400));
}

TEST(String, FrequencyGlidesByTheCoefficient) {
    reson::String string;
    string.Init(false);
    string.SetFrequency(0.01f);
    string.SetFrequency(0.02f, 0.25f);
    EXPECT_FLOAT_EQ(string.frequency(), 0.0125f);
    string.SetFrequency(std::numeric_limits<float>::quiet_NaN(), 0.5f);
    EXPECT_FLOAT_EQ(string.frequency(), 0.0125f);
    string.SetFrequency(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(string.frequency(), 0.0125f);
}

TEST(String, OnlyTheDispersiveVariantDrawsNoise) {
    for (bool dispersive : {false, true}) {
        Settings settings;
        settings.dispersive = dispersive;
        reson::String string = MakeString(settings);
        dspkit::Random::Seed(33);
        Pluck(string, 240);
        // One draw per loop sample; at 220 Hz the loop runs at the output rate.
        uint32_t expected = 33;
        if (dispersive)
            for (int i = 0; i < 240; ++i) expected = expected * 1664525u + 1013904223u;
        EXPECT_EQ(dspkit::Random::State(), expected) << dispersive;
    }
}

TEST(String, DispersionSettingsChangeTheSoundAndStayStable) {
    Settings plain;
    plain.dispersive = true;
    plain.damping = 0.9f;
    reson::String reference = MakeString(plain);
    dspkit::Random::Seed(33);
    const Output base = Pluck(reference, 24000);
    // Negative: curved bridge and DC blocker. Positive: all-pass stretch. Above 0.75: noisy delay.
    for (float dispersion : {-1.0f, -0.5f, 0.3f, 0.75f, 0.9f, 1.0f}) {
        Settings settings = plain;
        settings.dispersion = dispersion;
        reson::String string = MakeString(settings);
        dspkit::Random::Seed(33);
        const Output y = Pluck(string, 24000);
        ASSERT_TRUE(reson_test::AllFinite(y.out)) << dispersion;
        ASSERT_TRUE(reson_test::AllFinite(y.aux)) << dispersion;
        EXPECT_NE(y.out, base.out) << dispersion;
        EXPECT_LT(reson_test::Energy(y.out, 21600, 24000), reson_test::Energy(y.out, 0, 2400)) << dispersion;
    }
}

TEST(String, TheLowestPartialIsThePitchForEveryLoopSetting) {
    // The loss filters, the interpolated read, the curved bridge and the stretch section each delay
    // the fundamental; the line gives that time back, so the lowest partial is the pitch asked for,
    // on the plain string (the sympathetic strings) as on the dispersive one. A light pluck: the
    // curved bridge bends louder notes on purpose.
    struct Case {
        bool dispersive;
        float dispersion;
        float damping;
        float brightness;
    };
    std::vector<Case> cases = {
        {false, 0.0f, 0.5f, 0.5f}, {false, 0.0f, 0.9f, 0.9f}, {false, 0.0f, 0.2f, 0.1f}};
    for (float dispersion : {-1.0f, -0.5f, 0.0f, 0.05f, 0.2f, 0.4f, 0.6f, 0.75f, 0.9f, 1.0f})
        cases.push_back({true, dispersion, 0.5f, 0.5f});
    for (float dispersion : {-1.0f, 0.5f, 0.9f}) {
        cases.push_back({true, dispersion, 0.9f, 0.9f});
        cases.push_back({true, dispersion, 0.2f, 0.1f});
    }
    for (const Case& c : cases) {
        for (float hz : {55.0f, 110.0f, 261.63f, 523.25f, 1046.5f, 2093.0f}) {
            // Above 0.75 the line's length jitters; on a long, bright string up to the middle of the
            // keyboard the swing spans several lengths of the stretch section and the pitch wanders
            // by more than this (at 261.63 Hz by -11 to +2 cents over the random sequence's seeds).
            if (c.dispersion > 0.75f && c.damping > 0.75f && hz < 300.0f) continue;
            SCOPED_TRACE(::testing::Message()
                         << hz << " Hz, dispersive " << c.dispersive << ", dispersion " << c.dispersion
                         << ", damping " << c.damping << ", brightness " << c.brightness);
            reson::String string =
                MakeString({hz, c.damping, c.brightness, c.dispersion, 0.3f, c.dispersive});
            dspkit::Random::Seed(33);
            const Output y = Pluck(string, 26400, 0.1f);
            const double f = static_cast<double>(hz / kSampleRate);
            const double measured = reson_test::PeakFrequency(y.out, f, 60.0, 2400, 24000);
            EXPECT_NEAR(1200.0 * std::log2(measured / f), 0.0, 2.0);
        }
    }
}

TEST(String, StretchRaisesTheUpperPartials) {
    // With the all-pass in the loop the partials are no longer whole multiples of the fundamental.
    // The tenth partial is looked for from 9.5 times the fundamental up to `highest` times it: the
    // whole-numbered neighbours of a string without stretch are as loud as it, so there the search
    // stays within half a partial.
    auto tenthPartialRatio = [](float dispersion, double highest = 12.0) {
        Settings settings;
        settings.dispersive = true;
        settings.dispersion = dispersion;
        settings.damping = 0.9f;
        settings.brightness = 0.9f;
        reson::String string = MakeString(settings);
        const Output y = Pluck(string, 24000);
        const double f = 220.0 / kSampleRate;
        const double fundamental = reson_test::StrongestFrequency(y.out, 0.8 * f, 1.5 * f, 2400);
        const double tenth =
            reson_test::StrongestFrequency(y.out, 9.5 * fundamental, highest * fundamental, 2400);
        return tenth / fundamental;
    };
    EXPECT_NEAR(tenthPartialRatio(0.0f, 10.5), 10.0, 0.05);
    EXPECT_GT(tenthPartialRatio(0.3f), 10.1);
    EXPECT_GT(tenthPartialRatio(0.6f), tenthPartialRatio(0.3f) + 0.05);
}

TEST(String, ARingingStringRetunedLeavesNoLastingOffset) {
    // A string ringing at one note and then set to another holds part of a cycle in its line, and a
    // pluck with an offset of its own leaves one there too; the loop must not keep either for as
    // long as the string rings (the sympathetic strings of a phrase are retuned at every note).
    // Long, bright strings, plain and dispersive, retuned up and down.
    for (bool dispersive : {false, true}) {
        for (float to : {330.0f, 147.0f}) {
            SCOPED_TRACE(::testing::Message() << "dispersive " << dispersive << ", to " << to << " Hz");
            reson::String string = MakeString({220.0f, 0.9f, 0.8f, 0.0f, 0.3f, dispersive});
            dspkit::Random::Seed(33);
            Output y = Pluck(string, 24000);
            string.SetFrequency(to / kSampleRate);
            const std::vector<float> silence(kBlock, 0.0f);
            std::vector<float> out(48000, 0.0f), aux(48000, 0.0f);
            for (std::size_t i = 0; i < out.size(); i += kBlock)
                string.Process(silence.data(), out.data() + i, aux.data() + i, kBlock);
            float peak = 0.0f;
            for (float v : out) peak = std::max(peak, std::fabs(v));
            // Over the second half second after the change, whole periods of the new note.
            const std::size_t from = 24000;
            const std::size_t count =
                static_cast<std::size_t>(std::floor(24000.0f / (kSampleRate / to)) * (kSampleRate / to));
            double sum = 0.0, sumAux = 0.0;
            for (std::size_t i = from; i < from + count; ++i) {
                sum += out[i];
                sumAux += aux[i];
            }
            EXPECT_LT(std::fabs(sum / static_cast<double>(count)), 0.002 * peak);
            EXPECT_LT(std::fabs(sumAux / static_cast<double>(count)), 0.002 * peak);
        }
    }
}

TEST(String, NoFrequencyReachesOutsideTheLines) {
    for (float frequency : {0.0f, -0.01f, 1e-9f, 0.3f, 0.5f, 10.0f}) {
        for (bool dispersive : {false, true}) {
            reson::String string;
            string.Init(dispersive);
            string.SetFrequency(frequency);
            string.SetDispersion(dispersive ? 1.0f : 0.0f);
            std::vector<float> in(kBlock, 0.5f), out(kBlock, 0.0f), aux(kBlock, 0.0f);
            for (int call = 0; call < 100; ++call) string.Process(in.data(), out.data(), aux.data(), kBlock);
            EXPECT_TRUE(reson_test::AllFinite(out)) << frequency << " " << dispersive;
        }
    }
}

} // namespace

namespace {

// A string kept silent for a while, its settings moving every call, then struck: returns every sample
// of both pickups and the random generator's state at the end. `zero` is the silence it is fed: a
// positive zero lets a string that has only heard silence skip its samples, a negative zero (the same
// sound: the loop adds it to a zero read) makes it run the whole loop.
struct SilentThenStruck {
    std::vector<float> samples;
    uint32_t randomState;
};

SilentThenStruck RenderSilentThenStruck(const Settings& settings, float zero, std::size_t block) {
    dspkit::Random::Seed(99);
    reson::String string = MakeString(settings);
    std::vector<float> in(block), out(block), aux(block);
    SilentThenStruck result;
    for (std::size_t call = 0; call < 300; ++call) {
        const float drift = static_cast<float>(call % 40) / 40.0f;
        string.SetFrequency(settings.frequencyHz * (1.0f + 0.02f * drift) / kSampleRate, 0.3f);
        string.SetDamping(settings.damping * (0.9f + 0.1f * drift));
        string.SetBrightness(settings.brightness);
        string.SetPosition(settings.position + 0.2f * drift);
        string.SetDispersion(settings.dispersion - 0.1f * drift);
        for (std::size_t i = 0; i < block; ++i)
            in[i] = call < 150 ? zero : (call < 152 ? 0.4f * std::sin(0.7f * static_cast<float>(i)) : 0.0f);
        std::fill(out.begin(), out.end(), 0.0f);
        std::fill(aux.begin(), aux.end(), 0.0f);
        string.Process(in.data(), out.data(), aux.data(), block);
        result.samples.insert(result.samples.end(), out.begin(), out.end());
        result.samples.insert(result.samples.end(), aux.begin(), aux.end());
    }
    EXPECT_FALSE(string.Resting());
    result.randomState = dspkit::Random::State();
    return result;
}

} // namespace

// While a string has heard nothing but silence it only keeps time (phase, ramps, write positions,
// random values and jitter); struck later, it sounds exactly as one that ran its whole loop all along.
TEST(String, ARestingStringKeepsTimeExactlyAsTheFullLoop) {
    struct Case {
        const char* what;
        Settings settings;
    };
    const Case cases[] = {
        {"plain", {220.0f, 0.6f, 0.5f, 0.0f, 0.3f, false}},
        {"plain below the longest loop", {8.0f, 0.6f, 0.5f, 0.0f, 0.3f, false}},
        {"dispersive, curved bridge", {220.0f, 0.6f, 0.5f, -0.6f, 0.3f, true}},
        {"dispersive, stretch and jitter", {330.0f, 0.6f, 0.5f, 0.95f, 0.7f, true}},
        {"dispersive below the longest loop", {9.0f, 0.6f, 0.5f, 0.5f, 0.3f, true}},
    };
    for (const Case& c : cases) {
        for (std::size_t block : {kBlock, std::size_t{7}}) {
            const SilentThenStruck full = RenderSilentThenStruck(c.settings, -0.0f, block);
            const SilentThenStruck resting = RenderSilentThenStruck(c.settings, 0.0f, block);
            EXPECT_EQ(full.randomState, resting.randomState) << c.what << ", block " << block;
            ASSERT_EQ(full.samples.size(), resting.samples.size());
            EXPECT_EQ(0, std::memcmp(full.samples.data(), resting.samples.data(),
                                     full.samples.size() * sizeof(float)))
                << c.what << ", block " << block;
            EXPECT_GT(reson_test::Energy(resting.samples, 0, resting.samples.size()), 1e-3)
                << c.what; // the strike sounds
        }
    }
}

TEST(String, OnlyExactSilenceKeepsAStringResting) {
    struct Case {
        float value;
        bool resting;
    };
    for (const Case c : {Case{0.0f, true}, Case{-0.0f, false}, Case{1e-30f, false}}) {
        reson::String string = MakeString({});
        std::vector<float> in(kBlock, 0.0f), out(kBlock, 0.0f), aux(kBlock, 0.0f);
        string.Process(in.data(), out.data(), aux.data(), kBlock);
        EXPECT_TRUE(string.Resting());
        in[kBlock - 1] = c.value;
        string.Process(in.data(), out.data(), aux.data(), kBlock);
        EXPECT_EQ(c.resting, string.Resting()) << c.value;
    }
}
