// The particles stage through the flat interface: cloud, head, tempo, buffer and tape
// controls, mode changes, the granular voice's texture controls and telemetry.
#include "AllocationCounter.h"
#include "EngineTestSupport.h"
#include "ModTargets.h"
#include "OrvaneEngineImpl.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Orvane::FromHandle;

namespace {
// Outcome of one renderFx run: the left channel's RMS over all its blocks, and whether every left
// sample was finite. One bad sample clears the flag for the whole run.
struct Level {
    double rms = 0.0;
    bool finite = true;
};

// Feeds the same input block again and again, so a signal that does not fit the block length
// exactly jumps at each block edge. Out is overwritten every time and ends up holding the last
// block. The sum runs over all of out.left while the input sets the frame count, so in and out
// must have the same length.
Level renderFx(OrvaneEngine* e, const StereoBlock& in, StereoBlock& out, int blocks) {
    double sum = 0.0;
    Level level;
    for (int b = 0; b < blocks; ++b) {
        orve_render_fx(e, nullptr, in.left.data(), in.right.data(), out.left.data(), out.right.data(),
                       in.frames());
        for (float s : out.left) {
            level.finite = level.finite && std::isfinite(s);
            sum += static_cast<double>(s) * s;
        }
    }
    // A mean over every rendered frame, so blocks and the block length must both be above zero.
    // With no frames this would be 0 / 0.
    level.rms = std::sqrt(sum / (static_cast<double>(blocks) * in.frames()));
    return level;
}
} // namespace

// Separates two figures: the length offered to the player, the same 16 s in each mode, and the
// length the tape holds, which grows with the mode. At 48 kHz the 1e-4 s tolerance is about five
// frames.
TEST(Cloud, TapeCapacityIsSixteenSecondsInEveryMode) {
    EnginePtr e = MakeEngine(512, 48000.0);
    const float capacity[4] = {16.0f, 32.000167f, 32.000167f, 64.0005f};
    for (int mode = 0; mode < 4; ++mode) {
        EXPECT_FLOAT_EQ(orve_get_cloud_tape_max_seconds(e.get(), mode), 16.0f) << mode;
        EXPECT_NEAR(orve_get_cloud_tape_capacity_seconds(e.get(), mode), capacity[mode], 1e-4) << mode;
    }
    // The valid modes are 0 to 3; the next one up answers 0 rather than the shared 16 s.
    EXPECT_EQ(orve_get_cloud_tape_max_seconds(e.get(), 4), 0.0f);
}

TEST(Cloud, ATapeModeChangeFadesClearsAndFadesBackIn) {
    EnginePtr e = MakeEngine(32, 48000.0);
    // Fully wet and without reverb, so neither dry signal nor a tail can cover the silence
    // measured below.
    orve_set_texture_mix(e.get(), 1.0f);
    orve_set_reverb_mix(e.get(), 0.0f);
    orve_set_cloud_engine_mode(e.get(), 1); // looping delay: a steady read of the tape
    orve_set_cloud_freeze(e.get(), false);
    StereoBlock in(32, 0.0f), out(32);
    for (int i = 0; i < 32; ++i) in.left[i] = in.right[i] = std::sin(0.3f * static_cast<float>(i));
    renderFx(e.get(), in, out, 3000); // two seconds recorded
    // Freeze is switched on here so that the last check can show the format change switching it
    // off.
    orve_set_cloud_freeze(e.get(), true);

    orve_set_cloud_tape_mode(e.get(), 5);
    EXPECT_EQ(orve_get_cloud_tape_mode(e.get()), 0) << "an unknown format is ignored";
    orve_set_cloud_tape_mode(e.get(), 2);
    EXPECT_EQ(orve_get_cloud_tape_mode(e.get()), 2) << "the request reads back before any block runs";

    int silentBlocks = 0, firstSilent = -1, lastSilent = -1;
    // 80 blocks of 32 frames are 2560 frames, about 53 ms: enough for the fade-out and the silent
    // stretch that follows.
    for (int b = 0; b < 80; ++b) {
        orve_render_fx(e.get(), nullptr, in.left.data(), in.right.data(), out.left.data(), out.right.data(),
                       32);
        // A block counts as silent when its first and last samples are both exactly zero. A single
        // zero sample could be a mere crossing of the sine.
        if (out.left[31] == 0.0f && out.left[0] == 0.0f) {
            ++silentBlocks;
            if (firstSilent < 0) firstSilent = b;
            lastSilent = b;
        }
    }
    // The particles stage takes the change at the end of its 64-frame cell and is heard one cell
    // later: 10 ms of fade after at most two cells.
    EXPECT_LE(firstSilent * 32, 480 + 2 * 64) << "faded out within 10 ms";
    // Measured from the first to the last silent block: 24 blocks are 768 frames, or 16 ms. If no
    // block were silent, both indices would stay at -1, the limit above would still hold, and this
    // line would fail with a span of 1.
    EXPECT_GE(lastSilent - firstSilent + 1, 24) << "silent while the tape clears";
    EXPECT_FALSE(orve_get_cloud_freeze(e.get())) << "freeze is off after a format change";
}

// Length in frames is beats * 60 / tempo * rate. Four beats at 120 BPM last 2 s, or 96000 frames
// at 48 kHz; at 30 BPM they last 8 s, or 384000.
TEST(Cloud, BufferLengthFollowsTempoAndLimits) {
    EnginePtr e = MakeEngine(512, 48000.0);
    auto* engine = FromHandle(e.get());
    orve_set_buffer_sync_beats(e.get(), 4.0f);
    orve_set_buffer_sync(e.get(), true);
    orve_set_tempo(e.get(), 120.0f);
    EXPECT_EQ(engine->texture.requestedLength, 96000);
    orve_set_tempo(e.get(), 30.0f);
    EXPECT_EQ(engine->texture.requestedLength, 384000);
    // Tempo is held between 20 and 300 BPM, and the getter returns the limited value, not the one
    // sent.
    orve_set_tempo(e.get(), 10.0f);
    EXPECT_EQ(orve_auto_get_tempo_bpm(e.get()), 20.0f);
    orve_set_tempo(e.get(), 500.0f);
    EXPECT_EQ(orve_auto_get_tempo_bpm(e.get()), 300.0f);
    // Sync has to be off before the length in seconds is tried, since until now beats and tempo
    // have set the request.
    orve_set_buffer_sync(e.get(), false);
    orve_set_buffer_length_seconds(e.get(), 0.01f);
    EXPECT_FLOAT_EQ(engine->texture.bufferLengthSeconds, 0.04f);
    // The limit of 0.04 s would be 1920 frames, yet 2048 are requested. The stored seconds and the
    // requested frames can therefore differ at the short end.
    EXPECT_EQ(engine->texture.requestedLength, 2048);
    StereoBlock out(512);
    // One block runs before the read, and the getter then reports the length in frames as time:
    // 2048 / 48000 s, about 42.7 ms, not the 40 ms stored as the setting.
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 512);
    EXPECT_NEAR(orve_get_buffer_length_seconds(e.get()), 2048.0 / 48000.0, 1e-6);
}

TEST(Cloud, TextureControlsOfTheGranularVoice) {
    EnginePtr e = MakeEngine(512, 48000.0);
    auto& voice = FromHandle(e.get())->granular;
    orve_set_texture_density_hz(e.get(), 5.0f);
    EXPECT_EQ(voice.DensityHz(), 20.0f);
    orve_set_texture_density_hz(e.get(), 1000.0f);
    EXPECT_EQ(voice.DensityHz(), 200.0f);
    // The knob is exponential, 200 * 90^knob Hz, so the middle is the geometric mean of the ends:
    // 200 * sqrt(90) = 1897.37 Hz, where a linear knob would give 9100.
    struct Case {
        float knob, hz;
    } cutoffs[] = {{0.0f, 200.0f}, {0.5f, 1897.3666f}, {1.0f, 18000.0f}};
    for (const Case& c : cutoffs) {
        orve_set_texture_cutoff(e.get(), c.knob);
        EXPECT_NEAR(voice.CutoffHz(), c.hz, 0.01f) << c.knob;
    }
    // Sizes below 10 ms are raised to 10 ms. The engine keeps milliseconds and the voice seconds,
    // so both copies are checked.
    orve_set_texture_size_ms(e.get(), 1.0f);
    EXPECT_EQ(FromHandle(e.get())->textureSizeMs, 10.0f);
    EXPECT_FLOAT_EQ(voice.GrainSizeSeconds(), 0.01f);
    // Modes are limited to 0 to 3 instead of being refused, and the top one also puts the voice
    // into freeze.
    orve_set_texture_mode(e.get(), 9);
    EXPECT_EQ(orve_get_texture_mode(e.get()), 3);
    EXPECT_TRUE(voice.Freeze());
    orve_set_texture_mode(e.get(), -2);
    EXPECT_EQ(orve_get_texture_mode(e.get()), 0);
}

TEST(Cloud, CloudAndHeadSettingsSnapClampAndRecordBases) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    const float keys[] = {0.0f, 0.5f, 1.0f};
    const float values[] = {0.1f, 0.6f, 0.9f};
    orve_set_sync_snap_table(e.get(), 0, keys, values, 3);
    // 0.25 lies halfway between the keys 0.0 and 0.5. The earlier key wins, so the engine uses its
    // value 0.1, while the modulation base keeps the knob position.
    orve_set_cloud_size(e.get(), 0.25f);
    EXPECT_FLOAT_EQ(engine->texture.cloudSize, 0.1f) << "the tie goes to the earlier point";
    EXPECT_FLOAT_EQ(engine->modBase[Orvane::kModCloudSize], 0.25f) << "the base is the unsnapped knob";
    orve_set_cloud_feedback(e.get(), 1.5f);
    EXPECT_FLOAT_EQ(engine->texture.cloudFeedback, 0.98f);
    orve_set_cloud_feedback(e.get(), NAN);
    EXPECT_FLOAT_EQ(engine->texture.cloudFeedback, 0.98f) << "NaN is ignored";
    orve_set_cloud_grain_beats(e.get(), -1.0f);
    EXPECT_EQ(orve_get_cloud_grain_beats(e.get()), 0.0f);
    // The speed is limited to 200 in its own unit, while the base holds it normalised, so the
    // upper limit is stored there as 1.0.
    orve_set_cloud_head_speed(e.get(), 1, 500.0f);
    EXPECT_EQ(orve_get_cloud_head_speed(e.get(), 1), 200.0f);
    EXPECT_FLOAT_EQ(engine->modBase[Orvane::HeadTarget(Orvane::kModHead1Speed, 1)], 1.0f);
    orve_set_cloud_head_speed(e.get(), 3, 10.0f); // no such head
    EXPECT_EQ(orve_get_cloud_head_speed(e.get(), 3), 0.0f);
    // Unknown heads get different answers from different getters: 0 for speed, -1 for loop length.
    EXPECT_EQ(orve_get_cloud_head_loop_length(e.get(), 7), -1.0f);
    orve_set_cloud_head_position_abs(e.get(), 0, NAN);
    EXPECT_TRUE(std::isfinite(orve_get_cloud_head_position_param(e.get(), 0)));
    // NaN beats read back as 0, which sets up the next check: with sync on and no beats to follow,
    // the velocity is 0.
    orve_set_cloud_head_sync_beats(e.get(), 2, NAN);
    EXPECT_EQ(orve_get_cloud_head_sync_beats(e.get(), 2), 0.0f);
    orve_set_cloud_head_sync(e.get(), 2, true);
    EXPECT_EQ(orve_get_cloud_head_velocity(e.get(), 2), 0.0f) << "a synced head without beats stands still";
    orve_set_cloud_stretch_heads_locked(e.get(), false);
    EXPECT_FALSE(orve_get_cloud_stretch_heads_locked(e.get()));
    EXPECT_FLOAT_EQ(orve_cloud_position_jitter_seconds_for(0.5f), 0.125f);
}

TEST(Cloud, ANoteIsAudibleThroughEachParticlesEngine) {
    for (int mode = 0; mode < 4; ++mode) {
        EnginePtr e = MakeEngine(256, 48000.0);
        orve_set_texture_mix(e.get(), 1.0f);
        orve_set_reverb_mix(e.get(), 0.0f);
        orve_set_cloud_engine_mode(e.get(), mode);
        StereoBlock out(256);
        double sum = 0.0;
        bool finite = true;
        for (int b = 0; b < 400; ++b) {
            // A new note every 40 blocks, about 213 ms, over a run of 400 blocks or 2.1 s, so an
            // engine that takes time to respond still has fresh material.
            if (b % 40 == 0) orve_note_on_host(e.get(), 57.0f, 120);
            orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
            for (float s : out.left) {
                finite = finite && std::isfinite(s);
                sum += static_cast<double>(s) * s;
            }
        }
        EXPECT_TRUE(finite) << mode;
        // The sum of squares is not divided by the frame count, so this asks only that the mode is
        // not practically silent.
        EXPECT_GT(sum, 1e-3) << "engine mode " << mode;
    }
}

TEST(Cloud, TheGranularVoiceCanBeSwitchedInAndPlaysTheLiveReel) {
    EnginePtr e = MakeEngine(256, 48000.0);
    auto* engine = FromHandle(e.get());
    EXPECT_FALSE(engine->liveReel->HasStorage()) << "no reel memory until the granular voice plays";
    // Storage must exist as soon as this call returns, before any block is rendered, because the
    // next line looks for it straight away.
    orve_set_cloud_engine(e.get(), 1);
    EXPECT_TRUE(engine->liveReel->HasStorage());
    orve_set_texture_mix(e.get(), 1.0f);
    StereoBlock in(256), out(256);
    for (int i = 0; i < 256; ++i) in.left[i] = in.right[i] = 0.4f * std::sin(0.05f * static_cast<float>(i));
    const Level level = renderFx(e.get(), in, out, 400);
    EXPECT_TRUE(level.finite);
    EXPECT_GT(level.rms, 1e-4);
    OrvaneGrainSnapshotC grains[64];
    const int n = orve_copy_grain_snapshot(e.get(), grains, 64);
    // A fatal check, because grains[0] is read next and holds nothing useful when no grain was
    // copied.
    ASSERT_GT(n, 0);
    // Grains of this voice carry head -1, outside the head indices 0 to 2.
    EXPECT_EQ(grains[0].head, -1.0f);
    orve_prepare(e.get(), 48000.0, 256);
    EXPECT_TRUE(engine->liveReel->HasStorage()) << "a prepare keeps the reel while the voice plays";
}

TEST(Cloud, TelemetryNeedsTheSwitchForTapsAndSplices) {
    EnginePtr e = MakeEngine(256, 48000.0);
    orve_set_cloud_engine_mode(e.get(), 2);
    orve_set_cloud_head_enabled(e.get(), 1, true);
    StereoBlock in(256, 0.3f), out(256);
    // Audio runs with the switch still off, so the zero counts below come from the switch and not
    // from an idle engine.
    renderFx(e.get(), in, out, 50);
    OrvaneLoopTapC taps[3];
    OrvaneSpliceEventC splices[64];
    EXPECT_EQ(orve_copy_loop_telemetry(e.get(), taps, 3), 0);
    EXPECT_EQ(orve_copy_splice_events(e.get(), splices, 64), 0);
    OrvaneGrainSnapshotC grains[96];
    orve_copy_grain_snapshot(e.get(), grains, 96); // grains always copy (possibly none in stretch)
    orve_set_viz_telemetry_enabled(e.get(), true);
    EXPECT_TRUE(orve_get_viz_telemetry_enabled(e.get()));
    renderFx(e.get(), in, out, 200);
    EXPECT_GT(orve_copy_splice_events(e.get(), splices, 64), 0);
    // Prefilled with -1, so a bin left unwritten fails the check that every value is at least 0.
    std::vector<float> waveform(128, -1.0f);
    EXPECT_EQ(orve_copy_cloud_waveform(e.get(), waveform.data(), 128), 128);
    for (float w : waveform) EXPECT_GE(w, 0.0f);
    const float playhead = orve_get_texture_playhead(e.get());
    EXPECT_GE(playhead, 0.0f);
    EXPECT_LT(playhead, 1.0f);
}

TEST(Cloud, RenderingEveryParticlesModeAllocatesNothing) {
    for (int mode = 0; mode < 4; ++mode) {
        EnginePtr e = MakeEngine(512, 48000.0);
        orve_set_cloud_engine_mode(e.get(), mode);
        // Every head and the telemetry are switched on so that the counted blocks run with the
        // extra work these add.
        for (int h = 0; h < 3; ++h) orve_set_cloud_head_enabled(e.get(), h, true);
        orve_set_viz_telemetry_enabled(e.get(), true);
        StereoBlock in(512, 0.2f), out(512);
        renderFx(e.get(), in, out, 4); // take the mode change
        // Counting starts after the engine, the buffers and the four blocks that take the mode
        // change, so only steady rendering is measured.
        testing_support::AllocationScope scope;
        renderFx(e.get(), in, out, 40);
        EXPECT_EQ(scope.Count(), 0) << mode;
    }
}
