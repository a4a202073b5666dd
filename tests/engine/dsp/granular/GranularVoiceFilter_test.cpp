// The voice's resonant low-pass: when it is in the path, how fast it fades in and out, and that
// the editor's settings reach it through the audio thread.
#include "granular/GranularVoice.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "GranularVoiceTestSupport.h"

namespace {

using Daradazadod::GranularVoice;
using granular_test::kLoop;
using granular_test::PrepareVoice;
using granular_test::RecordedReel;
using granular_test::RenderFrames;

// A bright reel: a 9 kHz tone a low cutoff all but removes.
std::unique_ptr<Daradazadod::ReelBuffer> BrightReel() {
    return RecordedReel(static_cast<int>(kLoop + kLoop / 2), [](int i) {
        return 0.5f * std::sin(2.0f * 3.14159265f * 9000.0f * static_cast<float>(i) / 48000.0f);
    });
}

double Rms(const std::vector<float>& x, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(x.size() - from));
}

TEST(GranularVoiceFilter, FullyOpenWithoutResonanceTheFilterLeavesThePath) {
    auto reel = BrightReel();
    GranularVoice voice;
    PrepareVoice(voice, reel.get()); // 20000 Hz, resonance 0
    RenderFrames(voice, 4800);
    EXPECT_EQ(voice.FilterMix(), 0.0f);

    // The highest cutoff the editor's knob reaches keeps it in, fully after a 1 ms ramp (48
    // steps of 1/48, give or take the rounding of the last step).
    voice.SetCutoffHz(18000.0f);
    RenderFrames(voice, 46, 46);
    EXPECT_GT(voice.FilterMix(), 0.9f);
    EXPECT_LT(voice.FilterMix(), 1.0f);
    RenderFrames(voice, 3, 3);
    EXPECT_EQ(voice.FilterMix(), 1.0f);

    // Resonance alone keeps it in too; back to open and dry, it fades out again within 1 ms.
    voice.SetCutoffHz(20000.0f);
    voice.SetResonance(0.3f);
    RenderFrames(voice, 49, 49);
    EXPECT_EQ(voice.FilterMix(), 1.0f);
    voice.SetResonance(0.0f);
    RenderFrames(voice, 49, 49);
    EXPECT_EQ(voice.FilterMix(), 0.0f);
}

TEST(GranularVoiceFilter, CutoffSetBetweenBlocksFiltersTheNextBlock) {
    auto reel = BrightReel();
    GranularVoice open;
    GranularVoice dark;
    PrepareVoice(open, reel.get());
    PrepareVoice(dark, reel.get());
    open.SetPlaybackPosition(0.5f);
    dark.SetPlaybackPosition(0.5f);
    dark.SetCutoffHz(200.0f);
    const auto bright = RenderFrames(open, 24000);
    const auto filtered = RenderFrames(dark, 24000);
    const double brightRms = Rms(bright.left, 4000);
    ASSERT_GT(brightRms, 0.05);
    EXPECT_LT(Rms(filtered.left, 4000), 0.02 * brightRms);
}

TEST(GranularVoiceFilter, ResonanceRaisesTheLevelNearTheCutoff) {
    auto reel = RecordedReel(static_cast<int>(kLoop + kLoop / 2), [](int i) {
        return 0.2f * std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(i) / 48000.0f);
    });
    GranularVoice flat;
    GranularVoice resonant;
    for (GranularVoice* voice : {&flat, &resonant}) {
        PrepareVoice(*voice, reel.get());
        voice->SetPlaybackPosition(0.5f);
        voice->SetCutoffHz(1000.0f);
    }
    resonant.SetResonance(0.5f); // k = 0.32: about 3x the flat filter's gain of 0.5 at the cutoff
    const double flatRms = Rms(RenderFrames(flat, 24000).left, 4000);
    const double resonantRms = Rms(RenderFrames(resonant, 24000).left, 4000);
    EXPECT_GT(resonantRms, 2.0 * flatRms);
}

TEST(GranularVoiceFilter, ProcessCurrentFilterSoftClipsAndFlushesTinyValues) {
    GranularVoice voice;
    voice.Init(48000.0f);
    voice.SetCutoffHz(20000.0f);
    voice.SetResonance(0.0f);
    voice.UpdateFilterParameters();
    float left = 100.0f; // limited to 8 before the filter
    float right = 1e-30f;
    for (int i = 0; i < 200; ++i) {
        left = 100.0f;
        right = 1e-30f;
        voice.ProcessCurrentFilter(left, right);
    }
    EXPECT_NEAR(left, std::tanh(8.0f), 1e-3f);
    EXPECT_EQ(right, 0.0f);
}

} // namespace
