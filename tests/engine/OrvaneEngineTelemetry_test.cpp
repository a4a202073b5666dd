/*
 * Checks the calls that copy scope frames and voice snapshots out of the engine. The first test
 * sends a short ramp through the effects path; the second feeds a constant exciter, then plays two
 * notes. Both check how many entries come back and that the copies keep to the requested capacity.
 */
#include "EngineTestSupport.h"
#include "OrvaneEngineImpl.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <vector>

using Orvane::FromHandle;

TEST(Telemetry, ScopeCopiesEndWithTheNewestFrame) {
    EnginePtr e = MakeEngine(8, 48000.0);
    // With both mixes at 0 the ramp reaches the scope unchanged, so its frames can be compared by
    // value.
    orve_set_texture_mix(e.get(), 0.0f);
    orve_set_reverb_mix(e.get(), 0.0f);
    StereoBlock in(7), out(7);
    for (int i = 0; i < 7; ++i) in.left[i] = in.right[i] = 0.1f * static_cast<float>(i + 1);
    orve_render_fx(e.get(), nullptr, in.left.data(), in.right.data(), out.left.data(), out.right.data(), 7);
    // Ten points are asked for after seven frames: the copy ends at the newest, so three zeros
    // come first and still count in the returned 10.
    std::vector<OrvaneScopePointC> points(10);
    ASSERT_EQ(orve_copy_scope_frame(e.get(), points.data(), 10), 10);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(points[i].left, 0.0f) << "slots 2045..2047 were never written";
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(points[3 + i].left, 0.1f * static_cast<float>(i + 1));
    std::vector<OrvaneScopePointC> many(4096);
    EXPECT_EQ(orve_copy_scope_frame(e.get(), many.data(), 4096), 2048);
    EXPECT_EQ(orve_copy_scope_frame(e.get(), nullptr, 10), 0);
    EXPECT_EQ(orve_copy_scope_frame(e.get(), many.data(), 0), 0);
}

TEST(Telemetry, ExciterScopeIsMonoAndVoiceSnapshotsRespectTheCapacity) {
    EnginePtr e = MakeEngine(64, 48000.0);
    std::vector<float> exciter(64, 0.25f);
    StereoBlock out(64);
    orve_render(e.get(), exciter.data(), out.left.data(), out.right.data(), 64);
    std::vector<OrvaneScopePointC> points(64);
    ASSERT_EQ(orve_copy_exciter_scope_frame(e.get(), points.data(), 64), 64);
    for (const auto& p : points) EXPECT_EQ(p.left, p.right);
    EXPECT_EQ(points[63].left, 0.25f);

    orve_set_resonator_polyphony(e.get(), 2);
    orve_note_on_host(e.get(), 60.0f, 100);
    orve_note_on_host(e.get(), 64.0f, 100);
    // Zeroed first, so that a write past the capacity of 2 would show. The notes appear without a
    // render in between.
    OrvaneVoiceSnapshotC voices[4] = {};
    ASSERT_EQ(orve_copy_voice_snapshot(e.get(), voices, 2), 2);
    EXPECT_EQ(voices[0].midi_note, 60.0f);
    EXPECT_EQ(voices[1].midi_note, 64.0f);
    EXPECT_EQ(voices[1].generation, 1u);
    EXPECT_EQ(voices[1].gated, 1u);
    EXPECT_EQ(voices[2].generation, 0u) << "beyond the capacity nothing is written";
    EXPECT_EQ(orve_get_feedback_level(nullptr), 0.0f);
}
