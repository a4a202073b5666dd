#include "reson/FMVoice.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ResonTestParts.h"
#include "SignalTools.h"

namespace {

using reson_test::kBlock;

using reson_test::Output;

Output Render(reson::FMVoice& voice, const std::vector<float>& in) {
    Output y{std::vector<float>(in.size(), 0.0f), std::vector<float>(in.size(), 0.0f)};
    for (std::size_t i = 0; i < in.size(); i += kBlock) {
        const std::size_t n = std::min(kBlock, in.size() - i);
        voice.Process(in.data() + i, y.out.data() + i, y.aux.data() + i, n);
    }
    return y;
}

reson::FMVoice MakeVoice(float frequency, float damping, float brightness) {
    reson::FMVoice voice;
    voice.Init();
    voice.SetFrequency(frequency);
    voice.SetDamping(damping);
    voice.SetBrightness(brightness);
    voice.SetFeedback(0.5f); // no feedback either way
    return voice;
}

TEST(FMVoice, SilentWithoutExcitationOrStrike) {
    reson::FMVoice voice = MakeVoice(0.01f, 0.5f, 0.7f);
    const Output y = Render(voice, std::vector<float>(4800, 0.0f));
    for (std::size_t i = 0; i < y.out.size(); ++i) {
        ASSERT_EQ(y.out[i], 0.0f);
        ASSERT_EQ(y.aux[i], 0.0f);
    }
}

TEST(FMVoice, StrikeSoundsAndDecays) {
    reson::FMVoice voice = MakeVoice(0.01f, 0.5f, 0.7f);
    voice.TriggerInternalEnvelope();
    const Output y = Render(voice, std::vector<float>(48000, 0.0f));
    ASSERT_TRUE(reson_test::AllFinite(y.out));
    const double early = reson_test::Energy(y.out, 0, 4800);
    const double late = reson_test::Energy(y.out, 43200, 48000);
    EXPECT_GT(early, 1.0);
    EXPECT_LT(late, 0.1 * early);
}

TEST(FMVoice, LongerDampingDecaysMoreSlowly) {
    auto remaining = [](float damping) {
        reson::FMVoice voice = MakeVoice(0.01f, damping, 0.5f);
        voice.TriggerInternalEnvelope();
        const Output y = Render(voice, std::vector<float>(24000, 0.0f));
        return reson_test::Energy(y.out, 19200, 24000) / reson_test::Energy(y.out, 0, 4800);
    };
    EXPECT_LT(remaining(0.3f), remaining(0.6f));
    EXPECT_LT(remaining(0.6f), remaining(0.85f));
}

TEST(FMVoice, FollowsTheExcitation) {
    reson::FMVoice voice = MakeVoice(0.01f, 0.2f, 0.5f);
    std::vector<float> in(96000, 0.0f);
    uint32_t seed = 7;
    for (std::size_t i = 0; i < 9600; ++i) {
        seed = seed * 1664525u + 1013904223u;
        in[i] = 0.5f * (static_cast<float>(seed) / 4294967296.0f - 0.5f);
    }
    const Output y = Render(voice, in);
    const double during = reson_test::Energy(y.out, 4800, 9600);
    const double after = reson_test::Energy(y.out, 91200, 96000);
    EXPECT_GT(during, 1.0);
    EXPECT_LT(after, 1e-3 * during);
    // The voice does not pass the excitation through: it plays a tone at the note.
    EXPECT_GT(reson_test::ToneLevel(y.out, 0.01, 4800, 9600),
              5.0 * reson_test::ToneLevel(in, 0.01, 4800, 9600));
    EXPECT_GT(reson_test::ToneLevel(y.out, 0.01, 4800, 9600),
              5.0 * reson_test::ToneLevel(y.out, 0.0137, 4800, 9600));
}

TEST(FMVoice, FullDampingDronesAtFullGain) {
    // Brightness 0: no FM, so out minus aux is a pure sine carrier of amplitude 1.
    reson::FMVoice voice = MakeVoice(0.01f, 1.0f, 0.0f);
    const Output y = Render(voice, std::vector<float>(9600, 0.0f));
    EXPECT_NEAR(voice.gain(), 1.0f, 1e-3f);
    EXPECT_EQ(voice.fmAmount(), 0.0f);
    std::vector<float> carrier(y.out.size());
    for (std::size_t i = 0; i < carrier.size(); ++i) carrier[i] = y.out[i] - y.aux[i];
    EXPECT_NEAR(reson_test::ToneLevel(carrier, 0.01, 4800), 1.0, 0.01);
    EXPECT_LT(reson_test::ToneLevel(carrier, 0.02, 4800), 0.01);
}

TEST(FMVoice, BrightnessSetsTheFmDepthWhenDroning) {
    struct Case {
        float brightness;
        float fmAmount; // (minimum + maximum / 2) * 2 with b = brightness^2
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {std::sqrt(0.5f), 1.0f}, {0.9f, 2.24f}, {1.0f, 3.0f}};
    for (const Case& c : cases) {
        reson::FMVoice voice = MakeVoice(0.01f, 1.0f, c.brightness);
        Render(voice, std::vector<float>(4800, 0.0f));
        EXPECT_NEAR(voice.fmAmount(), c.fmAmount, 1e-3f) << c.brightness;
    }
}

TEST(FMVoice, DeeperFmMovesTheCarrierIntoSidebands) {
    // Ratio 1: the sidebands fall on the harmonics of the note.
    auto carrierSpectrum = [](float brightness, double* sidebands) {
        reson::FMVoice voice = MakeVoice(0.01f, 1.0f, brightness);
        voice.SetRatio(30.0f / 128.0f);
        const Output y = Render(voice, std::vector<float>(9600, 0.0f));
        std::vector<float> carrier(y.out.size());
        for (std::size_t i = 0; i < carrier.size(); ++i) carrier[i] = y.out[i] - y.aux[i];
        *sidebands = 0.0;
        for (int k = 2; k <= 5; ++k) *sidebands += reson_test::ToneLevel(carrier, 0.01 * k, 4800);
        return reson_test::ToneLevel(carrier, 0.01, 4800);
    };
    double darkSidebands = 0.0, brightSidebands = 0.0;
    EXPECT_NEAR(carrierSpectrum(0.0f, &darkSidebands), 1.0, 0.01);
    EXPECT_LT(darkSidebands, 0.01);
    EXPECT_LT(carrierSpectrum(1.0f, &brightSidebands), 0.6);
    EXPECT_GT(brightSidebands, 0.5);
}

TEST(FMVoice, RatioPlateauSetsTheModulatorFrequency) {
    // Entries 29..31 hold the ratio 1 and 60..62 the ratio 2; any ratio control on a plateau gives it.
    struct Case {
        float ratio;
        double multiple;
    };
    const Case cases[] = {
        {29.0f / 128.0f, 1.0}, {30.5f / 128.0f, 1.0}, {60.0f / 128.0f, 2.0}, {61.9f / 128.0f, 2.0}};
    for (const Case& c : cases) {
        reson::FMVoice voice = MakeVoice(0.01f, 1.0f, 0.0f);
        voice.SetRatio(c.ratio);
        const Output y = Render(voice, std::vector<float>(9600, 0.0f));
        // aux is half the modulator.
        EXPECT_NEAR(reson_test::ToneLevel(y.aux, 0.01 * c.multiple, 4800), 0.5, 0.01) << c.ratio;
    }
}

TEST(FMVoice, FeedbackAddsHarmonicsToTheModulatorAndStaysBounded) {
    // Below the middle the feedback bends the modulator's phase, above it modulates its index; the
    // middle is a pure sine. Ratio 1 puts the modulator on the note.
    auto secondHarmonic = [](float feedback) {
        reson::FMVoice voice = MakeVoice(0.02f, 1.0f, 1.0f);
        voice.SetRatio(30.0f / 128.0f);
        voice.SetFeedback(feedback);
        const Output y = Render(voice, std::vector<float>(9600, 0.0f));
        EXPECT_TRUE(reson_test::AllFinite(y.out));
        // Carrier plus half the modulator stays within 1.5; taking out the offset they carry can at
        // most double that.
        for (float v : y.out) EXPECT_LE(std::fabs(v), 3.0f) << feedback;
        return reson_test::ToneLevel(y.aux, 0.04, 4800);
    };
    const double neutral = secondHarmonic(0.5f);
    EXPECT_LT(neutral, 1e-3);
    EXPECT_GT(secondHarmonic(0.0f), 10.0 * neutral + 0.005);
    EXPECT_GT(secondHarmonic(1.0f), 10.0 * neutral + 0.005);
}

TEST(FMVoice, TheOffsetOfDeepModulationDoesNotLeaveTheVoice) {
    // A modulator on the carrier's own frequency (ratio 1) at full depth bends the carrier's
    // phase one way for longer than the other: the tone carries a steady offset. Both outputs
    // leave without it, however the feedback shapes the modulator, while the tone stays.
    for (float feedback : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(feedback);
        reson::FMVoice voice = MakeVoice(0.01f, 1.0f, 1.0f);
        voice.SetRatio(30.0f / 128.0f);
        voice.SetFeedback(feedback);
        const Output y = Render(voice, std::vector<float>(48000, 0.0f));
        double out = 0.0, aux = 0.0, level = 0.0;
        for (std::size_t i = 24000; i < 48000; ++i) {
            out += y.out[i];
            aux += y.aux[i];
            level += static_cast<double>(y.out[i]) * y.out[i];
        }
        EXPECT_LT(std::fabs(out / 24000.0), 1e-3);
        EXPECT_LT(std::fabs(aux / 24000.0), 1e-3);
        EXPECT_GT(std::sqrt(level / 24000.0), 0.3);
    }
}

TEST(FMVoice, NonFiniteExcitationDoesNotLockTheFollower) {
    reson::FMVoice voice = MakeVoice(0.01f, 0.5f, 0.5f);
    std::vector<float> in(480, 0.0f);
    in[10] = std::numeric_limits<float>::quiet_NaN();
    in[20] = std::numeric_limits<float>::infinity();
    const Output y = Render(voice, in);
    EXPECT_TRUE(reson_test::AllFinite(y.out));
    EXPECT_TRUE(reson_test::AllFinite(y.aux));
}

} // namespace
