/*
 * Drives the engine through its C calls and reads back two things: the queue of outgoing note
 * events, emptied with drain, and the voice table inside the engine object. Editor notes are
 * echoed into the queue during the call itself but reach the voice table only at the next render.
 * Host notes go the other way: they change the voice table at once and are never echoed. Event ids
 * tie a note-off or a retune to the note-on it belongs to, so several tests compare ids across
 * events. The last tests cover the layer voice, whose note, model and damping follow the parallel
 * mode and its own tables.
 */
#include "EngineTestSupport.h"
#include "OrvaneEngineImpl.h"
#include "orve_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using Orvane::FromHandle;

namespace {
// The output is thrown away: callers only need time to pass and queued notes to be taken up. Time
// passed is blocks * frames, so one call with the defaults is 512 frames.
void renderBlocks(OrvaneEngine* e, int blocks, int frames = 512) {
    StereoBlock out(frames);
    for (int i = 0; i < blocks; ++i) orve_render(e, nullptr, out.left.data(), out.right.data(), frames);
}
} // namespace

TEST(EngineNotes, EditorNoteOnIsEchoedAtOnceWithANewId) {
    EnginePtr e = MakeEngine();
    orve_note_on(e.get(), 60, 100);
    orve_note_on(e.get(), 62, 0);
    const auto events = drain(e.get());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].note, 60.0f);
    EXPECT_EQ(events[0].note_id, 1u);
    EXPECT_EQ(events[0].velocity, 100);
    EXPECT_EQ(events[0].source, 2);
    EXPECT_EQ(events[0].kind, 0);
    EXPECT_EQ(events[0].frame_offset, 0);
    EXPECT_EQ(events[1].note_id, 2u);
    EXPECT_EQ(events[1].velocity, 1) << "velocity 0 is echoed as 1";
}

TEST(EngineNotes, TheNoteOffOfARepeatedKeyCarriesTheNewestId) {
    EnginePtr e = MakeEngine();
    orve_note_on(e.get(), 60, 90);
    orve_note_on(e.get(), 60, 90);
    // Ids of one key come back last in, first out: the presses got ids 1 and 2, so the releases
    // carry 2, then 1, then 0.
    orve_note_off(e.get(), 60);
    orve_note_off(e.get(), 60);
    orve_note_off(e.get(), 60); // nothing held any more: id 0
    const auto events = drain(e.get());
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[2].kind, 1);
    EXPECT_EQ(events[2].note_id, 2u);
    EXPECT_EQ(events[3].note_id, 1u);
    EXPECT_EQ(events[4].note_id, 0u);
    EXPECT_EQ(events[4].velocity, 0);
}

TEST(EngineNotes, FractionalEditorNotesHoldTheRoundedKey) {
    EnginePtr e = MakeEngine();
    // 60.4 and 59.6 both round to key 60, so the release finds the press although the pitches
    // differ. The event itself keeps the unrounded pitch.
    orve_note_on_f(e.get(), 60.4f, 100);
    orve_note_off_f(e.get(), 59.6f);
    const auto events = drain(e.get());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].note, 60.4f);
    EXPECT_EQ(events[1].note_id, events[0].note_id);
}

TEST(EngineNotes, AFullRingDropsAndCountsTheEvent) {
    EnginePtr e = MakeEngine();
    // One event more than the 256 the ring holds. The modulo keeps the keys within 40 to 79, and
    // nothing is drained in between, so only the last event is lost.
    for (int i = 0; i < 257; ++i) orve_note_on(e.get(), 40 + i % 40, 80);
    EXPECT_EQ(orve_midi_out_dropped(e.get()), 1u);
    EXPECT_EQ(drain(e.get(), 1000).size(), 256u);
    EXPECT_EQ(drain(e.get()).size(), 0u);
}

TEST(EngineNotes, DrainTakesAudioEventsFirstAndDiscardsBeyondTheCapacity) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    // These twenty events carry ids 100 to 119 and bypass the ring that the editor calls fill.
    for (int i = 0; i < 20; ++i)
        engine->midiOut.PushFromAudio(Orvane::MakeMidiOutEvent(static_cast<float>(i), 100 + i, 50, 1, 0));
    for (int i = 0; i < 5; ++i) orve_note_on(e.get(), 70 + i, 80);
    // Capacity 10 returns ids 100 to 109. Ids 110 to 119 are discarded by the same call, so the
    // next drain yields just the five editor notes. That discard does not raise the dropped
    // counter, which stays at 0.
    const auto first = drain(e.get(), 10);
    ASSERT_EQ(first.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(first[i].note_id, 100u + i);
    const auto rest = drain(e.get());
    ASSERT_EQ(rest.size(), 5u) << "the ring events stay queued; the other audio events are gone";
    EXPECT_EQ(rest[0].source, 2);
    EXPECT_EQ(orve_midi_out_dropped(e.get()), 0u);
}

TEST(EngineNotes, HostNotesPlayAtOnceAndAreNotEchoed) {
    EnginePtr e = MakeEngine(512, 48000.0);
    auto* engine = FromHandle(e.get());
    orve_note_on_host(e.get(), 60.0f, 100);
    EXPECT_EQ(engine->generation[0].load(), 1u);
    EXPECT_EQ(engine->midiNote[0], 60.0f);
    EXPECT_EQ(engine->gated[0], 1u);
    EXPECT_EQ(drain(e.get()).size(), 0u);
    renderBlocks(e.get(), 1);
    EXPECT_NEAR(engine->energy[0], 0.9914f, 0.0005f);
    EXPECT_EQ(orve_get_active_voices(e.get()), 1);
    // 281 + 1 blocks of 512 frames are just over 3 s at 48 kHz. No note-off is sent, so the voice
    // leaves the active count through the passing of time alone.
    renderBlocks(e.get(), static_cast<int>(3.0 * 48000 / 512) + 1);
    EXPECT_EQ(orve_get_active_voices(e.get()), 0);
}

TEST(EngineNotes, EditorNotesReachTheVoiceTableOnlyWhenTheAudioThreadRenders) {
    EnginePtr e = MakeEngine(64, 48000.0);
    auto* engine = FromHandle(e.get());
    orve_note_on(e.get(), 64, 100);
    EXPECT_EQ(engine->generation[0].load(), 0u);
    renderBlocks(e.get(), 1, 64);
    EXPECT_EQ(engine->generation[0].load(), 1u);
    // Held keys are kept as bits in two 64-bit words. Key 64 is the first bit of the second word:
    // 64 / 64 = 1, 64 % 64 = 0.
    EXPECT_TRUE(engine->heldNoteBits[1].load() & (uint64_t{1} << 0));
    orve_note_off(e.get(), 64);
    renderBlocks(e.get(), 1, 64);
    EXPECT_EQ(engine->gated[0], 0u);
    EXPECT_EQ(engine->heldNoteBits[1].load(), 0u);
}

TEST(EngineNotes, PolyphonyIsOneTwoOrFour) {
    // An unsupported request is not rounded to the nearest choice: 3 becomes 1, not 2 or 4, as do
    // 0 and -5, while 7 becomes 4.
    struct Case {
        int requested, stored;
    } cases[] = {{3, 1}, {0, 1}, {-5, 1}, {1, 1}, {2, 2}, {4, 4}, {7, 4}};
    EnginePtr e = MakeEngine();
    for (const Case& c : cases) {
        orve_set_resonator_polyphony(e.get(), c.requested);
        EXPECT_EQ(orve_get_polyphony(e.get()), c.stored) << c.requested;
    }
}

TEST(EngineNotes, SlotsRotateOverThePolyphonyAndReleaseByNearbyPitch) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    orve_set_resonator_polyphony(e.get(), 2);
    orve_note_on_host(e.get(), 60.0f, 100);
    orve_note_on_host(e.get(), 64.0f, 100);
    // With two voices the slots are taken in turn: 60 goes to slot 0, 64 to slot 1, and 67 takes
    // slot 0 again. That is why slot 0 has generation 2 while slot 1 still holds 64.
    orve_note_on_host(e.get(), 67.0f, 100);
    EXPECT_EQ(engine->midiNote[0], 67.0f);
    EXPECT_EQ(engine->midiNote[1], 64.0f);
    EXPECT_EQ(engine->generation[0].load(), 2u);

    orve_note_off_host(e.get(), 64.3f); // too far from 64.0
    EXPECT_EQ(engine->gated[1], 1u);
    orve_note_off_host(e.get(), 64.2f);
    EXPECT_EQ(engine->gated[1], 0u);
}

TEST(EngineNotes, OutOfRangeAndNonFiniteNotesAreHandledSafely) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    // Key 200 lies beyond the 128 held-key bits, so no bit may be set for it, yet the voice still
    // takes the pitch unclamped.
    orve_note_on_host(e.get(), 200.0f, 100);
    EXPECT_EQ(engine->heldNoteBits[0].load() | engine->heldNoteBits[1].load(), 0u);
    EXPECT_EQ(engine->midiNote[0], 200.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    orve_note_on_host(e.get(), nan, 100);
    orve_note_on_host(e.get(), INFINITY, 100);
    orve_note_off_host(e.get(), -INFINITY);
    orve_note_on_f(e.get(), nan, 100);
    orve_note_off_f(e.get(), nan);
    EXPECT_EQ(engine->generation[1].load(), 0u) << "non-finite notes are dropped";
    EXPECT_EQ(drain(e.get()).size(), 0u);
    renderBlocks(e.get(), 1);
}

TEST(EngineNotes, AllNotesOffEchoesEveryHeldEditorAndStrumNote) {
    EnginePtr e = MakeEngine();
    orve_note_on(e.get(), 60, 100);
    orve_note_on(e.get(), 64, 100);
    orve_note_on(e.get(), 67, 100);
    orve_visual_strum(e.get(), 1.0f, 0.5f);
    // Clears the three note-ons and the strum's own echo, so that the next drain holds nothing but
    // what all-notes-off sends.
    drain(e.get());
    orve_all_notes_off(e.get());
    const auto events = drain(e.get());
    ASSERT_EQ(events.size(), 4u);
    int editor = 0, strum = 0;
    for (const auto& ev : events) {
        EXPECT_EQ(ev.kind, 1);
        editor += ev.source == 2;
        strum += ev.source == 3;
    }
    EXPECT_EQ(editor, 3);
    EXPECT_EQ(strum, 1);
    orve_visual_strum_release(e.get());
    EXPECT_EQ(drain(e.get()).size(), 0u) << "the strum echo was already ended";
}

TEST(EngineNotes, RetuneIsEchoedOnlyWhileAnEditorNoteIsHeld) {
    EnginePtr e = MakeEngine();
    orve_set_resonator_note(e.get(), 50.0f);
    EXPECT_EQ(drain(e.get()).size(), 0u);
    orve_note_on(e.get(), 60, 100);
    // The retune borrows the id of the held editor note, so a receiver can bend that note instead
    // of starting a new one.
    orve_set_resonator_note(e.get(), 61.5f);
    const auto events = drain(e.get());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, 2);
    EXPECT_EQ(events[1].note, 61.5f);
    EXPECT_EQ(events[1].note_id, events[0].note_id);
    EXPECT_EQ(events[1].velocity, 0);
}

TEST(EngineNotes, PureLayerRules) {
    // Mode 3 puts its own model and damping in place of the arguments, whereas mode 2 passes model
    // 7 through.
    EXPECT_EQ(orve_parallel_b_model(3, 7), 1);
    EXPECT_EQ(orve_parallel_b_model(2, 7), 7);
    EXPECT_EQ(orve_parallel_b_damping(3, 0.2f), 0.9f);
    EXPECT_EQ(orve_parallel_b_strum_note(2, 50.0f, 40.0f), 36.0f);
    EXPECT_EQ(orve_parallel_b_strum_note(3, 50.0f, 40.0f), 40.0f);
    EXPECT_EQ(orve_parallel_b_strum_note(1, 50.0f, 40.0f), 50.0f);
    EXPECT_EQ(orve_parallel_b_output_gain(1, 0.8f, 0.55f), 0.8f);
    EXPECT_EQ(orve_parallel_b_output_gain(0, 0.8f, 0.55f), 0.55f);
    // Eight notes give degrees 0 to 7: 0.49 lands on 3 and 1.0 on the last. A position below the
    // range is held at degree 0, while NaN selects the last degree, so the result is a valid index
    // even then.
    struct Case {
        int n;
        float x;
        int degree;
    } cases[] = {{1, 0.9f, 0}, {8, 0.0f, 0}, {8, 0.49f, 3}, {8, 1.0f, 7}, {8, -3.0f, 0}, {8, NAN, 7}};
    for (const Case& c : cases) EXPECT_EQ(orve_layer_note_degree(c.n, c.x), c.degree) << c.n << " " << c.x;
}

TEST(EngineNotes, ParallelModeAndLayerTables) {
    EnginePtr e = MakeEngine();
    auto* engine = FromHandle(e.get());
    orve_set_parallel_mode(e.get(), 7);
    EXPECT_EQ(engine->parallelMode, 0);
    // Set before the mode changes to show that mode 3 only overrides the damping: back in mode 0
    // the target is 0.3 again, without a second call.
    orve_set_resonator_damping(e.get(), 0.3f);
    orve_set_parallel_mode(e.get(), 3);
    EXPECT_EQ(engine->layerModel, 1);
    EXPECT_FLOAT_EQ(engine->layerDampingTarget, 0.9f);
    orve_set_parallel_mode(e.get(), 0);
    EXPECT_FLOAT_EQ(engine->layerDampingTarget, 0.3f);

    const float table[] = {40, 43, 47, 50, 52};
    orve_layer_set_freq_table(e.get(), table, 5);
    // The middle entry is at count / 2: index 2 of five gives 47, and index 1 of the two-byte
    // table below gives 31. The root is entry 0.
    EXPECT_EQ(engine->LayerMidNote(), 47.0f);
    EXPECT_EQ(engine->LayerRootNote(), 40.0f);
    const uint8_t bytes[] = {30, 31};
    orve_layer_set_note_table(e.get(), bytes, 2);
    EXPECT_EQ(engine->LayerMidNote(), 31.0f);
    // A null table clears the layer's notes even with a count of 5, and the root then follows the
    // resonator note.
    orve_layer_set_freq_table(e.get(), nullptr, 5);
    EXPECT_EQ(engine->LayerRootNote(), engine->resonatorNote.load());
}

TEST(EngineNotes, TheLayerVoiceRunsTheResonatorsPolyphony) {
    // A strum on the layer voice strikes its next voice. With one voice that voice's two pickups
    // sound, one on each side; from two voices on voices alternate between the sides and the
    // first strike lands on voice 1, the right.
    for (int polyphony : {1, 2, 4}) {
        SCOPED_TRACE(polyphony);
        EnginePtr e = MakeEngine();
        orve_set_resonator_model(e.get(), 1);
        orve_set_resonator_polyphony(e.get(), polyphony);
        orve_set_parallel_mode(e.get(), 0);
        orve_set_bloom(e.get(), 0.0f);
        renderBlocks(e.get(), 2);
        orve_visual_strum(e.get(), 1.0f, 0.5f);
        renderBlocks(e.get(), 12);
        std::vector<OrvaneScopePointC> scope(2048);
        ASSERT_EQ(orve_copy_res_b_scope_frame(e.get(), scope.data(), 2048), 2048);
        double left = 0.0, right = 0.0;
        for (const auto& p : scope) {
            left += static_cast<double>(p.left) * p.left;
            right += static_cast<double>(p.right) * p.right;
        }
        ASSERT_GT(right, 1e-6) << "the strum sounds";
        // Energy ratio in decibels. The tiny terms keep it finite when the left side is silent:
        // right 1e-3 against left 0 gives 270 dB. The check above on the right side is needed
        // first, since two silent sides would read as a perfect 0 dB balance.
        const double balanceDb = 10.0 * std::log10((right + 1e-30) / (left + 1e-30));
        if (polyphony == 1) {
            EXPECT_NEAR(balanceDb, 0.0, 6.0);
        } else {
            EXPECT_GT(balanceDb, 40.0);
        }
    }
}
