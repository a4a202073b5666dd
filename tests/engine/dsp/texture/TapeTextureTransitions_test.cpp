// Tape-format and engine changes: fade out, swap (clearing the tape for a new format), fade in.
#include <gtest/gtest.h>

#include <vector>

#include "TapeTextureTestSupport.h"

namespace {

using Orvane::TapeTexture;
using tape_test::MakeTape;
using tape_test::Stereo;

// One 32-frame sub-block per call, with its transition state after the call.
struct Trace {
    std::vector<float> left;
    std::vector<int32_t> stateAfterCall;
};

Trace RunSubBlocks(TapeTexture& tape, int32_t calls, float input = 0.4f) {
    Trace trace;
    const Stereo in = tape_test::Constant(32, input, input);
    float outLeft[32];
    float outRight[32];
    for (int32_t c = 0; c < calls; ++c) {
        tape.Process(in.left.data(), in.right.data(), outLeft, outRight, 32);
        trace.left.insert(trace.left.end(), outLeft, outLeft + 32);
        trace.stateAfterCall.push_back(tape.transitionState());
    }
    return trace;
}

// A looping head right behind the write head: the output is the constant input, so the fade
// gain can be read straight off the output. Frozen, the head loops the shortest segment, which
// lies inside the constant part of the recording.
std::unique_ptr<TapeTexture> RecordingTape() {
    auto tape = MakeTape(0, 1);
    tape->headPosition[0] = 0.0f;
    tape->headLoopLength[0] = 0.0f;
    tape_test::Drive(*tape, tape_test::Sine(48000, 300.0f));
    tape_test::Drive(*tape, tape_test::Constant(4096, 0.4f, 0.4f));
    return tape;
}

bool TapeIsSilent(const TapeTexture& tape) {
    const int32_t words = tape.tapeBytes() / 2;
    for (int32_t w = 0; w < words; w += 97)
        if (tape.DebugRawInt16Read(0, w) != 0.0f) return false;
    float waveform[512];
    tape.CopyWaveform(waveform, 512);
    for (float v : waveform)
        if (v != 0.0f) return false;
    return true;
}

TEST(TapeTextureTransitions, ATapeFormatChangeFadesOutClearsTheTapeAndFadesIn) {
    auto tape = RecordingTape();
    tape->freeze = true;
    // Let the frozen loop finish its first pass, which starts with a seam crossfade.
    tape_test::Drive(*tape, tape_test::Constant(4096, 0.4f, 0.4f));
    tape->RequestTapeMode(2);
    EXPECT_EQ(tape->PublishedTapeMode(), 2) << "the request is visible before the audio thread switches";
    EXPECT_EQ(tape->activeTapeMode(), 0);

    // Fade-out: 480 frames at 48 kHz, 15 sub-blocks.
    const Trace out = RunSubBlocks(*tape, 15);
    for (size_t i = 0; i < 480; ++i) {
        const float gain = 1.0f - static_cast<float>(i + 1) / 480.0f;
        ASSERT_NEAR(out.left[i], 0.4f * gain, 2e-3f) << "frame " << i;
    }
    EXPECT_EQ(out.left[479], 0.0f);
    EXPECT_EQ(tape->transitionState(), TapeTexture::kFadingOut);

    // The clear: ceil(tapeBytes / (32 frames x 4096 bytes)) = 24 silent sub-blocks.
    const int32_t clearBlocks = (tape->tapeBytes() + 32 * 4096 - 1) / (32 * 4096);
    ASSERT_EQ(clearBlocks, 24);
    for (int32_t b = 0; b < clearBlocks; ++b) {
        const Trace silent = RunSubBlocks(*tape, 1);
        EXPECT_EQ(tape_test::Peak(silent.left, 0, 32), 0.0f) << "sub-block " << b;
        EXPECT_EQ(silent.stateAfterCall[0],
                  b + 1 < clearBlocks ? TapeTexture::kClearing : TapeTexture::kFadingIn)
            << "sub-block " << b;
    }
    EXPECT_EQ(tape->activeTapeMode(), 2);
    EXPECT_EQ(tape->activeEngineMode(), 1);
    EXPECT_FALSE(tape->freeze) << "a new format starts unfrozen";
    EXPECT_TRUE(TapeIsSilent(*tape)) << "the old recording is gone";
    for (int32_t h = 0; h < 3; ++h) EXPECT_EQ(tape->headPhase[h], 0.0f);
    EXPECT_EQ(tape->WriteHeadNorm(), 0.0f) << "recording restarts at the ring's start";

    // Fade-in over 480 frames, then idle at full level.
    const Trace in = RunSubBlocks(*tape, 20);
    EXPECT_LT(tape_test::Peak(in.left, 0, 8), 0.4f * 10.0f / 480.0f);
    EXPECT_EQ(in.stateAfterCall[14], TapeTexture::kIdle);
    EXPECT_EQ(in.stateAfterCall[13], TapeTexture::kFadingIn);
    EXPECT_NEAR(in.left.back(), 0.4f, 2e-3f);
    EXPECT_EQ(tape->fadeGain(), 1.0f);
}

TEST(TapeTextureTransitions, AnEngineChangeKeepsTheRecordingAndTheFreeze) {
    auto tape = RecordingTape();
    tape->freeze = true;
    float before[256];
    tape->CopyWaveform(before, 256);

    tape->RequestEngineMode(2);
    // A louder input would show on the waveform if the frozen tape kept recording.
    const Trace out = RunSubBlocks(*tape, 16, 0.9f);
    EXPECT_EQ(out.left[479], 0.0f);
    EXPECT_EQ(out.stateAfterCall[14], TapeTexture::kFadingOut);
    EXPECT_EQ(out.stateAfterCall[15], TapeTexture::kFadingIn) << "no clear: the swap fades straight in";
    EXPECT_EQ(tape->activeEngineMode(), 2);
    EXPECT_EQ(tape->activeTapeMode(), 0);
    EXPECT_TRUE(tape->freeze);

    float after[256];
    tape->CopyWaveform(after, 256);
    for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(after[i], before[i]) << "point " << i;
    EXPECT_GT(tape_test::Peak(std::vector<float>(after, after + 256), 0, 256), 0.2f);
}

TEST(TapeTextureTransitions, AChangeDuringAFadeOutWaitsForTheSwap) {
    auto tape = RecordingTape();
    tape->RequestEngineMode(2);
    RunSubBlocks(*tape, 4);
    tape->RequestEngineMode(0); // while fading out towards engine 2
    const float gainBefore = tape->fadeGain();
    Trace t = RunSubBlocks(*tape, 12);
    EXPECT_EQ(tape->activeEngineMode(), 2) << "the first request is completed first";
    EXPECT_EQ(tape->transitionState(), TapeTexture::kFadingIn);
    EXPECT_LT(tape->fadeGain(), gainBefore);

    // The next call sees the second request and fades out again from the fade-in's gain.
    RunSubBlocks(*tape, 1);
    EXPECT_EQ(tape->transitionState(), TapeTexture::kFadingOut);
    t = RunSubBlocks(*tape, 40);
    EXPECT_EQ(tape->activeEngineMode(), 0);
    EXPECT_EQ(tape->transitionState(), TapeTexture::kIdle);
}

TEST(TapeTextureTransitions, AZeroFrameCallTakesTheSlotAndPublishesTelemetry) {
    auto tape = MakeTape(0, 1);
    tape->SetVizTelemetryEnabled(true);
    tape->requestedLength = 100000;
    tape->RequestEngineMode(0);
    tape->Process(nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(tape->transitionState(), TapeTexture::kFadingOut);
    EXPECT_EQ(tape->activeLength(), 100000);
    EXPECT_EQ(tape->fadeGain(), 1.0f) << "nothing rendered";
    OrvaneLoopTapC taps[3];
    ASSERT_EQ(tape->CopyLoopTelemetry(taps, 3), 1) << "loop taps of this generation were published";
    EXPECT_EQ(taps[0].velocity, 0.0f);
    EXPECT_EQ(taps[0].head, 0);
}

TEST(TapeTextureTransitions, InvalidModesAreIgnored) {
    auto tape = MakeTape(1, 2);
    tape->RequestTapeMode(5);
    tape->RequestEngineMode(-1);
    tape->PublishConfiguration(0, 4);
    EXPECT_EQ(tape->PublishedTapeMode(), 1);
    EXPECT_EQ(tape->PublishedEngineMode(), 2);
    tape_test::Drive(*tape, tape_test::Constant(256, 0.1f, 0.1f));
    EXPECT_EQ(tape->transitionState(), TapeTexture::kIdle);
}

} // namespace
