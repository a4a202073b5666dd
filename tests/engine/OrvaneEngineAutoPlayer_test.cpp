/*
 * Exercises the auto-player mostly through the engine's C calls: a test sets it up, renders
 * blocks, drains the output events and looks at which note-ons came out of which block. Two tests
 * drive an AutoSequencer directly, and others reach the one inside the engine through FromHandle
 * to read state the calls do not return. Settings are made before the render that should act on
 * them, and events are drained after each render so that they can be tied to that block. Random
 * modes are made repeatable by reseeding before the player is enabled.
 */
#include "AutoSequencer.h"
#include "EngineTestSupport.h"
#include "OrvaneEngineImpl.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Orvane::AutoSequencer;
using Orvane::FromHandle;

namespace {

// Kind 0 marks a note-on. Note-offs arrive in the same event list with kind 1 and are left out
// here.
std::vector<float> noteOns(const std::vector<CMidiOutEvent>& events) {
    std::vector<float> notes;
    for (const auto& ev : events)
        if (ev.kind == 0) notes.push_back(ev.note);
    return notes;
}

// Renders blocks of n frames and collects the auto-player's note-ons.
std::vector<float> play(OrvaneEngine* e, int blocks, int n = 512) {
    StereoBlock out(n);
    std::vector<float> notes;
    for (int b = 0; b < blocks; ++b) {
        orve_render(e, nullptr, out.left.data(), out.right.data(), n);
        for (float note : noteOns(drain(e))) notes.push_back(note);
    }
    return notes;
}
} // namespace

TEST(AutoPlayer, SettersClampAndNullEnginesAreNeutral) {
    EnginePtr e = MakeEngine();
    auto& a = FromHandle(e.get())->autoSequencer;
    orve_auto_set_turing_length(e.get(), 0);
    EXPECT_EQ(a.turingLength, 1);
    orve_auto_set_octaves(e.get(), 12);
    EXPECT_EQ(a.octaves, 8);
    orve_auto_set_velocity(e.get(), 0, 100);
    EXPECT_EQ(a.baseVelocity, 1);
    EXPECT_EQ(a.velocityJitter, 64);
    // NaN ends up at the lower limit of 0.01 s, so a bad value cannot leave the step clock with a
    // length that never compares as reached.
    orve_auto_set_step_seconds(e.get(), NAN);
    EXPECT_EQ(a.stepSeconds, 0.01f);
    orve_auto_set_division_beats(e.get(), -3.0f);
    EXPECT_EQ(a.divisionBeats, 0.015625f);
    EXPECT_EQ(orve_auto_get_tempo_bpm(nullptr), 120.0f);
    EXPECT_EQ(orve_auto_get_enabled(e.get()), 0) << "a new engine's auto-player is silent";
    std::vector<float> many(100, 61.0f);
    orve_auto_set_freq_table(e.get(), many.data(), 100);
    a.takeNoteTable(); // what the audio thread does at the start of each block
    // 100 entries were offered and 64 are kept, the most a table holds.
    EXPECT_EQ(a.tableCount(), 64);
    orve_auto_set_note_table(e.get(), nullptr, 0); // ignored: nothing to play would remain
    a.takeNoteTable();
    EXPECT_EQ(a.tableCount(), 64);
}

TEST(AutoPlayer, ArpeggioChordListCoversTheTriadsOfEachOctave) {
    AutoSequencer a;
    a.octaves = 2;
    std::vector<int> picked;
    for (int i = 0; i < 7; ++i) picked.push_back(a.tickArp(0, 10).index); // 11 entries: m = 10
    // With two octaves over indices 0 to 10, the second octave starts at 5. Each contributes its
    // root and the entries 2 and 4 above it, and the top index closes the list: 0 2 4, then 5 7 9,
    // then 10.
    EXPECT_EQ(picked, (std::vector<int>{0, 2, 4, 5, 7, 9, 10}));
    AutoSequencer single;
    // With a highest index of 0 the table has a single entry, so each of the eight patterns must
    // keep returning 0.
    for (int pattern = 0; pattern < 8; ++pattern)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(single.tickArp(pattern, 0).index, 0) << pattern;
}

TEST(AutoPlayer, DriftReflectsAtBothEnds) {
    AutoSequencer a;
    a.Reseed(7);
    // Reseed only leaves a request. The new seed takes effect in this call, so it has to come
    // before the first tick.
    a.applyReseedIfPending();
    for (int i = 0; i < 500; ++i) {
        const auto tick = a.tickDrift(6);
        ASSERT_GE(tick.index, 0);
        ASSERT_LE(tick.index, 6);
    }
}

TEST(AutoPlayer, ProbabilityZeroSilencesArpeggiosButNotTheRegister) {
    EnginePtr e = MakeEngine(512, 48000.0);
    const uint8_t table[] = {60, 62, 64, 65, 67};
    orve_auto_set_note_table(e.get(), table, 5);
    orve_auto_set_step_seconds(e.get(), 0.05f);
    orve_auto_set_probability(e.get(), 0.0f);
    orve_auto_set_mode(e.get(), 1);
    orve_auto_set_enabled(e.get(), 1);
    // 20 blocks are 10240 frames and a step lasts 2400, so four steps pass in silence.
    EXPECT_TRUE(play(e.get(), 20).empty());
    EXPECT_EQ(orve_auto_get_step_counter(e.get()), 0);
    orve_auto_set_mode(e.get(), 0);
    // The probability is still zero here. Notes in mode 0 therefore show that it follows the rest
    // probability instead.
    orve_auto_set_rest_prob(e.get(), 0.0f);
    orve_auto_reseed(e.get(), 99);
    EXPECT_FALSE(play(e.get(), 20).empty());
}

TEST(AutoPlayer, FreeRunningStepsFireWhereTheFramesAccumulate) {
    EnginePtr e = MakeEngine(512, 48000.0);
    orve_auto_set_mode(e.get(), 1);
    orve_auto_set_step_seconds(e.get(), 0.25f); // 12000 frames
    orve_auto_set_enabled(e.get(), 1);
    StereoBlock out(512);
    std::vector<int> firedInBlock;
    // The 288 frames left over after block 23 must carry into the next step. Starting again from
    // zero would move the second note from block 46 to 47. A third step would need 36000 frames,
    // more than these 50 blocks hold.
    for (int b = 0; b < 50; ++b) {
        orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 512);
        if (!noteOns(drain(e.get())).empty()) firedInBlock.push_back(b);
    }
    // Accumulated counts 12288 (block 23), 24064 (block 46): the first blocks reaching 12000 and 24000.
    EXPECT_EQ(firedInBlock, (std::vector<int>{23, 46}));
}

TEST(AutoPlayer, SyncedStepsFollowTheHostGridAndRefireAfterAJumpBack) {
    EnginePtr e = MakeEngine(512, 48000.0);
    orve_auto_set_mode(e.get(), 1);
    orve_auto_set_sync(e.get(), 1);
    orve_auto_set_division_beats(e.get(), 0.5f);
    orve_auto_set_enabled(e.get(), 1);
    StereoBlock out(512);
    auto block = [&](double beat) {
        // The beat position has to be given before each render, as it describes the block about to
        // be rendered.
        orve_auto_set_host_beat_position(e.get(), beat);
        orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 512);
        return noteOns(drain(e.get())).size();
    };
    EXPECT_EQ(block(8.0), 0u) << "the first fresh beat only anchors; the free clock has not reached a step";
    EXPECT_EQ(block(0.0), 1u) << "jumping back clears the fired grid, so 0.0 fires";
    // One block further at 120 BPM is about 0.02 beats, well short of the next grid point at 0.5.
    EXPECT_EQ(block(512.0 / 48000.0 * 2.0), 0u);
}

TEST(AutoPlayer, StoppingReleasesEveryPendingNote) {
    EnginePtr e = MakeEngine(512, 48000.0);
    orve_auto_set_mode(e.get(), 1);
    orve_auto_set_step_seconds(e.get(), 0.02f);
    orve_auto_set_gate_fraction(e.get(), 1.0f);
    orve_auto_set_step_seconds(e.get(), 0.01f);
    orve_auto_set_enabled(e.get(), 1);
    StereoBlock out(512);
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 512); // ~1 step per 480 frames
    drain(e.get());
    auto& a = FromHandle(e.get())->autoSequencer;
    int pending = 0;
    for (const auto& p : a.pendingNoteOffs) pending += p.active;
    // Without a pending note the comparison below would pass as 0 equals 0.
    ASSERT_GT(pending, 0);
    orve_auto_set_enabled(e.get(), 0);
    // Disabling only makes the request. The note-offs are sent, and the state becomes stopped,
    // during this next render.
    orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 512);
    const auto events = drain(e.get());
    int offs = 0;
    for (const auto& ev : events) offs += ev.kind == 1 && ev.source == 1;
    EXPECT_EQ(offs, pending);
    EXPECT_EQ(a.runState.load(), AutoSequencer::kStopped);
}

TEST(AutoPlayer, TheSameSeedReplaysTheSameNotesInEveryMode) {
    for (int mode = 0; mode < 10; ++mode) {
        std::vector<float> runs[2];
        for (auto& notes : runs) {
            // A new engine for each run leaves the seed and the settings as the only things the
            // two runs share.
            EnginePtr e = MakeEngine(512, 48000.0);
            const uint8_t table[] = {48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65};
            orve_auto_set_note_table(e.get(), table, 11);
            orve_auto_set_mode(e.get(), mode);
            orve_auto_set_probability(e.get(), 0.7f);
            orve_auto_set_step_seconds(e.get(), 0.02f);
            orve_auto_reseed(e.get(), 1234);
            orve_auto_set_enabled(e.get(), 1);
            notes = play(e.get(), 60);
        }
        // Two silent runs would also be equal, so each mode must first be shown to play something.
        EXPECT_FALSE(runs[0].empty()) << mode;
        EXPECT_EQ(runs[0], runs[1]) << "mode " << mode;
    }
}

TEST(AutoPlayer, PollingSeesTheNoteTheNextTuringStepPlays) {
    EnginePtr e = MakeEngine(64, 48000.0);
    auto* engine = FromHandle(e.get());
    const uint8_t table[] = {48, 50, 52, 53, 55, 57, 59, 60};
    orve_auto_set_note_table(e.get(), table, 8);
    orve_auto_set_rest_prob(e.get(), 0.0f);
    orve_auto_set_lock(e.get(), 0.0f); // every step mutates its cell
    orve_auto_set_step_seconds(e.get(), 0.05f);
    orve_auto_reseed(e.get(), 5);
    orve_auto_set_enabled(e.get(), 1);
    StereoBlock out(64);
    int checked = 0;
    // A step of 2400 frames comes every 37.5 blocks, so five steps take about 188 of them. The
    // limit of 400 leaves room and still ends the loop if no step is announced.
    for (int b = 0; b < 400 && checked < 5; ++b) {
        float note = 0;
        uint8_t key = 0;
        int until = 0, velocity = 0;
        // Polling must come before the render and use the same rate and block length, since it
        // answers for exactly the block rendered next.
        const bool upcoming = engine->autoSequencer.pollUpcomingStep(48000.0, 64, note, key, until, velocity);
        orve_render(e.get(), nullptr, out.left.data(), out.right.data(), 64);
        const auto events = drain(e.get());
        if (upcoming) {
            ASSERT_EQ(noteOns(events).size(), 1u);
            EXPECT_EQ(noteOns(events)[0], note);
            ++checked;
        }
    }
    // The comparisons above run only when a step was announced, so this keeps the test from
    // passing without having compared anything.
    EXPECT_EQ(checked, 5);
}
