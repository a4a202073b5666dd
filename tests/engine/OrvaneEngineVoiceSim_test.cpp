/*
 * Checks the sung-voice settings, the building of voices when words or body change, the telemetry
 * block and the syllable picker. The setters clamp and store their values on the engine, and new
 * words or a changed body make new voices that wait in each slot's pending pointer. No block is
 * rendered here, so those voices stay pending and the telemetry state is published by hand.
 */
#include "EngineTestSupport.h"
#include "OrvaneEngineImpl.h"
#include "VocalithVoiceCounters.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Orvane::FromHandle;

TEST(VoiceSim, SettingsAreClampedAndBelow32kHzNothingIsBuilt) {
    EnginePtr e = MakeEngine(256, 24000.0);
    auto* engine = FromHandle(e.get());
    EXPECT_EQ(orve_voice_sim_available(), 1);
    // The counter takes no engine, so it is compared with a value read beforehand rather than with
    // zero.
    const auto created = vocalith_ffi::CreatedCount();
    orve_set_voice_sim_words(e.get(), "la la la");
    EXPECT_EQ(orve_voice_sim_words_syllables(e.get()), 0);
    EXPECT_EQ(vocalith_ffi::CreatedCount(), created);
    // The setters still store their values at 24 kHz, and NaN becomes 1.0 instead of reaching the
    // field.
    orve_set_voice_sim_body(e.get(), NAN, 0.5f);
    EXPECT_EQ(engine->voiceBodyA, 1.0f);
    EXPECT_EQ(engine->voiceBodyB, 0.5f);
    orve_set_voice_sim_glide(e.get(), 3.0f);
    EXPECT_EQ(engine->voiceSimGlide, 2.0f);
    orve_set_voice_sim_glide(e.get(), -1.0f);
    EXPECT_EQ(engine->voiceSimGlide, 0.0f);
    orve_set_voice_sim_vowel(e.get(), 7);
    EXPECT_EQ(engine->voiceSimVowel, 4);
    EXPECT_EQ(orve_voice_sim_words_word_of(e.get(), -1), -1);
    EXPECT_EQ(orve_voice_sim_words_word_of(e.get(), 0), -1);
}

TEST(VoiceSim, WordsAndBodyChangesRebuildOnlyWhenTheyChange) {
    EnginePtr e = MakeEngine(256, 48000.0);
    auto* engine = FromHandle(e.get());
    const auto created = vocalith_ffi::CreatedCount();
    orve_set_voice_sim_words(e.get(), "hello");
    EXPECT_EQ(vocalith_ffi::CreatedCount(), created + 4);
    for (const auto& slot : engine->sungVoices) EXPECT_NE(slot.pending.load(), nullptr);
    orve_set_voice_sim_words(e.get(), "hello");
    orve_set_voice_sim_body(e.get(), 0.0f, 0.0f);
    EXPECT_EQ(vocalith_ffi::CreatedCount(), created + 4) << "unchanged settings build nothing";
    // The first four voices are still pending, as no block has run, so four more replace them: 4 +
    // 4 = 8 created.
    orve_set_voice_sim_body(e.get(), 0.3f, 0.0f);
    EXPECT_EQ(vocalith_ffi::CreatedCount(), created + 8) << "the old pending set is replaced and freed";
}

TEST(VoiceSim, TelemetryNeedsRoomAndAPublishedState) {
    EnginePtr e = MakeEngine(256, 48000.0);
    // Prefilled with 9 to tell a refused copy, which leaves the 9, from an unpublished one, which
    // also returns 0 but overwrites it.
    std::vector<float> block(336, 9.0f);
    EXPECT_EQ(orve_voice_sim_telemetry(e.get(), block.data(), 335), 0);
    EXPECT_EQ(block[0], 9.0f) << "a short destination is left untouched";
    EXPECT_EQ(orve_voice_sim_telemetry(e.get(), block.data(), 336), 0) << "nothing published yet";
    EXPECT_EQ(block[0], 0.0f) << "but the block is copied";
    FromHandle(e.get())->voiceSimPublishTelemetry(true, 2, 3);
    EXPECT_EQ(orve_voice_sim_telemetry(e.get(), block.data(), 336), 1);
    EXPECT_EQ(block[0], 1.0f);
    EXPECT_EQ(block[1], 2.0f);
    EXPECT_EQ(block[11], 3.0f);
    EXPECT_EQ(block[6], 110.0f) << "the voice's glottal frequency";
}

TEST(VoiceSim, SyllablePicksOpenWithTheAmount) {
    EXPECT_EQ(Orvane::voiceSimPickSyllable(0.005f, 3), -1);
    EXPECT_EQ(Orvane::voiceSimPickSyllable(0.0f, 3), -1);
    EXPECT_EQ(Orvane::voiceSimPickSyllable(NAN, 3), -1);
    // The amount widens the range of the draw: up to 15 at 1.0, no higher than 2 at 0.1.
    for (int seed = 0; seed < 500; ++seed) {
        const int full = Orvane::voiceSimPickSyllable(1.0f, seed);
        EXPECT_GE(full, 0);
        EXPECT_LE(full, 15);
        const int small = Orvane::voiceSimPickSyllable(0.1f, seed);
        EXPECT_LE(small, 2);
        EXPECT_EQ(Orvane::voiceSimPickSyllable(0.1f, seed), small) << "a key always draws the same syllable";
    }
}
