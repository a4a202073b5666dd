#include "granular/GranularVoice.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "GranularVoiceTestSupport.h"
#include "granular/ReelBuffer.h"

namespace {

using Daradazadod::GranularVoice;
using Daradazadod::ReelBuffer;
using granular_test::kLoop;
using granular_test::kRate;
using granular_test::PrepareVoice;
using granular_test::RecordedReel;
using granular_test::RenderFrames;
using granular_test::Snapshots;

float Material(int i) {
    const float t = static_cast<float>(i) / kRate;
    return 0.4f * std::sin(2.0f * 3.14159265f * 220.0f * t) +
           0.2f * std::sin(2.0f * 3.14159265f * 1375.0f * t);
}

double Rms(const std::vector<float>& x) {
    double sum = 0.0;
    for (float v : x) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

// Renders like the engine's block renderer: the block's input goes into the reel first, then the
// read point is put 270 ms (2 x 120 ms + 30 ms) behind the write index.
granular_test::Stereo RenderLive(GranularVoice& voice, ReelBuffer& reel, int frames, int offset) {
    constexpr int kBlock = 128;
    constexpr uint64_t kLag = 12960;
    granular_test::Stereo out{std::vector<float>(static_cast<std::size_t>(frames)),
                              std::vector<float>(static_cast<std::size_t>(frames))};
    for (int done = 0; done < frames; done += kBlock) {
        for (int i = 0; i < kBlock; ++i)
            reel.RecordSampleWithFeedback(Material(offset + done + i), Material(offset + done + i));
        const uint64_t read = (reel.WriteIndex() + kLoop - kLag) % kLoop;
        voice.SetPlaybackPosition(static_cast<float>(read) / static_cast<float>(kLoop));
        voice.Render(out.left.data() + done, out.right.data() + done, kBlock);
    }
    return out;
}

TEST(GranularVoice, RendersAFiniteStereoCloudFromTheLiveReel) {
    auto reel = RecordedReel(48000, Material);
    GranularVoice voice;
    PrepareVoice(voice, reel.get());
    const auto out = RenderLive(voice, *reel, 96000, 48000);

    for (std::size_t i = 0; i < out.left.size(); ++i) {
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
        ASSERT_LE(std::fabs(out.left[i]), 1.0f);
        ASSERT_LE(std::fabs(out.right[i]), 1.0f);
    }
    // Silent until the first grain (sample 1520), then a cloud of about three grains.
    for (int i = 0; i < 1519; ++i) ASSERT_EQ(out.left[static_cast<std::size_t>(i)], 0.0f) << i;
    const std::vector<float> left(out.left.begin() + 12000, out.left.end());
    const std::vector<float> right(out.right.begin() + 12000, out.right.end());
    EXPECT_GT(Rms(left), 0.05);
    EXPECT_GT(Rms(right), 0.05);
    EXPECT_NE(left, right); // grains are spread across the stereo field
    EXPECT_GE(voice.ActiveGrainCount(), 2u);
    EXPECT_LE(voice.ActiveGrainCount(), 4u);
}

TEST(GranularVoice, RenderAndSnapshotsAllocateNothing) {
    auto reel = RecordedReel(48000, Material);
    GranularVoice voice;
    PrepareVoice(voice, reel.get());
    voice.SetWindowShape(0.2f);
    voice.SetCutoffHz(2000.0f);
    voice.SetResonance(0.6f);
    std::vector<float> left(512);
    std::vector<float> right(512);
    std::vector<GranularVoice::GrainSnapshot> grains(512);
    testing_support::AllocationScope scope;
    int seen = 0;
    for (int block = 0; block < 200; ++block) {
        voice.Render(left.data(), right.data(), 512);
        seen += voice.GetGrainSnapshots(grains.data(), 512);
    }
    EXPECT_EQ(scope.Count(), 0);
    EXPECT_GT(seen, 0);
}

TEST(GranularVoice, WithoutMaterialTheBlockIsSilentAndNoGrainMoves) {
    struct Case {
        const char* name;
        bool reel;
        bool storage;
        float reelRate;
    };
    const Case cases[] = {{"no reel", false, false, kRate},
                          {"no memory yet", true, false, kRate},
                          {"three-sample loop", true, true, 4.0f},
                          {"empty loop", true, true, 0.0f}};
    for (const Case& c : cases) {
        ReelBuffer reel(kRate);
        if (c.storage) reel.AllocateStorage();
        reel.Configure(c.reelRate);
        GranularVoice voice;
        PrepareVoice(voice, c.reel ? &reel : nullptr);
        const float counter = voice.SpawnCounter();
        std::vector<float> left(4096, 0.5f);
        std::vector<float> right(4096, 0.5f);
        voice.Render(left.data(), right.data(), 4096);
        for (std::size_t i = 0; i < left.size(); ++i) {
            ASSERT_EQ(left[i], 0.0f) << c.name;
            ASSERT_EQ(right[i], 0.0f) << c.name;
        }
        EXPECT_EQ(voice.SpawnCounter(), counter) << c.name;
        EXPECT_TRUE(Snapshots(voice).empty()) << c.name;
    }
}

TEST(GranularVoice, WritesAtMost8192FramesPerCall) {
    auto reel = RecordedReel(48000, Material);
    GranularVoice voice;
    PrepareVoice(voice, reel.get());
    std::vector<float> left(9000, 7.0f);
    std::vector<float> right(9000, 7.0f);
    voice.Render(left.data(), right.data(), 9000);
    EXPECT_LE(std::fabs(left[8191]), 1.0f);
    for (std::size_t i = 8192; i < left.size(); ++i) {
        ASSERT_EQ(left[i], 7.0f);
        ASSERT_EQ(right[i], 7.0f);
    }
    voice.Render(left.data(), right.data(), 0); // nothing, not even a crash
    voice.Render(nullptr, right.data(), 16);
}

TEST(GranularVoice, OutputStaysWithinOneForTheLoudestMaterial) {
    auto reel =
        RecordedReel(static_cast<int>(kLoop), [](int i) { return (i / 7) % 2 == 0 ? 10.0f : -10.0f; });
    GranularVoice voice;
    PrepareVoice(voice, reel.get());
    voice.SetOverlap(8.0f);
    voice.SetGrainSizeSeconds(0.25f);
    voice.SetResonance(1.0f);
    voice.SetCutoffHz(3000.0f);
    voice.SetPlaybackPosition(0.3f);
    const auto out = RenderFrames(voice, 48000);
    float peak = 0.0f;
    for (float x : out.left) {
        ASSERT_TRUE(std::isfinite(x));
        peak = std::max(peak, std::fabs(x));
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.5f);
}

TEST(GranularVoice, NonFiniteSettingsAreClampedAndNeverReachTheReads) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        auto reel = RecordedReel(static_cast<int>(kLoop) + 5000, Material);
        GranularVoice voice;
        PrepareVoice(voice, reel.get());
        voice.SetPlaybackPosition(bad);
        voice.SetGrainSizeSeconds(bad);
        voice.SetDensityHz(bad);
        voice.SetSpread(bad);
        voice.SetJitterSeconds(bad);
        voice.SetPitchSemitones(bad);
        voice.SetOverlap(bad);
        voice.SetWindowShape(bad);
        voice.SetReverseProbability(bad);
        voice.SetOctaveProbability(bad);
        voice.SetCutoffHz(bad);
        voice.SetResonance(bad);
        for (float value :
             {voice.Position(), voice.GrainSizeSeconds(), voice.DensityHz(), voice.SpawnIntervalSamples(),
              voice.Spread(), voice.JitterSeconds(), voice.PitchRatio(), voice.Overlap(), voice.WindowShape(),
              voice.ReverseProbability(), voice.OctaveProbability(), voice.CutoffHz(), voice.Resonance()})
            ASSERT_TRUE(std::isfinite(value)) << bad;

        const auto out = RenderFrames(voice, 24000);
        for (std::size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << bad << " at " << i;
        for (const auto& grain : Snapshots(voice)) {
            EXPECT_TRUE(grain.position >= 0.0f && grain.position <= 1.0f) << bad;
            EXPECT_TRUE(std::isfinite(grain.pitchRatio) && std::isfinite(grain.pan)) << bad;
        }
    }
}

TEST(GranularVoice, SettersStoreClampedValues) {
    GranularVoice voice;
    voice.Init(kRate);
    voice.SetGrainSizeSeconds(0.0f);
    EXPECT_FLOAT_EQ(voice.GrainSizeSeconds(), 0.001f);
    voice.SetDensityHz(75.0f);
    EXPECT_FLOAT_EQ(voice.SpawnIntervalSamples(), 640.0f);
    voice.SetJitterSeconds(2.0f);
    EXPECT_FLOAT_EQ(voice.JitterSeconds(), 0.5f);
    voice.SetOverlap(0.2f);
    EXPECT_FLOAT_EQ(voice.Overlap(), 1.0f);
    voice.SetCutoffHz(5.0f);
    EXPECT_FLOAT_EQ(voice.CutoffHz(), 20.0f);
    voice.SetGrainBudget(100);
    EXPECT_EQ(voice.GrainBudget(), 64);
    voice.SetPitchSemitones(30.0f);
    EXPECT_FLOAT_EQ(voice.PitchRatio(), 4.0f);
    voice.SetPitchSemitones(-12.4f);
    EXPECT_FLOAT_EQ(voice.PitchRatio(), 0.5f);
}

// The texture mode resets only the stored ratio; grains keep the pitch the setter last gave
// until the next preparation copies the stored ratio over.
TEST(GranularVoice, PitchRatioReachesNewGrainsThroughTheCurrentRatio) {
    GranularVoice voice;
    voice.Init(kRate);
    voice.SetPitchSemitones(12.0f);
    EXPECT_FLOAT_EQ(voice.PitchRatio(), 2.0f);
    EXPECT_FLOAT_EQ(voice.CurrentPitchRatio(), 2.0f);
    voice.ResetPitchRatio();
    EXPECT_FLOAT_EQ(voice.PitchRatio(), 1.0f);
    EXPECT_FLOAT_EQ(voice.CurrentPitchRatio(), 2.0f);
    voice.Init(kRate);
    EXPECT_FLOAT_EQ(voice.CurrentPitchRatio(), 1.0f);
}

TEST(GranularVoice, PreparationDropsEveryGrainAndFadesBackIn) {
    auto reel = RecordedReel(48000, Material);
    GranularVoice voice;
    PrepareVoice(voice, reel.get());
    RenderFrames(voice, 20000);
    ASSERT_FALSE(Snapshots(voice).empty());

    voice.Init(kRate);
    EXPECT_FALSE(voice.Running());
    EXPECT_TRUE(Snapshots(voice).empty());
    EXPECT_EQ(voice.ActiveGrainCount(), 0u);
    const auto idle = RenderFrames(voice, 4000);
    for (float x : idle.left) ASSERT_EQ(x, 0.0f); // not running, gate closed

    voice.StartRunning();
    EXPECT_FLOAT_EQ(voice.Overlap(), 3.0f);
    EXPECT_FLOAT_EQ(voice.WindowShape(), 0.5f);
    EXPECT_EQ(voice.GrainBudget(), 48);
    EXPECT_TRUE(voice.Running());
}

} // namespace
