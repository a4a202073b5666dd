// What the voice sounds like: every model answers a strike, pitch is right at any sample rate, the
// exciter modes excite (or not) as intended, and bad input never poisons the output.
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "VoiceTestSupport.h"

namespace {

using voice_test::MakeVoice;
using voice_test::Render;

TEST(OrvaneVoiceSound, EveryModelSoundsForAStruckNote) {
    for (int model = 0; model < Orvane::OrvaneVoice::kNumModels; ++model) {
        SCOPED_TRACE(model);
        auto voice = MakeVoice();
        voice->SetModel(model);
        voice->NoteOn(60, 100);
        const auto out = Render(*voice, 24000);
        ASSERT_TRUE(voice_test::AllFinite(out.left));
        ASSERT_TRUE(voice_test::AllFinite(out.right));
        EXPECT_GT(voice_test::Rms(voice_test::Mix(out)), 1e-3);
        EXPECT_TRUE(voice->ExciterLastInternalExciter());
    }
}

struct PitchCase {
    float sampleRate;
    int model;
    float structure;
    int note;
    double expectedHz;
};

class OrvaneVoicePitch : public ::testing::TestWithParam<PitchCase> {};

// The resonator library computes at 48 kHz; the voice transposes so the pitch is right at the host rate.
TEST_P(OrvaneVoicePitch, FundamentalMatchesTheNote) {
    const PitchCase& c = GetParam();
    auto voice = MakeVoice(c.sampleRate);
    voice->SetModel(c.model);
    voice->SetStructure(c.structure);
    voice->SetDamping(0.8f);
    voice->NoteOn(c.note, 127);
    const std::size_t frames = static_cast<std::size_t>(c.sampleRate);
    const auto mono = voice_test::Mix(Render(*voice, frames));
    const std::size_t from = frames / 4;
    const double hz = voice_test::StrongestFrequency(mono, c.sampleRate, c.expectedHz * 0.8,
                                                     c.expectedHz * 1.2, from, frames);
    EXPECT_NEAR(hz, c.expectedHz, c.expectedHz * 0.005);
}

INSTANTIATE_TEST_SUITE_P(SampleRates, OrvaneVoicePitch,
                         ::testing::Values(PitchCase{96000.0f, 0, 0.3f, 69, 440.0},
                                           PitchCase{96000.0f, 2, 0.25f, 69, 440.0},
                                           PitchCase{48000.0f, 0, 0.3f, 60, 261.6256},
                                           PitchCase{48000.0f, 2, 0.25f, 60, 261.6256},
                                           PitchCase{44100.0f, 2, 0.25f, 69, 440.0}));

// Retuning a ringing voice: the note, the frequency offset and the transposition control all move
// the pitch (an octave up from middle C here).
TEST(OrvaneVoiceSound, NoteOffsetAndTranspositionRetuneTheVoice) {
    const std::function<void(Orvane::OrvaneVoice&)> retunes[] = {
        [](Orvane::OrvaneVoice& v) { v.SetNote(72.0f); },
        [](Orvane::OrvaneVoice& v) { v.SetFrequencyOffset(12.0f); },
        [](Orvane::OrvaneVoice& v) { v.SetFM(0.625f); }, // 0.625 * 96 - 48 = +12 semitones
    };
    for (std::size_t k = 0; k < std::size(retunes); ++k) {
        SCOPED_TRACE(k);
        auto voice = MakeVoice();
        voice->SetModel(2);
        voice->SetStructure(0.25f);
        voice->SetDamping(0.8f);
        voice->NoteOn(60, 127);
        Render(*voice, 2400);
        retunes[k](*voice);
        const auto mono = voice_test::Mix(Render(*voice, 24000));
        EXPECT_NEAR(voice_test::StrongestFrequency(mono, 48000.0, 400.0, 650.0, 4800, mono.size()), 523.25,
                    2.6);
    }
}

// Non-finite pitch values are held to the note range (NaN reads as the top) or, for the offset,
// replaced by note 0: the output stays finite and no NaN reaches a float-to-int conversion.
TEST(OrvaneVoiceSound, NonFinitePitchValuesKeepTheOutputFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto voice = MakeVoice();
    voice->SetFrequencyOffset(nan);
    voice->NoteOn(nan, 100);
    auto out = Render(*voice, 2400);
    voice->SetFrequencyOffset(0.0f);
    voice->SetNote(-inf);
    voice->NoteOn(inf, 100);
    voice->NoteOff(127);
    const auto later = Render(*voice, 2400);
    out.left.insert(out.left.end(), later.left.begin(), later.left.end());
    out.right.insert(out.right.end(), later.right.begin(), later.right.end());
    EXPECT_TRUE(voice_test::AllFinite(out.left));
    EXPECT_TRUE(voice_test::AllFinite(out.right));
    EXPECT_GT(voice_test::Rms(out.left), 0.0);
}

TEST(OrvaneVoiceSound, NanInputKeepsTheOutputFiniteAndSounding) {
    auto voice = MakeVoice();
    voice->SetModel(2);
    voice->NoteOn(60, 100);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto out = Render(*voice, 9600, 256, [&](std::size_t i) { return i % 3 == 0 ? nan : 0.1f; });
    EXPECT_TRUE(voice_test::AllFinite(out.left));
    EXPECT_TRUE(voice_test::AllFinite(out.right));
    // A poisoned resonator would be sanitised to silence; the strike must still be heard.
    EXPECT_GT(voice_test::Rms(out.left, 4800), 1e-3);
}

TEST(OrvaneVoiceSound, UnusableSampleRatesRunAs48k) {
    auto reference = MakeVoice(48000.0f);
    reference->NoteOn(60, 100);
    const auto expected = Render(*reference, 4800);
    for (float rate :
         {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(rate);
        auto voice = MakeVoice(rate);
        voice->NoteOn(60, 100);
        EXPECT_EQ(Render(*voice, 4800).left, expected.left);
    }
}

struct ModeCase {
    int mode;
    bool internalExciter;
    bool sounds;
};

class OrvaneVoiceExciterMode : public ::testing::TestWithParam<ModeCase> {};

// With no input, only the voice's own exciters can make the resonator ring.
TEST_P(OrvaneVoiceExciterMode, ExcitesTheResonatorOnlyWhenItShould) {
    const ModeCase& c = GetParam();
    auto voice = MakeVoice();
    voice->SetExciterMode(c.mode);
    voice->SetInternalExciter(c.internalExciter);
    voice->SetExciterParameter(0.8f);
    voice->NoteOn(60, 127);
    const auto out = Render(*voice, 24000);
    ASSERT_TRUE(voice_test::AllFinite(out.left));
    if (c.sounds)
        EXPECT_GT(voice_test::Rms(voice_test::Mix(out)), 1e-3);
    else
        EXPECT_EQ(voice_test::Rms(voice_test::Mix(out)), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, OrvaneVoiceExciterMode,
                         ::testing::Values(ModeCase{0, true, true}, ModeCase{0, false, false},
                                           ModeCase{1, false, true}, ModeCase{2, false, true},
                                           ModeCase{3, false, true}, ModeCase{4, false, true},
                                           ModeCase{5, false, true}, ModeCase{6, true, true},
                                           ModeCase{7, true, false}, ModeCase{8, true, false},
                                           ModeCase{9, true, false}));

} // namespace
