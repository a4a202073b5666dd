/*
 * Drives the engine through its C calls and checks strums, the tuning ladder, the sync snap tables
 * and the head division knobs. Each test builds its own engine, so no table, queue or countdown
 * carries over. Results come back through the C getters and the drained events, or straight from
 * engine fields reached with FromHandle. Only the countdown and pending-strum tests render a
 * block; the others see what a call does at once.
 */
#include "EngineTestSupport.h"
#include "OrvaneEngineImpl.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <vector>

using Orvane::FromHandle;

TEST(VisualStrum, ModeTwoPicksTheTableEntryUnderThePosition) {
    EnginePtr e = MakeEngine();
    orve_set_parallel_mode(e.get(), 2);
    orve_visual_strum(e.get(), 1.0f, 0.3f);
    EXPECT_EQ(orve_layer_last_strum_note(e.get()), 36.0f) << "empty table";
    const float table[] = {40, 41, 42, 43, 44, 45, 46, 47};
    orve_layer_set_freq_table(e.get(), table, 8);
    // With eight entries, 0.49 lands on index 3 and 1.0 on index 7: the top of the range gives the
    // last entry, not one past it.
    struct Case {
        float position, pitch;
    } cases[] = {{0.0f, 40.0f}, {0.49f, 43.0f}, {1.0f, 47.0f}};
    for (const Case& c : cases) {
        orve_visual_strum(e.get(), 1.0f, c.position);
        EXPECT_EQ(orve_layer_last_strum_note(e.get()), c.pitch) << c.position;
    }
    orve_set_parallel_mode(e.get(), 3);
    orve_visual_strum(e.get(), 1.0f, 0.9f);
    EXPECT_EQ(orve_layer_last_strum_note(e.get()), 40.0f);
}

TEST(VisualStrum, ALoudResonatorSoftensTheStrum) {
    EnginePtr e = MakeEngine();
    // Written directly with no render in between, so the strum sees exactly 0.4.
    FromHandle(e.get())->resonatorEnvelope = 0.4f;
    orve_visual_strum(e.get(), 1.0f, 0.5f);
    EXPECT_EQ(orve_layer_last_strum_velocity(e.get()), 64);
    FromHandle(e.get())->resonatorEnvelope = 0.0f;
    orve_visual_strum(e.get(), 0.0f, 0.5f);
    EXPECT_EQ(orve_layer_last_strum_velocity(e.get()), 1);
    orve_visual_strum(e.get(), NAN, 0.5f);
    EXPECT_GE(orve_layer_last_strum_velocity(e.get()), 1);
}

TEST(VisualStrum, EchoEndsThePreviousNoteAndDetunesThePitch) {
    EnginePtr e = MakeEngine();
    orve_set_drone_detune(e.get(), 12.0f);
    orve_visual_strum(e.get(), 1.0f, 0.5f); // last note pitch 48 at construction
    orve_visual_strum(e.get(), 1.0f, 0.5f);
    // One drain returns both strums in order: the first note at 48 + 12 = 60, its end under the
    // same id, then the second note under a larger id.
    const auto events = drain(e.get());
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, 0);
    EXPECT_EQ(events[0].source, 3);
    EXPECT_EQ(events[0].note, 60.0f) << "detune +12 echoes an octave above";
    EXPECT_EQ(events[1].kind, 1);
    EXPECT_EQ(events[1].note_id, events[0].note_id);
    EXPECT_EQ(events[2].kind, 0);
    EXPECT_GT(events[2].note_id, events[0].note_id);
}

TEST(VisualStrum, ReleaseWithoutAStrumQueuesNothingAndTheCountdownDrivesVoiceB) {
    EnginePtr e = MakeEngine(512, 48000.0);
    auto* engine = FromHandle(e.get());
    orve_visual_strum_release(e.get());
    EXPECT_EQ(drain(e.get()).size(), 0u);
    orve_visual_strum(e.get(), 0.8f, 0.5f);
    StereoBlock out(512);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 512);
    // The strum starts a six-second countdown in frames, 288000, and the one 512-frame block takes
    // it to 287488.
    EXPECT_EQ(engine->visualStrumCountdown.load(), 6 * 48000 - 512);
    EXPECT_EQ(engine->visualStrumHeldNote, 48);
}

TEST(VisualStrum, ExciterModeIsClampedToOneThroughThree) {
    EnginePtr e = MakeEngine();
    orve_set_visual_strum_exciter(e.get(), 9);
    EXPECT_EQ(FromHandle(e.get())->visualStrumExciter, 3);
    orve_set_visual_strum_exciter(e.get(), -2);
    EXPECT_EQ(FromHandle(e.get())->visualStrumExciter, 1);
}

TEST(TuningLadder, SnapMovesTheIntegerPartToTheNearestRung) {
    EnginePtr e = MakeEngine();
    EXPECT_EQ(orve_tuning_ladder_snap(e.get(), 1.3f), 1.3f) << "empty ladder";
    const float ladder[] = {-1.5f, 0.0f, 1.5f};
    orve_set_tuning_ladder(e.get(), ladder, 3);
    // The integer part is the nearest integer, not the truncated one, and the signed rest is added
    // back. 1.2 is 1 + 0.2 and 1 goes to rung 1.5, giving 1.7; -0.4 is 0 - 0.4 and rung 0 keeps
    // it; 0.5 is 1 - 0.5 and 1 goes to 1.5, giving 1.0.
    struct Case {
        float x, snapped;
    } cases[] = {{1.2f, 1.7f}, {-0.4f, -0.4f}, {0.5f, 1.0f}};
    for (const Case& c : cases) EXPECT_NEAR(orve_tuning_ladder_snap(e.get(), c.x), c.snapped, 1e-6) << c.x;
    const auto& active = FromHandle(e.get())->tuningLadder;
    EXPECT_EQ(active.Count(), 3);
    float rungs[64];
    EXPECT_EQ(active.CopyActive(rungs), 3);
    // Slot 63 holds the last rung although only three are active, so the returned count, not the
    // array, tells how many rungs there are.
    EXPECT_EQ(rungs[63], 1.5f);

    const float tie[] = {0.0f, 2.0f};
    orve_set_tuning_ladder(e.get(), tie, 2);
    EXPECT_EQ(orve_tuning_ladder_snap(e.get(), 1.0f), 0.0f) << "ties keep the earlier rung";

    // A ladder keeps at most 64 rungs. A null pointer clears it only with count 0; with count 4
    // the old rungs stay.
    std::vector<float> many(100);
    for (int i = 0; i < 100; ++i) many[i] = static_cast<float>(i);
    orve_set_tuning_ladder(e.get(), many.data(), 100);
    EXPECT_EQ(active.Count(), 64);
    orve_set_tuning_ladder(e.get(), nullptr, 4); // ignored
    EXPECT_EQ(active.Count(), 64);
    orve_set_tuning_ladder(e.get(), nullptr, 0);
    EXPECT_EQ(active.Count(), 0);
}

TEST(SyncSnap, LookupTakesTheValueOfTheNearestKey) {
    EnginePtr e = MakeEngine();
    const float keys[] = {0.0f, 0.5f, 1.0f};
    const float values[] = {1.0f, 2.0f, 4.0f};
    orve_set_sync_snap_table(e.get(), 3, keys, values, 3);
    // 0.3 is nearer to key 0.5 than to 0; 0.25 is equally far from both and the earlier key wins;
    // 7 lies past the last key and takes its value.
    struct Case {
        float x, y;
    } cases[] = {{0.3f, 2.0f}, {0.25f, 1.0f}, {7.0f, 4.0f}};
    for (const Case& c : cases) EXPECT_EQ(orve_sync_snap_debug(e.get(), 3, c.x), c.y) << c.x;
    EXPECT_EQ(orve_sync_snap_debug(e.get(), 4, 0.3f), 0.3f) << "other tables stay empty";
    orve_set_sync_snap_table(e.get(), 12, keys, values, 3);
    EXPECT_EQ(orve_sync_snap_debug(e.get(), 12, 0.3f), 0.3f);
    EXPECT_EQ(orve_sync_snap_debug(e.get(), -1, 0.3f), 0.3f);

    std::vector<float> k(30), v(30);
    for (int i = 0; i < 30; ++i) k[i] = v[i] = static_cast<float>(i);
    // Only the first 24 pairs are kept, so the key nearest to 29 is 23.
    orve_set_sync_snap_table(e.get(), 0, k.data(), v.data(), 30);
    EXPECT_EQ(FromHandle(e.get())->syncSnap[0].Count(), 24);
    EXPECT_EQ(orve_sync_snap_debug(e.get(), 0, 29.0f), 23.0f);
    orve_set_sync_snap_table(e.get(), 0, nullptr, nullptr, 0);
    EXPECT_EQ(orve_sync_snap_debug(e.get(), 0, 29.0f), 29.0f);
}

TEST(SyncSnap, HeadDivisionKnobRecordsItsModulationBase) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    orve_apply_head_div_knob(e.get(), 1, 0.8f);
    EXPECT_FLOAT_EQ(engine->modBase[45], 0.8f);
    orve_set_cloud_head_div_base(e.get(), 2, 1.7f);
    EXPECT_FLOAT_EQ(engine->modBase[51], 1.0f);
    // Heads 1 and 2 use entries 45 and 51, six apart, which puts 39 one step before head 1; a knob
    // for head 3 must leave it alone.
    const float before = engine->modBase[39];
    orve_apply_head_div_knob(e.get(), 3, 0.1f);
    EXPECT_EQ(engine->modBase[39], before);
}

TEST(Strum, SevenStrumsWaitAtMostAndTheRenderTakesThem) {
    EnginePtr e = MakeEngine(256, 48000.0);
    auto* engine = FromHandle(e.get());
    // No render runs during the loop, so nothing empties the queue; the single block afterwards
    // takes all seven.
    for (int i = 0; i < 8; ++i) orve_strum_excite(e.get(), 0.5f, 1.0f);
    EXPECT_EQ(engine->strum.pendingStrums(), 7u) << "the eighth strum is dropped";
    StereoBlock out(256);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 256);
    EXPECT_EQ(engine->strum.pendingStrums(), 0u);
    EXPECT_GT(engine->strum.activeBurstCount(), 0u);
}
