// The editor thread sets texture values and copies grain telemetry while the audio thread
// renders. Meant to run clean under ThreadSanitizer as well.
#include "granular/GranularVoice.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "GranularVoiceTestSupport.h"

namespace {

using Daradazadod::GranularVoice;
using granular_test::kLoop;
using granular_test::PrepareVoice;
using granular_test::RecordedReel;

TEST(GranularVoiceThreads, EditorSettersAndTelemetryRunAlongsideRendering) {
    auto reel = RecordedReel(static_cast<int>(kLoop),
                             [](int i) { return 0.3f * std::sin(0.01f * static_cast<float>(i)); });
    GranularVoice voice;
    PrepareVoice(voice, reel.get());
    std::atomic<bool> done{false};
    std::atomic<int> snapshotsSeen{0};

    std::thread editor([&] {
        std::vector<GranularVoice::GrainSnapshot> grains(512);
        for (int i = 0; !done.load(); ++i) {
            const float x = static_cast<float>(i % 100) / 100.0f;
            voice.SetCutoffHz(200.0f + 10000.0f * x);
            voice.SetResonance(x);
            voice.SetGrainSizeSeconds(0.01f + 0.2f * x);
            voice.SetOverlap(1.0f + 7.0f * x);
            voice.SetPlaybackPosition(x);
            voice.SetPitchSemitones(24.0f * x - 12.0f);
            voice.SetWindowShape(x);
            voice.SetOctaveProbability(x);
            voice.SetReverseProbability(x);
            voice.SetSpread(x);
            voice.SetJitterSeconds(0.05f * x);
            const int n = voice.GetGrainSnapshots(grains.data(), 512);
            snapshotsSeen.fetch_add(n);
            for (int g = 0; g < n; ++g)
                ASSERT_TRUE(std::isfinite(grains[static_cast<std::size_t>(g)].amplitude));
        }
    });

    std::vector<float> left(256);
    std::vector<float> right(256);
    for (int block = 0; block < 600; ++block) {
        voice.Render(left.data(), right.data(), 256);
        for (std::size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
    }
    done = true;
    editor.join();
    EXPECT_GT(snapshotsSeen.load(), 0);
}

} // namespace
