// Telemetry the tape stage publishes (grains, loop taps, splices) and the waveform read-out.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "TapeTextureTestSupport.h"

namespace {

using Orvane::TapeTexture;
using tape_test::Drive;
using tape_test::MakeTape;
using tape_test::Stereo;

// Drives a tape stage with sine, constant or silent blocks and checks what an editor can read back
// through its Copy calls: grain records, loop taps, splice events and waveform peaks. Audio goes
// in through Drive, 256 frames per Process call, and engine or length requests take effect inside
// Process, so a test must render before it reads their result. Grain and waveform reads work with
// telemetry off, while taps and splices need SetVizTelemetryEnabled, and switching it on again
// starts a generation that hides older data. The last test makes the same reads from a second
// thread during rendering.
TEST(TapeTextureTelemetry, GrainSnapshotsDescribeTheLiveGrainsOfEnabledHeads) {
    auto tape = MakeTape(0, 0);
    tape->headEnabled[2] = true;
    // Twelve semitones are one octave, a ratio of 2^(12/12) = 2, which the pitch_ratio check below
    // expects for head 2 while head 0 stays at 1.
    tape->headPitch[2] = 12.0f;
    Drive(*tape, tape_test::Sine(24000, 200.0f));

    OrvaneGrainSnapshotC grains[96];
    const int32_t n = tape->CopyGrainSnapshot(grains, 96);
    ASSERT_GT(n, 0);
    int32_t live = 0;
    // Counts the active grains straight from the players, so the snapshot is checked against a
    // second source. Head 1 is left out because it is disabled.
    for (int32_t h : {0, 2}) {
        const texture::GrainPlayer& player = tape->grainPlayer(h);
        for (int32_t g = 0; g < player.maxGrains(); ++g) live += player.grain(g).active ? 1 : 0;
    }
    EXPECT_EQ(n, std::min(live, 96)) << "one record per active grain of the enabled heads";
    bool sawHead[3] = {};
    for (int32_t i = 0; i < n; ++i) {
        const OrvaneGrainSnapshotC& g = grains[i];
        // The record carries its head index as a float, so it needs a cast before it can index the
        // array.
        sawHead[static_cast<int>(g.head)] = true;
        EXPECT_GE(g.position, 0.0f);
        EXPECT_LT(g.position, 1.0f);
        EXPECT_GE(g.phase, 0.0f);
        EXPECT_LE(g.phase, 1.0f);
        // The amplitude is a triangle over the grain's life: phase 0.25 gives 0.5, phase 0.5 gives
        // 1 and phase 0.9 gives 0.2.
        EXPECT_NEAR(g.amplitude, 2.0f * std::min(g.phase, 1.0f - g.phase), 1e-6f);
        EXPECT_GE(g.pan, -1.0f);
        EXPECT_LE(g.pan, 1.0f);
        EXPECT_GT(g.size, 0.0f);
        EXPECT_NEAR(g.pitch_ratio, g.head == 2.0f ? 2.0f : 1.0f, 1e-3f);
    }
    EXPECT_TRUE(sawHead[0]);
    EXPECT_FALSE(sawHead[1]) << "head 1 is disabled";
    EXPECT_TRUE(sawHead[2]);

    // No new block: the same grains again. A smaller capacity takes the first ones.
    OrvaneGrainSnapshotC again[96];
    ASSERT_EQ(tape->CopyGrainSnapshot(again, 96), n);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(again[i].position, grains[i].position);
    EXPECT_EQ(tape->CopyGrainSnapshot(again, 2), 2);
    EXPECT_EQ(tape->CopyGrainSnapshot(nullptr, 96), 0);
    EXPECT_EQ(tape->CopyGrainSnapshot(again, 0), 0);
}

TEST(TapeTextureTelemetry, OtherEnginesPublishEmptyGrainSnapshotsEveryCall) {
    auto tape = MakeTape(0, 0);
    Drive(*tape, tape_test::Sine(12000, 200.0f));
    OrvaneGrainSnapshotC grains[96];
    ASSERT_GT(tape->CopyGrainSnapshot(grains, 96), 0);
    // Switch engines (fade out, swap, fade in) and keep the telemetry off: grains still flow.
    tape->RequestEngineMode(1);
    // 2048 frames cover the whole change: 480 of fade-out, the swap and 480 of fade-in. The tape
    // format stays the same, so no clearing time is added.
    Drive(*tape, tape_test::Sine(2048, 200.0f));
    EXPECT_EQ(tape->activeEngineMode(), 1);
    EXPECT_EQ(tape->CopyGrainSnapshot(grains, 96), 0);
}

// Over a tape that holds only silence the grains and taps sound nothing, so a display must not
// show them as activity; once sound reaches the tape they are reported again, and when a whole
// loop of silence has replaced it they go quiet again.
TEST(TapeTextureTelemetry, AQuietTapeReportsNoSoundingGrainsOrTaps) {
    for (const int32_t tapeMode : {0, 1, 2, 3}) {
        auto granular = MakeTape(tapeMode, 0);
        auto looping = MakeTape(tapeMode, 1);
        // Only the looping tape needs the switch; grain snapshots are published without it.
        looping->SetVizTelemetryEnabled(true);
        for (auto* tape : {granular.get(), looping.get()})
            for (int32_t h = 0; h < 3; ++h) tape->headEnabled[h] = true;
        OrvaneGrainSnapshotC grains[96];
        OrvaneLoopTapC taps[3];
        // Called while the stage table is built, so the last input is one loop of the freshly made
        // tape plus 4096 frames, which carry the silence past a full loop.
        const auto loopFrames = [&] { return granular->activeLength(); };

        struct Stage {
            const char* what;
            tape_test::Stereo input;
            bool sounding;
        };
        // The rows build on each other: each input records onto the tape the row before left
        // behind. The third row still counts as sounding because its 4096 silent frames do not
        // reach round to the sine, so the order must stay.
        const Stage stages[] = {
            {"a fresh tape fed silence", tape_test::Constant(24000, 0.0f, 0.0f), false},
            {"sound on the tape", tape_test::Sine(4096, 200.0f), true},
            {"less than a loop of silence since", tape_test::Constant(4096, 0.0f, 0.0f), true},
            {"a whole loop of silence since", tape_test::Constant(loopFrames() + 4096, 0.0f, 0.0f), false},
        };
        for (const Stage& stage : stages) {
            Drive(*granular, stage.input);
            Drive(*looping, stage.input);
            const int32_t n = granular->CopyGrainSnapshot(grains, 96);
            if (stage.sounding)
                EXPECT_GT(n, 0) << "tape mode " << tapeMode << ", " << stage.what;
            else
                EXPECT_EQ(n, 0) << "tape mode " << tapeMode << ", " << stage.what;
            ASSERT_EQ(looping->CopyLoopTelemetry(taps, 3), 3) << "taps keep their places";
            // Silent grains disappear from their list, but silent taps stay in theirs and show the
            // state through an amplitude of 0.
            for (const OrvaneLoopTapC& tap : taps)
                EXPECT_EQ(tap.amplitude, stage.sounding ? 1.0f : 0.0f)
                    << "tape mode " << tapeMode << ", " << stage.what;
        }
    }
}

TEST(TapeTextureTelemetry, LoopTapsReportPositionAndVelocityWhileTelemetryIsOn) {
    auto tape = MakeTape(0, 1);
    tape->headEnabled[1] = true;
    tape->headPosition[0] = 0.25f;
    OrvaneLoopTapC taps[3];
    Drive(*tape, tape_test::Sine(4096, 200.0f));
    EXPECT_EQ(tape->CopyLoopTelemetry(taps, 3), 0) << "telemetry is off";

    tape->SetVizTelemetryEnabled(true);
    // Switching on publishes nothing by itself; the first taps appear with the next Process call.
    EXPECT_EQ(tape->CopyLoopTelemetry(taps, 3), 0) << "nothing published in this generation yet";
    Drive(*tape, tape_test::Sine(256, 200.0f));
    // Head 0 is enabled from the start and head 1 was enabled above, while head 2 stays off and
    // gets no record.
    ASSERT_EQ(tape->CopyLoopTelemetry(taps, 3), 2);
    EXPECT_EQ(taps[0].head, 0);
    EXPECT_EQ(taps[1].head, 1);
    EXPECT_EQ(taps[0].velocity, 0.0f) << "the first taps after switching on report no velocity";
    EXPECT_EQ(taps[0].amplitude, 1.0f);
    const float length = static_cast<float>(tape->activeLength());
    // The position is the player's current delay as a share of the active length, so it follows
    // the gliding head and not the requested headPosition.
    EXPECT_NEAR(taps[0].position, tape->loopPlayer(0).currentDelay() / length, 1e-6f);
    EXPECT_NEAR(taps[0].position, 0.25f, 1e-3f);

    // The head glides towards a new position: a positive velocity, in positions per second.
    tape->headPosition[0] = 0.75f;
    // Saved now because the next copy overwrites taps[0].
    const float before = taps[0].position;
    Drive(*tape, tape_test::Sine(256, 200.0f));
    ASSERT_EQ(tape->CopyLoopTelemetry(taps, 1), 1);
    // One 256-frame call lasts 256 / 48000 s, about 5.33 ms, so a move of 0.01 within it reads as
    // 1.875 positions per second.
    EXPECT_NEAR(taps[0].velocity, (taps[0].position - before) / (256.0f / 48000.0f), 1e-3f);
    EXPECT_GT(taps[0].velocity, 0.0f);

    // Off and on again: a new generation, and the velocity resets once.
    tape->SetVizTelemetryEnabled(false);
    EXPECT_EQ(tape->CopyLoopTelemetry(taps, 3), 0);
    Drive(*tape, tape_test::Sine(256, 200.0f));
    tape->SetVizTelemetryEnabled(true);
    Drive(*tape, tape_test::Sine(256, 200.0f));
    ASSERT_EQ(tape->CopyLoopTelemetry(taps, 3), 2);
    EXPECT_EQ(taps[0].velocity, 0.0f);
    // A velocity needs two positions from the same generation, so this second call is the first
    // that can show the glide, which is still on its way to 0.75.
    Drive(*tape, tape_test::Sine(256, 200.0f));
    ASSERT_EQ(tape->CopyLoopTelemetry(taps, 3), 2);
    EXPECT_GT(taps[0].velocity, 0.0f);
}

TEST(TapeTextureTelemetry, ATapeResizeRescalesTheLastTapPositions) {
    auto tape = MakeTape(0, 1);
    tape->SetVizTelemetryEnabled(true);
    tape->headPosition[0] = 0.25f;
    // At this length a position of 0.25 is a delay of 0.25 * 96000 = 24000 frames.
    tape->requestedLength = 96000;
    Drive(*tape, tape_test::Sine(4096, 200.0f));
    OrvaneLoopTapC taps[3];
    ASSERT_EQ(tape->CopyLoopTelemetry(taps, 3), 1);
    EXPECT_NEAR(taps[0].position, 0.25f, 1e-3f);

    // Halving the tape doubles the head's share of it; the head then glides back to 0.25. The
    // velocity shows only that glide, not a jump from 0.25 to 0.5.
    tape->requestedLength = 48000;
    Drive(*tape, tape_test::Sine(256, 200.0f));
    ASSERT_EQ(tape->CopyLoopTelemetry(taps, 3), 1);
    // The same 24000 frames are 0.5 of the shorter tape; the limit of 0.45 leaves room for one
    // call of gliding back.
    EXPECT_GT(taps[0].position, 0.45f);
    // Measured against an unscaled last position, the step from 0.25 to 0.5 within one call would
    // read as 0.25 / 0.00533, about 47 positions per second, far above this limit.
    EXPECT_LT(std::fabs(taps[0].velocity), 5.0f);
}

TEST(TapeTextureTelemetry, SplicesAreRecordedInTheStretchEngineAndDroppedWhenTheRingIsFull) {
    auto tape = MakeTape(0, 2);
    tape->SetVizTelemetryEnabled(true);
    tape->headEnabled[1] = true;
    tape->headEnabled[2] = true;
    Drive(*tape, tape_test::Sine(4 * 48000, 200.0f));
    EXPECT_EQ(tape->PendingSpliceEvents(), 64u) << "the ring filled up and stopped";

    OrvaneSpliceEventC events[64];
    ASSERT_EQ(tape->CopySpliceEvents(events, 64), 64);
    bool sawHead[3] = {};
    for (int32_t i = 0; i < 64; ++i) {
        sawHead[events[i].head] = true;
        EXPECT_GE(events[i].position, 0.0f);
        EXPECT_LE(events[i].position, 1.0f);
        EXPECT_GT(events[i].magnitude, 0.0f);
        EXPECT_LE(events[i].magnitude, 1.0f);
        if (i > 0) {
            // Events come out in time order across all heads. Equal offsets pass, so two heads may
            // splice on the same frame.
            EXPECT_GE(events[i].offset_samples, events[i - 1].offset_samples);
        }
    }
    EXPECT_TRUE(sawHead[0] && sawHead[1] && sawHead[2]);
    // The oldest events were kept: the 64th splice happened long before the 4 seconds ended.
    EXPECT_LT(events[63].offset_samples, 2u * 48000u);
    // Copying consumes the events, unlike a grain snapshot, which can be read again until a new
    // block replaces it.
    EXPECT_EQ(tape->CopySpliceEvents(events, 64), 0);

    // New events arrive once there is room; their offsets count from the emptied ring.
    Drive(*tape, tape_test::Sine(24000, 200.0f));
    const int32_t fresh = tape->CopySpliceEvents(events, 64);
    ASSERT_GT(fresh, 0);
    // Offsets that still counted from the moment telemetry was switched on would be at least
    // 192000 here.
    EXPECT_LT(events[fresh - 1].offset_samples, 24000u);
}

TEST(TapeTextureTelemetry, SplicesNeedTelemetryAndTheStretchEngine) {
    auto tape = MakeTape(0, 2);
    Drive(*tape, tape_test::Sine(48000, 200.0f));
    OrvaneSpliceEventC events[64];
    EXPECT_EQ(tape->PendingSpliceEvents(), 0u) << "telemetry off: nothing recorded";
    EXPECT_EQ(tape->CopySpliceEvents(events, 64), 0);

    tape->SetVizTelemetryEnabled(true);
    Drive(*tape, tape_test::Sine(48000, 200.0f));
    ASSERT_GT(tape->PendingSpliceEvents(), 0u);
    tape->RequestEngineMode(1);
    Drive(*tape, tape_test::Sine(2048, 200.0f));
    ASSERT_EQ(tape->activeEngineMode(), 1);
    EXPECT_EQ(tape->CopySpliceEvents(events, 64), 0);
    EXPECT_EQ(tape->PendingSpliceEvents(), 0u) << "splices left behind by the stretch engine are dropped";

    // Splices of an older generation are skipped, not copied.
    tape->RequestEngineMode(2);
    Drive(*tape, tape_test::Sine(48000, 200.0f));
    ASSERT_GT(tape->PendingSpliceEvents(), 0u);
    // No Process call runs between the two switches, so the pending events still belong to the
    // generation that has just ended.
    tape->SetVizTelemetryEnabled(false);
    tape->SetVizTelemetryEnabled(true);
    EXPECT_EQ(tape->CopySpliceEvents(events, 64), 0);
    EXPECT_EQ(tape->PendingSpliceEvents(), 0u);
}

TEST(TapeTextureTelemetry, WaveformShowsTheLouderChannelPerPoint) {
    struct Case {
        int32_t tapeMode;
        // Modes 1 and 3 get a far wider tolerance because their stored samples come back less
        // exactly.
        float tolerance;
    };
    for (const Case& c : {Case{0, 1e-4f}, Case{1, 0.03f}, Case{2, 1e-4f}, Case{3, 0.03f}}) {
        auto tape = MakeTape(c.tapeMode, 0);
        tape->requestedLength = 4096;
        // A zero-frame call applies the requested length without recording anything, so the 4096
        // samples written below fill the loop exactly.
        tape->Process(nullptr, nullptr, nullptr, nullptr, 0);
        // First half: loud left; second half: loud right.
        Stereo known = tape_test::Constant(4096, 0.0f, 0.0f);
        // The alternating sign averages to zero, so only a read-out of magnitudes can report 0.8.
        for (size_t i = 0; i < 2048; ++i) known.left[i] = (i % 2 ? 0.8f : -0.8f);
        for (size_t i = 2048; i < 4096; ++i) known.right[i] = 0.4f;
        tape->DebugWriteKnownTapeSignal(known.left.data(), known.right.data(), 4096);

        float points[8];
        ASSERT_EQ(tape->CopyWaveform(points, 8), 8);
        const bool mono = c.tapeMode >= 2;
        for (int32_t p = 0; p < 8; ++p) {
            // Each point covers 4096 / 8 = 512 samples, so points 0 to 3 show the left-only half.
            // The mono modes store the average of both channels: (0.8 + 0) / 2 = 0.4, then (0 +
            // 0.4) / 2 = 0.2.
            const float expected = p < 4 ? (mono ? 0.4f : 0.8f) : (mono ? 0.2f : 0.4f);
            EXPECT_NEAR(points[p], expected, c.tolerance) << "mode " << c.tapeMode << " point " << p;
        }
    }
}

TEST(TapeTextureTelemetry, WaveformEdgeCases) {
    auto tape = MakeTape(0, 0);
    tape->requestedLength = 2048;
    tape->Process(nullptr, nullptr, nullptr, nullptr, 0);
    const Stereo known = tape_test::Constant(2048, 0.5f, 0.5f);
    tape->DebugWriteKnownTapeSignal(known.left.data(), known.right.data(), 2048);

    // More points than samples: a point that covers no sample is 0.
    std::vector<float> points(4096, -1.0f);
    // The vector starts at -1, which no peak can be, so the loop below also proves that points
    // without a sample are written.
    ASSERT_EQ(tape->CopyWaveform(points.data(), 4096), 4096);
    // With two points per sample, the even point of each pair covers nothing and the odd one gets
    // the sample: point 0 is empty and point 1 shows sample 0.
    for (size_t i = 0; i < 4096; ++i) EXPECT_NEAR(points[i], i % 2 ? 0.5f : 0.0f, 1e-4f) << i;

    EXPECT_EQ(tape->CopyWaveform(nullptr, 8), 0);
    EXPECT_EQ(tape->CopyWaveform(points.data(), 0), 0);
    // Init was never called on this one, so it has no tape to read and must return 0 even for a
    // valid buffer.
    TapeTexture unprepared;
    EXPECT_EQ(unprepared.CopyWaveform(points.data(), 8), 0);
}

TEST(TapeTextureTelemetry, TheEditorThreadCanSetAndReadWhileTheAudioThreadRenders) {
    auto tape = MakeTape(0, 0);
    tape->SetVizTelemetryEnabled(true);
    std::atomic<bool> done{false};
    std::thread editor([&] {
        OrvaneGrainSnapshotC grains[96];
        OrvaneLoopTapC taps[3];
        OrvaneSpliceEventC splices[64];
        float waveform[64];
        for (int32_t round = 0; !done; ++round) {
            // The engine changes every 50 rounds: rounds 0 to 49 ask for 0, rounds 50 to 99 for 1,
            // and round 200 starts again at 0.
            const int32_t mode = round / 50 % 4;
            if (round % 50 == 0) tape->RequestEngineMode(mode);
            // Tape formats change less often, first at round 200 (mode 0), then at 600 (mode 1)
            // and 1000 (mode 2), since each change also clears the tape.
            if (round % 400 == 200) tape->RequestTapeMode((round / 400) % 4);
            tape->headEnabled[round % 3] = round % 5 != 0;
            tape->headPosition[1] = static_cast<float>(round % 100) / 100.0f;
            tape->cloudFeedback = 0.5f;
            tape->freeze = round % 7 == 0;
            tape->SetVizTelemetryEnabled(round % 9 != 0);
            // The count is taken once in the loop header, so the records checked all come from a
            // single copy. A failed ASSERT only leaves the lambda, and the join below still
            // completes.
            for (int32_t i = 0, n = tape->CopyGrainSnapshot(grains, 96); i < n; ++i)
                ASSERT_TRUE(grains[i].head >= 0.0f && grains[i].head <= 2.0f);
            for (int32_t i = 0, n = tape->CopyLoopTelemetry(taps, 3); i < n; ++i)
                ASSERT_TRUE(taps[i].position >= 0.0f && taps[i].position <= 1.0f);
            for (int32_t i = 0, n = tape->CopySpliceEvents(splices, 64); i < n; ++i)
                ASSERT_TRUE(splices[i].head >= 0 && splices[i].head <= 2);
            ASSERT_EQ(tape->CopyWaveform(waveform, 64), 64);
            for (float v : waveform) ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
            EXPECT_TRUE(
                std::isfinite(tape->WriteHeadNorm() + tape->HeadPositionNorm(2) + tape->TexturePlayhead()));
            std::this_thread::yield();
        }
    });
    const Stereo out = Drive(*tape, tape_test::Sine(4 * 48000, 250.0f));
    // Must come before the join, because the editor loop ends only when it sees this flag.
    done = true;
    editor.join();
    EXPECT_TRUE(tape_test::AllFinite(out));
}

} // namespace
