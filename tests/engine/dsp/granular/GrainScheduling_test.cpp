// When grains start and what each one carries: the spawn clock, slot stealing, the per-grain
// variations, start jitter and the edges of the reel.
#include "granular/GranularVoice.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "GranularVoiceTestSupport.h"

namespace {

using Daradazadod::GranularVoice;
using granular_test::kLoop;
using granular_test::kRate;
using granular_test::PrepareQuietVoice;
using granular_test::PrepareVoice;
using granular_test::RecordedReel;
using granular_test::Snapshots;

// One and a half passes of a steady level, so the whole loop is old material away from the seam.
std::unique_ptr<Daradazadod::ReelBuffer> SteadyReel() {
    return RecordedReel(static_cast<int>(kLoop + kLoop / 2), [](int) { return 0.5f; });
}

// A grain that started in the sample just rendered has made exactly one step of its life.
bool JustStarted(const GranularVoice::GrainSnapshot& grain, float lengthSamples) {
    return grain.phase == 1.0f / lengthSamples;
}

// Renders sample by sample until `count` grains have started; returns their signed rates.
std::vector<float> StartedRates(GranularVoice& voice, int count, float lengthSamples = 5760.0f) {
    std::vector<float> rates;
    float left = 0.0f;
    float right = 0.0f;
    for (int i = 0; i < 2000000 && static_cast<int>(rates.size()) < count; ++i) {
        voice.Render(&left, &right, 1);
        for (const auto& grain : Snapshots(voice))
            if (JustStarted(grain, lengthSamples)) rates.push_back(grain.pitchRatio);
    }
    return rates;
}

// Sample indices (from the first rendered sample) on which grains started.
std::vector<int> StartSamples(GranularVoice& voice, int frames, float lengthSamples) {
    std::vector<int> starts;
    float left = 0.0f;
    float right = 0.0f;
    for (int i = 0; i < frames; ++i) {
        voice.Render(&left, &right, 1);
        for (const auto& grain : Snapshots(voice))
            if (JustStarted(grain, lengthSamples)) starts.push_back(i);
    }
    return starts;
}

TEST(GrainScheduling, OverlapAndSizeSetTheSpawnRateWhateverTheDensity) {
    auto reel = SteadyReel();
    GranularVoice voice;
    PrepareVoice(voice, reel.get());
    EXPECT_FLOAT_EQ(voice.SpawnCounter(), 400.0f); // one 120 Hz interval
    voice.SetDensityHz(200.0f);                    // ignored by the spawn clock
    // Overlap 3 over 0.12 s grains: 25 grains a second, one every 1920 samples, the first on the
    // 1520th rendered sample.
    const std::vector<int> starts = StartSamples(voice, 1519 + 4 * 1920 + 1, 5760.0f);
    EXPECT_EQ(starts,
              (std::vector<int>{1519, 1519 + 1920, 1519 + 2 * 1920, 1519 + 3 * 1920, 1519 + 4 * 1920}));
}

TEST(GrainScheduling, DensityIsCappedSoTheSlotsAreNeverOverrun) {
    // Overlap 8 with 10 ms grains would ask for 800 grains a second; 512 a second is the most.
    auto reel = SteadyReel();
    GranularVoice voice;
    PrepareVoice(voice, reel.get());
    voice.SetOverlap(8.0f);
    voice.SetGrainSizeSeconds(0.01f);
    const std::vector<int> starts = StartSamples(voice, 2000, 480.0f);
    ASSERT_GE(starts.size(), 10u);
    // The first spawn was due 400 samples after the start, so the clock first catches up.
    for (std::size_t i = 5; i + 1 < starts.size(); ++i) {
        const int gap = starts[i + 1] - starts[i];
        EXPECT_TRUE(gap == 93 || gap == 94) << gap; // 48000 / 512 = 93.75
    }
}

TEST(GrainScheduling, AFullPoolGivesTheMostAdvancedSlotToTheNewGrain) {
    auto reel = SteadyReel();
    GranularVoice voice;
    voice.Init(kRate);
    voice.SetReel(reel.get());
    voice.SetJitterSeconds(0.0f);
    voice.SetPlaybackPosition(0.5f);
    voice.SetDensityHz(0.1f); // the first spawn is 480000 samples overdue: a burst
    voice.StartRunning();
    voice.SetOverlap(8.0f);
    voice.SetGrainSizeSeconds(0.01f); // 480-sample grains, one every 93.75 samples
    float left = 0.0f;
    float right = 0.0f;
    voice.Render(&left, &right, 1);
    // The burst fills the 48 slots; the rest find every grain at its start and begin nothing.
    auto grains = Snapshots(voice);
    ASSERT_EQ(grains.size(), 48u);
    for (const auto& grain : grains) EXPECT_TRUE(JustStarted(grain, 480.0f));

    for (int i = 0; i < 93; ++i) voice.Render(&left, &right, 1);
    grains = Snapshots(voice);
    ASSERT_EQ(grains.size(), 48u);
    EXPECT_TRUE(JustStarted(grains[0], 480.0f)); // slot 0: the first of the equally old grains
    for (std::size_t i = 1; i < grains.size(); ++i) EXPECT_NEAR(grains[i].phase, 94.0f / 480.0f, 1e-5f);
}

TEST(GrainScheduling, VariationsShapeEachNewGrainsRate) {
    struct Case {
        const char* name;
        float semitones;
        float octave;
        float reverse;
        std::vector<float> rates;
    };
    const Case cases[] = {
        {"plain", 0.0f, 0.0f, 0.0f, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"every fourth an octave down", 0.0f, 0.25f, 0.0f, {1, 1, 1, 0.5f, 1, 1, 1, 0.5f}},
        {"every grain an octave down", 0.0f, 1.0f, 0.0f, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"all reversed", 0.0f, 0.0f, 1.0f, {-1, -1, -1, -1, -1, -1}},
        {"two octaves up", 24.0f, 0.0f, 0.0f, {4, 4, 4}},
        {"two octaves down and one more", -24.0f, 1.0f, 0.0f, {0.125f, 0.125f, 0.125f}},
        {"snapped up a semitone", 0.5f, 0.0f, 0.0f, {std::exp2(1.0f / 12.0f), std::exp2(1.0f / 12.0f)}},
    };
    for (const Case& c : cases) {
        auto reel = SteadyReel();
        GranularVoice voice;
        PrepareVoice(voice, reel.get());
        voice.SetPlaybackPosition(0.5f);
        voice.SetPitchSemitones(c.semitones);
        voice.SetOctaveProbability(c.octave);
        voice.SetReverseProbability(c.reverse);
        const std::vector<float> rates = StartedRates(voice, static_cast<int>(c.rates.size()));
        ASSERT_EQ(rates.size(), c.rates.size()) << c.name;
        for (std::size_t i = 0; i < rates.size(); ++i)
            EXPECT_FLOAT_EQ(rates[i], c.rates[i]) << c.name << " grain " << i;
    }
}

TEST(GrainScheduling, OctavePatternRestartsWhenTheSetterReachesAnEnd) {
    auto reel = SteadyReel();
    GranularVoice voice;
    PrepareVoice(voice, reel.get());
    voice.SetPlaybackPosition(0.5f);
    voice.SetOctaveProbability(0.25f);
    ASSERT_EQ(StartedRates(voice, 2), (std::vector<float>{1, 1}));
    voice.SetOctaveProbability(0.0f); // clears the count of the two grains above
    voice.SetOctaveProbability(0.25f);
    EXPECT_EQ(StartedRates(voice, 4), (std::vector<float>{1, 1, 1, 0.5f}));
}

TEST(GrainScheduling, SomeReversedGrainsAtHalfProbability) {
    auto reel = SteadyReel();
    GranularVoice voice;
    PrepareVoice(voice, reel.get());
    voice.SetPlaybackPosition(0.5f);
    voice.SetReverseProbability(0.5f);
    int reversed = 0;
    for (float rate : StartedRates(voice, 40)) reversed += rate < 0.0f ? 1 : 0;
    EXPECT_GT(reversed, 8);
    EXPECT_LT(reversed, 32);
}

TEST(GrainScheduling, JitterMovesStartsByUpToItsSpanAndWrapsAroundTheLoop) {
    auto reel = SteadyReel();
    GranularVoice voice;
    PrepareVoice(voice, reel.get()); // 20 ms of jitter: +-960 samples
    voice.SetSpread(0.0f);
    voice.SetPlaybackPosition(0.0f);
    float left = 0.0f;
    float right = 0.0f;
    int early = 0;
    int late = 0;
    for (int i = 0; i < 1920 * 40; ++i) {
        voice.Render(&left, &right, 1);
        for (const auto& grain : Snapshots(voice)) {
            if (!JustStarted(grain, 5760.0f)) continue;
            const float start = grain.position * static_cast<float>(kLoop) - 1.0f; // one step taken
            if (start <= 960.0f) {
                ++late;
            } else {
                EXPECT_GE(start, static_cast<float>(kLoop) - 960.0f - 0.01f);
                ++early; // started before the beginning, wrapped to the end
            }
        }
    }
    EXPECT_GT(early, 5);
    EXPECT_GT(late, 5);
}

TEST(GrainScheduling, SpreadPlacesGrainsAcrossTheStereoField) {
    auto reel = SteadyReel();
    GranularVoice voice;
    PrepareVoice(voice, reel.get()); // spread 0.85
    voice.SetPlaybackPosition(0.5f);
    float lowest = 1.0f;
    float highest = -1.0f;
    float left = 0.0f;
    float right = 0.0f;
    for (int i = 0; i < 1920 * 30; ++i) {
        voice.Render(&left, &right, 1);
        for (const auto& grain : Snapshots(voice)) {
            ASSERT_LE(std::fabs(grain.pan), 0.85f);
            lowest = std::min(lowest, grain.pan);
            highest = std::max(highest, grain.pan);
        }
    }
    EXPECT_LT(lowest, -0.4f);
    EXPECT_GT(highest, 0.4f);
}

// A grain at four times speed would read 1 s of a 0.8 s reel: it fades over its last 5 ms before
// the end of the reel and stops there instead of wrapping round.
TEST(GrainScheduling, FastGrainFadesOutAndStopsAtTheEndOfTheReel) {
    auto reel = SteadyReel();
    GranularVoice voice;
    PrepareQuietVoice(voice, reel.get());
    voice.SetPitchSemitones(24.0f);
    voice.SetGrainSizeSeconds(0.25f);
    voice.SetOverlap(1.0f);
    voice.SetWindowShape(1.0f);      // flat-topped, so the window does not hide the edge fade
    voice.SetPlaybackPosition(0.9f); // reel index 34560: 3840 samples = 960 steps to the end
    std::vector<float> out;
    float left = 0.0f;
    float right = 0.0f;
    int spawnedAt = -1;
    int endedAt = -1;
    for (int i = 0; i < 20000 && endedAt < 0; ++i) {
        voice.Render(&left, &right, 1);
        out.push_back(left);
        const auto grains = Snapshots(voice);
        if (spawnedAt < 0 && !grains.empty()) spawnedAt = i;
        if (spawnedAt >= 0 && grains.empty()) endedAt = i;
    }
    ASSERT_GE(spawnedAt, 0);
    EXPECT_EQ(endedAt - spawnedAt, 960); // ended in the step that reached the end, at phase 0.08
    const float middle = std::fabs(out[static_cast<std::size_t>(spawnedAt + 400)]);
    EXPECT_GT(middle, 0.1f);
    // Full level until 240 steps (960 reel samples) before the end, then a smooth fade to silence.
    EXPECT_NEAR(std::fabs(out[static_cast<std::size_t>(spawnedAt + 700)]), middle, 0.02f);
    EXPECT_LT(std::fabs(out[static_cast<std::size_t>(spawnedAt + 900)]), 0.2f * middle);
    EXPECT_LT(std::fabs(out[static_cast<std::size_t>(endedAt - 1)]), 0.001f);
}

TEST(GrainScheduling, ReversedGrainAtTheStartOfTheReelIsSilentAndEndsOnItsSecondSample) {
    auto reel = SteadyReel();
    GranularVoice voice;
    PrepareQuietVoice(voice, reel.get());
    voice.SetPlaybackPosition(0.0f);
    voice.SetReverseProbability(1.0f);
    float left = 1.0f;
    float right = 1.0f;
    int lifetime = 0;
    for (int i = 0; i < 1600; ++i) {
        voice.Render(&left, &right, 1);
        ASSERT_EQ(left, 0.0f) << i;
        ASSERT_EQ(right, 0.0f) << i;
        lifetime += Snapshots(voice).empty() ? 0 : 1;
    }
    EXPECT_EQ(lifetime, 1); // alive after its first sample, gone in its second
}

TEST(GrainScheduling, FrozenVoiceKeepsStartingGrains) {
    auto reel = SteadyReel();
    GranularVoice voice;
    PrepareQuietVoice(voice, reel.get());
    voice.SetFreeze(true);
    voice.SetPlaybackPosition(0.25f);
    const std::vector<float> rates = StartedRates(voice, 3);
    EXPECT_EQ(rates.size(), 3u);
    for (const auto& grain : Snapshots(voice)) EXPECT_NEAR(grain.position, 0.25f, 0.2f);
}

} // namespace
