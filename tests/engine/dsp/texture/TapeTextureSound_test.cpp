// What the tape stage plays: each engine over each format, head levels and pans, head motion, the
// tuning ladder, the tone filter, the feedback path, and safety against bad settings and input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AllocationCounter.h"
#include "TapeTextureTestSupport.h"

namespace {

using Orvane::TapeTexture;
using tape_test::Drive;
using tape_test::MakeTape;
using tape_test::Stereo;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

TEST(TapeTextureSound, ARecordedSignalIsAudibleThroughEveryEngineAndFormat) {
    // Two seconds of input, with the level measured over the second half so that the quiet start,
    // before the tape holds much signal, does not count. The peak limit covers the whole run,
    // start included.
    const Stereo in = tape_test::Sine(2 * 48000, 220.0f);
    for (int32_t tapeMode = 0; tapeMode < 4; ++tapeMode) {
        for (int32_t engineMode = 0; engineMode < 4; ++engineMode) {
            auto tape = MakeTape(tapeMode, engineMode);
            const Stereo out = Drive(*tape, in);
            ASSERT_TRUE(tape_test::AllFinite(out)) << "tape " << tapeMode << " engine " << engineMode;
            const size_t from = out.left.size() / 2;
            EXPECT_GT(tape_test::Rms(out.left, from, out.left.size()), 0.02f)
                << "tape " << tapeMode << " engine " << engineMode;
            EXPECT_GT(tape_test::Rms(out.right, from, out.right.size()), 0.02f)
                << "tape " << tapeMode << " engine " << engineMode;
            EXPECT_LT(tape_test::Peak(out.left, 0, out.left.size()), 4.0f);
        }
    }
}

// For engines 0 to 2 head 0 is merely switched off. For engine 3 the other two heads are switched
// on as well, which shows that they cannot stand in for head 0. The peaks are compared with exact
// zero, so even a faint leak fails.
TEST(TapeTextureSound, WithoutHeadsTheTapeEnginesAreSilentAndTheSpectralEngineNeedsHeadZero) {
    const Stereo in = tape_test::Sine(48000, 330.0f);
    for (int32_t engineMode = 0; engineMode < 4; ++engineMode) {
        auto silent = MakeTape(0, engineMode);
        silent->headEnabled[0] = false;
        // Heads 1 and 2 alone play in the tape engines, never in the spectral one.
        if (engineMode == 3) {
            silent->headEnabled[1] = true;
            silent->headEnabled[2] = true;
        }
        const Stereo out = Drive(*silent, in);
        EXPECT_EQ(tape_test::Peak(out.left, 0, out.left.size()), 0.0f) << "engine " << engineMode;
        EXPECT_EQ(tape_test::Peak(out.right, 0, out.right.size()), 0.0f) << "engine " << engineMode;
    }
    // The same engine with head 0 left on must sound; otherwise the silence above could come from
    // an engine that plays nothing at all.
    auto spectral = MakeTape(0, 3);
    const Stereo out = Drive(*spectral, in);
    EXPECT_GT(tape_test::Rms(out.left, 24000, 48000), 0.01f);
}

TEST(TapeTextureSound, HeadsArePannedAndNormalisedBySquareRootOfTheirCount) {
    // A looping head at position 0 replays the input almost at once, so a constant input shows
    // the gains directly. Head pans: 0, -0.6, 0.6.
    struct Case {
        std::array<bool, 3> enabled;
        float left, right;
    };
    // A pan lowers the far side by its amount and leaves the near side at full level, so pan -0.6
    // gives left 1 and right 0.4. With heads 0 and 1 the left sum is 1 + 1 = 2 and the right 1 +
    // 0.4 = 1.4, each divided by sqrt(2): 0.354 and 0.247 for an input of 0.25. With all three
    // heads both sides sum to 2.4.
    const float c = 0.25f;
    const Case cases[] = {
        {{true, false, false}, c, c},
        {{false, true, false}, c, 0.4f * c},
        {{true, true, false}, 2.0f * c / std::sqrt(2.0f), 1.4f * c / std::sqrt(2.0f)},
        {{true, true, true}, 2.4f * c / std::sqrt(3.0f), 2.4f * c / std::sqrt(3.0f)},
    };
    for (const Case& k : cases) {
        auto tape = MakeTape(0, 1);
        for (int32_t h = 0; h < 3; ++h) {
            tape->headEnabled[h] = k.enabled[static_cast<size_t>(h)];
            tape->headPosition[h] = 0.0f;
        }
        const Stereo out = Drive(*tape, tape_test::Constant(4096, c, c));
        EXPECT_NEAR(out.left.back(), k.left, 2e-4f);
        EXPECT_NEAR(out.right.back(), k.right, 2e-4f);
    }
}

TEST(TapeTextureSound, HeadPhasesFollowSpeedSyncAndFreeze) {
    // Six-second tape: the tape rate is 1/6 loop per second. Phase after one second:
    struct Case {
        int32_t engine;
        float speed;
        bool sync;
        float syncBeats;
        bool freeze;
        float loopLength;
        float expected;
    };
    // While recording, the phase grows by the tape rate less the head's own rate, and speed 100
    // equals the tape rate: speed 50 leaves 1/6 - 1/12 = 1/12. Freezing removes the tape's share,
    // so the head's own 1/6 is subtracted from 0 and wraps to 5/6. For the 8-beat sync, 120 BPM is
    // 2 beats per second, hence 1/4 loop per second, and 1/6 - 1/4 wraps to 11/12. In the stretch
    // span case the phase wraps at 0.13375, so 0.1667 ends near 0.0329.
    const Case cases[] = {
        {0, 0.0f, false, 0, false, -1, 1.0f / 6.0f}, // a still head falls behind the recording
        {0, 100.0f, false, 0, false, -1, 0.0f},      // real time: fixed distance
        {0, 50.0f, false, 0, false, -1, 1.0f / 12.0f},
        {0, 100.0f, false, 0, true, -1, 5.0f / 6.0f}, // frozen tape: own rate alone, wrapped
        {0, 0.0f, true, 8.0f, false, -1, Orvane::Frac(1.0f / 6.0f - 0.25f)}, // 120 BPM / 8 beats
        {0, 0.0f, true, 0.0f, false, -1, 1.0f / 6.0f},                       // 0 beats: rate 0
        {2, 0.0f, false, 0, false, -1, 1.0f / 6.0f},
        {2, 0.0f, false, 0, false, 0.5f, std::fmod(1.0f / 6.0f, 0.99f * 0.125f + 0.01f)}, // stretch span
        {2, 0.0f, true, 4.0f, false, -1, 0.0f}, // 4 beats: one loop per loop
        {1, 0.0f, false, 0, false, -1, 0.0f},   // looping: phases stand still
        {3, 0.0f, false, 0, false, -1, 0.0f},
    };
    for (const Case& k : cases) {
        auto tape = MakeTape(0, k.engine);
        tape->headSpeed[0] = k.speed;
        tape->headSync[0] = k.sync;
        tape->headSyncBeats[0] = k.syncBeats;
        tape->freeze = k.freeze;
        tape->headLoopLength[0] = k.loopLength;
        // One second of silence is enough, as the expected phases depend on time and settings, not
        // on what is recorded.
        Drive(*tape, tape_test::Constant(48000, 0.0f, 0.0f));
        EXPECT_NEAR(tape->headPhase[0], k.expected, 2e-4f)
            << "engine " << k.engine << " speed " << k.speed << " sync " << k.sync;
    }
}

// Half a second moves head 0 by 1/12 of the six-second loop. The first half runs locked and the
// second unlocked. Head 1 has speed 100 so that, once it has taken over head 0's phase, any
// further movement would show: it must stay at 1/12 while head 0 goes on to 1/6.
TEST(TapeTextureSound, UnlockedStretchHeadsMoveAloneAfterTakingHeadZerosPhase) {
    auto tape = MakeTape(0, 2);
    tape->headEnabled[1] = true;
    tape->headSpeed[1] = 100.0f; // would stand still
    Drive(*tape, tape_test::Constant(24000, 0.0f, 0.0f));
    EXPECT_NEAR(tape->headPhase[0], 1.0f / 12.0f, 1e-4f);
    EXPECT_EQ(tape->headPhase[1], 0.0f) << "locked heads follow head 0's phase without moving their own";

    tape->SetStretchHeadsLocked(false);
    tape->SetStretchHeadsLocked(false); // already unlocked: no second request
    Drive(*tape, tape_test::Constant(24000, 0.0f, 0.0f));
    EXPECT_NEAR(tape->headPhase[0], 1.0f / 6.0f, 1e-4f);
    EXPECT_NEAR(tape->headPhase[1], 1.0f / 12.0f, 1e-4f) << "realigned once, then its own speed";
    EXPECT_NEAR(tape->headPhase[2], 1.0f / 12.0f, 1e-4f) << "a disabled head is realigned but does not move";
}

TEST(TapeTextureSound, BeatTriggersTakeTurnsBetweenHeads) {
    // grainBeats 1 at 120 BPM: a beat every 0.5 s. Beat-locked grains start only on triggers; two
    // heads trigger half a beat apart, one head on the beat.
    struct Case {
        std::array<bool, 3> enabled;
        std::array<int32_t, 3> firstGrainFrame; // -1: none in the first 0.6 s
    };
    // The half-beat offset depends on rank among the enabled heads, not on the head's index. Head
    // 1 beside head 0 starts at half a beat, frame 12000, whereas head 2 alone starts on the beat
    // at 24000. The run stops at 28800, before head 1's next turn at 36000.
    const Case cases[] = {
        {{true, false, false}, {24000, -1, -1}},
        {{true, true, false}, {24000, 12000, -1}},
        {{false, false, true}, {-1, -1, 24000}},
    };
    for (const Case& k : cases) {
        auto tape = MakeTape(0, 0);
        tape->grainBeats = 1.0f;
        for (int32_t h = 0; h < 3; ++h) {
            tape->headEnabled[h] = k.enabled[static_cast<size_t>(h)];
            tape->headPosition[h] = 0.0f;
        }
        std::array<int32_t, 3> first = {-1, -1, -1};
        // The frame count is noted the first time a grain of each head shows up in the snapshot.
        // With 32-frame calls this dates the start to within one call, which is why the check
        // below allows 32 extra frames.
        Drive(*tape, tape_test::Sine(28800, 200.0f), 32, [&](TapeTexture& t, int32_t frames) {
            OrvaneGrainSnapshotC grains[96];
            const int32_t n = t.CopyGrainSnapshot(grains, 96);
            for (int32_t g = 0; g < n; ++g) {
                auto& f = first[static_cast<size_t>(grains[g].head)];
                if (f < 0) f = frames;
            }
        });
        for (size_t h = 0; h < 3; ++h) {
            if (k.firstGrainFrame[h] < 0) {
                EXPECT_EQ(first[h], -1) << "head " << h;
            } else {
                // The trigger falls in the sub-block that crosses the beat.
                EXPECT_GE(first[h], k.firstGrainFrame[h]) << "head " << h;
                EXPECT_LE(first[h], k.firstGrainFrame[h] + 32) << "head " << h;
            }
        }
    }
}

TEST(TapeTextureSound, HeadPitchSnapsToTheTuningLadder) {
    const float ladder[] = {0.0f, 2.0f, 4.0f};
    struct Case {
        const float* ladder;
        int32_t count;
        float expectedSemitones;
    };
    // Pitch 2.6 rounds to 3, goes to rung 2 and keeps its -0.4, giving 1.6. A count of 0 switches
    // snapping off even when the pointer is valid, so the last row must keep 2.6.
    const Case cases[] = {{ladder, 3, 1.6f}, {nullptr, 0, 2.6f}, {ladder, 0, 2.6f}};
    for (const Case& k : cases) {
        auto tape = MakeTape(0, 0);
        tape->seedDeterministic = true;
        tape->headPitch[0] = 2.6f;
        tape->SetTuningLadder(k.ladder, k.count);
        Drive(*tape, tape_test::Sine(24000, 200.0f));
        OrvaneGrainSnapshotC grains[96];
        const int32_t n = tape->CopyGrainSnapshot(grains, 96);
        ASSERT_GT(n, 0);
        // The snapshot reports a playback ratio, not semitones: 1.6 semitones is 2^(1.6 / 12),
        // about 1.097, against 1.162 for the unsnapped 2.6. The tolerance is far smaller than that
        // gap, so the two outcomes cannot be confused.
        const float ratio = std::exp2(k.expectedSemitones / 12.0f);
        for (int32_t g = 0; g < n; ++g) EXPECT_NEAR(grains[g].pitch_ratio, ratio, 2e-4f);
    }
}

TEST(TapeTextureSound, ToneFilterDarkensOrThinsTheOutput) {
    // A constant passes the low-pass and is removed by the high-pass.
    struct Case {
        float tone;
        float expected;
    };
    // A NaN tone must behave like 0. If it got into the filter coefficients, it would spread to
    // the output and fail the comparison.
    const Case cases[] = {{0.0f, 0.25f}, {-1.0f, 0.25f}, {1.0f, 0.0f}, {kNan, 0.25f}};
    for (const Case& k : cases) {
        auto tape = MakeTape(0, 1);
        tape->headPosition[0] = 0.0f;
        tape->cloudTone = k.tone;
        // The last of 24000 samples is checked, which gives the filter time to settle; the
        // high-pass lets the initial step of the constant through before it decays to 0.
        const Stereo out = Drive(*tape, tape_test::Constant(24000, 0.25f, 0.25f));
        EXPECT_NEAR(out.left.back(), k.expected, 1e-3f) << "tone " << k.tone;
    }
    // A 10 kHz tone survives "off" and is cut by the darkest setting.
    for (float tone : {0.0f, -1.0f}) {
        auto tape = MakeTape(0, 1);
        tape->headPosition[0] = 0.0f;
        tape->cloudTone = tone;
        const Stereo out = Drive(*tape, tape_test::Sine(9600, 10000.0f));
        const float rms = tape_test::Rms(out.left, 4800, 9600);
        if (tone == 0.0f) {
            EXPECT_GT(rms, 0.3f);
        } else {
            EXPECT_LT(rms, 0.05f);
        }
    }
}

// Feedback is taken from a finished sub-block and mixed into the next one, so the delay is 32
// frames. The burst fills sub-blocks 0 and 1, and what is heard from frame 96 on can only have
// come round through the feedback.
TEST(TapeTextureSound, FeedbackReturnsTheOutputOneSubBlockLater) {
    // A 64-frame burst, then silence; the looping head replays the tape at once.
    auto run = [](float feedback) {
        auto tape = MakeTape(0, 1);
        tape->headPosition[0] = 0.0f;
        tape->cloudFeedback = feedback;
        Stereo in = tape_test::Constant(1024, 0.0f, 0.0f);
        for (size_t i = 0; i < 64; ++i)
            in.left[i] = in.right[i] = 0.5f * std::sin(0.3f * static_cast<float>(i));
        return Drive(*tape, in, 32);
    };
    const Stereo dry = run(0.0f);
    const Stereo wet = run(0.9f);
    // The head reads a few samples behind the write head, so the dry burst ends in sub-block 2.
    EXPECT_LT(tape_test::Peak(dry.left, 70, 1024), 1e-6f);
    EXPECT_GT(tape_test::Peak(wet.left, 96, 128), 0.05f) << "the burst returns one sub-block later";
    // With a feedback of 0.9 the burst is still going round long after its first return.
    EXPECT_GT(tape_test::Peak(wet.left, 256, 1024), 1e-4f);
    EXPECT_TRUE(tape_test::AllFinite(wet));
}

// The feedback buffers hold 32 frames, but the last sub-block of a 40-frame call has just 8. The
// other 24 must be zeroed, or the next full sub-block would mix in leftovers from the 32-frame
// sub-block before.
TEST(TapeTextureSound, FortyFramesRunAsThirtyTwoPlusEightAndClearTheUnusedFeedback) {
    auto tape = MakeTape(0, 1);
    tape->headPosition[0] = 0.0f;
    Drive(*tape, tape_test::Sine(40, 1000.0f), 40);
    const auto& left = tape->feedbackLeft();
    const auto& right = tape->feedbackRight();
    for (size_t i = 0; i < 8; ++i) EXPECT_NE(left[i], 0.0f) << i;
    for (size_t i = 8; i < 32; ++i) {
        EXPECT_EQ(left[i], 0.0f) << i;
        EXPECT_EQ(right[i], 0.0f) << i;
    }
}

TEST(TapeTextureSound, NonFiniteSettingsAndInputNeverReachTheOutputOrTheTape) {
    for (int32_t engine = 0; engine < 4; ++engine) {
        auto tape = MakeTape(0, engine);
        for (int32_t h = 0; h < 3; ++h) {
            tape->headEnabled[h] = true;
            tape->headSpeed[h] = kNan;
            tape->headPitch[h] = INFINITY;
            tape->headPosition[h] = kNan;
            tape->headPan[h] = kNan;
            tape->headLoopLength[h] = INFINITY;
            // Head 1 alone is synced, so it takes the path that divides by the beats, while heads
            // 0 and 2 run on their NaN speed. 4 / 1e-42 is about 4e42, above the largest float of
            // about 3.4e38, and becomes infinity.
            tape->headSync[h] = h == 1;
            tape->headSyncBeats[h] = h == 1 ? 1e-42f : kNan; // a denormal: 4 / beats overflows
        }
        for (auto* setting : {&tape->cloudSize, &tape->cloudDensity, &tape->cloudTexture, &tape->cloudSpread,
                              &tape->positionJitter, &tape->cloudFeedback, &tape->cloudPosition,
                              &tape->cloudTone, &tape->tempo})
            *setting = kNan;
        // This value is finite and positive, so a test for NaN or infinity alone would let it
        // through; a beat length this small has to be handled by its size.
        tape->grainBeats = 1e-30f;
        const float badLadder[] = {kNan, INFINITY};
        tape->SetTuningLadder(badLadder, 2);

        Stereo in = tape_test::Sine(48000, 440.0f);
        // The steps of 7 and 11 mostly hit the channels at different frames, so a bad sample
        // usually sits next to a good one on the other side; they meet every 77 frames.
        for (size_t i = 0; i < in.left.size(); i += 7) in.left[i] = kNan;
        for (size_t i = 0; i < in.right.size(); i += 11) in.right[i] = -INFINITY;
        const Stereo out = Drive(*tape, in);
        ASSERT_TRUE(tape_test::AllFinite(out)) << "engine " << engine;
        for (int32_t h = 0; h < 3; ++h) EXPECT_TRUE(std::isfinite(tape->headPhase[h])) << "engine " << engine;
        // A non-finite value here would be mixed into the next sub-block and recorded, so one bad
        // sample could keep circulating.
        for (float v : tape->feedbackLeft()) EXPECT_TRUE(std::isfinite(v));
        EXPECT_TRUE(std::isfinite(tape->HeadPositionNorm(1)));
        EXPECT_TRUE(std::isfinite(tape->HeadVelocity(1)));
        // Recording went on with the bad samples stored as silence.
        EXPECT_GT(tape->WriteHeadNorm(), 0.0f);
        // 47992 is 7 * 6856, one of the last samples replaced by NaN. Reading exactly 0 shows that
        // the sample was replaced and not merely skipped.
        EXPECT_EQ(tape->DebugDecodeSample(0, 47992), 0.0f) << "input sample 47992 was NaN";
    }
}

// Telemetry, all three heads, beat grains, feedback and the tone filter are switched on together,
// so that an allocation in any of these paths is counted.
TEST(TapeTextureSound, ProcessAllocatesNothing) {
    auto tape = MakeTape(0, 0);
    tape->SetVizTelemetryEnabled(true);
    for (int32_t h = 0; h < 3; ++h) tape->headEnabled[h] = true;
    tape->grainBeats = 0.5f;
    tape->cloudFeedback = 0.5f;
    tape->cloudTone = -0.3f;
    const Stereo in = tape_test::Sine(256, 300.0f);
    Stereo out = in;
    OrvaneGrainSnapshotC grains[96];
    OrvaneLoopTapC taps[3];
    OrvaneSpliceEventC splices[64];
    float waveform[128];

    // Counting starts here, after the tape, the audio vectors and the telemetry arrays exist.
    // Anything that allocates in the test itself has to stay above this line.
    testing_support::AllocationScope scope;
    // Every engine, a format change with its clear, and the telemetry reads in between.
    const int32_t configurations[][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 0}, {3, 1}};
    for (const auto& config : configurations) {
        tape->PublishConfiguration(config[0], config[1]);
        for (int32_t call = 0; call < 120; ++call) {
            tape->Process(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 256);
            tape->CopyGrainSnapshot(grains, 96);
            tape->CopyLoopTelemetry(taps, 3);
            tape->CopySpliceEvents(splices, 64);
            tape->CopyWaveform(waveform, 128);
        }
        // Flipping freeze after each row makes neighbouring configurations run in opposite freeze
        // states.
        tape->freeze = !tape->freeze;
    }
    EXPECT_EQ(scope.Count(), 0);
    // The last row is {3, 1}. Finding it active proves that the published changes were really
    // applied during the count and not left pending.
    EXPECT_EQ(tape->activeTapeMode(), 3);
    EXPECT_EQ(tape->activeEngineMode(), 1);
}

} // namespace
