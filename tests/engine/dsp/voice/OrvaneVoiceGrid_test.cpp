// The voice's 24-frame grid: its output does not depend on how a host cuts the frames into
// calls, and resonators that have died away rest until something excites them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "VoiceTestSupport.h"

namespace {

using voice_test::MakeVoice;
using voice_test::Render;

TEST(OrvaneVoiceGrid, OutputLagsTheInputByExactlyOneStep) {
    auto voice = MakeVoice();
    voice->SetModel(0);
    voice->SetInternalExciter(false);
    const auto out = Render(*voice, 480, 7, [](std::size_t i) { return i == 0 ? 1.0f : 0.0f; });
    for (std::size_t i = 0; i < Orvane::OrvaneVoice::kLatencyFrames; ++i) EXPECT_EQ(out.left[i], 0.0f) << i;
    float later = 0.0f;
    for (std::size_t i = Orvane::OrvaneVoice::kLatencyFrames; i < 480; ++i)
        later = std::max(later, std::fabs(out.left[i]));
    EXPECT_GT(later, 0.0f);
}

TEST(OrvaneVoiceGrid, CallSizesDoNotChangeTheOutput) {
    for (int model : {0, 2, 3, 5, 6, 9}) {
        auto render = [model](std::size_t block) {
            auto voice = MakeVoice();
            voice->SetModel(model);
            voice->SetPolyphony(4);
            voice->NoteOn(60, 110);
            auto a = Render(*voice, 2000, block, [](std::size_t i) { return i % 300 == 0 ? 0.5f : 0.0f; });
            voice->NoteOn(67, 90); // a note between calls of different sizes
            auto b = Render(*voice, 3000, block);
            a.left.insert(a.left.end(), b.left.begin(), b.left.end());
            return a.left;
        };
        const auto reference = render(64);
        for (std::size_t block : {1u, 5u, 24u, 100u, 1000u})
            EXPECT_EQ(reference, render(block)) << model << " " << block;
    }
}

TEST(OrvaneVoiceGrid, DeadResonatorsRestAndTheNextNoteWakesThem) {
    auto voice = MakeVoice();
    voice->SetModel(0);
    voice->NoteOn(48, 110);
    Render(*voice, 4800);
    voice->NoteOff(48);
    EXPECT_FALSE(voice->Resting());
    Render(*voice, 48000 * 8); // eight seconds: far below -150 dBFS
    EXPECT_TRUE(voice->Resting());
    voice->NoteOn(55, 110);
    const auto woken = Render(*voice, 960);
    EXPECT_FALSE(voice->Resting());
    float peak = 0.0f;
    for (float x : woken.left) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 1e-3f);
}

TEST(OrvaneVoiceGrid, InputKeepsTheResonatorsAwake) {
    auto voice = MakeVoice();
    voice->SetModel(0);
    voice->SetInternalExciter(false);
    // A faint but steady input: never rests, however long it lasts.
    Render(*voice, 48000 * 2, 256, [](std::size_t) { return 1e-9f; });
    EXPECT_FALSE(voice->Resting());
}

} // namespace
