// Notes: the event queue, velocity, strums across the exciter bank voices and their release.
#include <vector>

#include <gtest/gtest.h>

#include "VoiceTestSupport.h"

namespace {

using voice_test::MakeVoice;
using voice_test::Render;

constexpr std::size_t kStep = 24;

// Each step takes at most one queued event; a note-on tunes the struck bank voice (voice 0 at
// polyphony 1) to the note, so the tuning tells which event each step took.
TEST(OrvaneVoiceNotes, OneEventPerStepAndTheSeventeenthIsDropped) {
    auto voice = MakeVoice();
    for (int i = 0; i < 17; ++i) voice->NoteOn(40 + i, 100);
    std::vector<float> tuned;
    for (int step = 0; step < 17; ++step) {
        Render(*voice, kStep);
        tuned.push_back(voice->ExciterGatedNote(0));
    }
    std::vector<float> expected;
    for (int i = 0; i < 16; ++i) expected.push_back(static_cast<float>(40 + i));
    expected.push_back(55.0f); // nothing left: the 17th note never strikes
    EXPECT_EQ(tuned, expected);
}

// Note-offs share the queue: one that does not fit is dropped, note-offs of unheld notes queue nothing.
TEST(OrvaneVoiceNotes, NoteOffsOnlyQueueForHeldNotes) {
    auto voice = MakeVoice();
    voice->SetExciterSlotKind(-1, 0, 3);
    voice->SetExciterEnvelope(0.001f, 0.1f, 1.0f, 0.01f);
    voice->NoteOn(60, 100);
    Render(*voice, kStep * 10);
    ASSERT_FALSE(voice->ExciterEnvelopeIsIdle(0));
    for (int i = 0; i < 20; ++i) voice->NoteOff(61); // not held: nothing queued
    voice->NoteOn(62, 100);
    voice->NoteOff(62);
    // The note-on strikes in the next step and its note-off releases in the one after.
    Render(*voice, kStep);
    EXPECT_EQ(voice->ExciterGatedNote(0), 62.0f);
    Render(*voice, kStep + 4800);
    EXPECT_TRUE(voice->ExciterEnvelopeIsIdle(0));
}

TEST(OrvaneVoiceNotes, ZeroVelocityPlaysAtTheLowestVelocity) {
    auto render = [](int velocity) {
        auto voice = MakeVoice();
        voice->NoteOn(60, velocity);
        // Input is scaled by the note's velocity; it shows the velocity in the output.
        return voice_test::Mix(
            Render(*voice, 4800, 256, [](std::size_t i) { return (i % 97) * 0.01f - 0.48f; }));
    };
    const auto zero = render(0);
    EXPECT_GT(voice_test::Rms(zero), 1e-3);
    EXPECT_EQ(zero, render(25)); // 25 / 127 is below 0.2 too
    EXPECT_NE(zero, render(51));
}

// At polyphony 4 a burst of note-ons becomes a strum: one new bank voice per 24-frame step, each
// starting one spread later than the one before, up to three spreads.
TEST(OrvaneVoiceNotes, BurstOfNotesStrumsAcrossTheBankVoices) {
    auto voice = MakeVoice();
    voice->SetPolyphony(4);
    voice->SetExciterSlotKind(-1, 0, 3);
    const float spread = 0.01f; // 480 samples
    voice->SetExciterSpread(spread);
    voice->NoteOn(60, 100);
    voice->NoteOn(64, 100);
    voice->NoteOn(67, 100);
    voice->NoteOn(71, 100);

    // The part strikes its voices in the order 1, 2, 3, 0.
    const int order[4] = {1, 2, 3, 0};
    const float notes[4] = {60.0f, 64.0f, 67.0f, 71.0f};
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        Render(*voice, kStep);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(voice->ExciterEnvelopeIsIdle(order[k]), k > step) << "voice " << order[k];
        EXPECT_EQ(voice->ExciterGatedNote(order[step]), notes[step]);
        EXPECT_EQ(voice->ExciterOnsetDelaySamples(order[step]), static_cast<int>(480 * step));
    }

    // A fifth note within 50 ms wraps to the first place of the strum; one after a pause starts a new strum.
    voice->NoteOn(72, 100);
    Render(*voice, kStep);
    EXPECT_EQ(voice->ExciterOnsetDelaySamples(1), 0);
    voice->SetExciterOnsetDelay(0.002f);
    voice->NoteOn(74, 100);
    voice->NoteOn(76, 100);
    Render(*voice, 2 * kStep);
    EXPECT_EQ(voice->ExciterOnsetDelaySamples(2), 96 + 480);
    Render(*voice, 4800);
    voice->NoteOn(77, 100);
    Render(*voice, kStep);
    EXPECT_EQ(voice->ExciterOnsetDelaySamples(0), 96);
}

TEST(OrvaneVoiceNotes, OnsetDelayIsCappedAtThreeSpreadsAndTwoSeconds) {
    auto voice = MakeVoice();
    voice->SetPolyphony(4);
    voice->SetExciterSpread(0.5f);
    voice->SetExciterOnsetDelay(0.9f);
    for (int i = 0; i < 4; ++i) voice->NoteOn(60 + i, 100);
    Render(*voice, 4 * kStep);
    EXPECT_EQ(voice->ExciterOnsetDelaySamples(1), 43200); // 0.9 s
    EXPECT_EQ(voice->ExciterOnsetDelaySamples(2), 67200); // 1.4 s
    EXPECT_EQ(voice->ExciterOnsetDelaySamples(3), 91200); // 1.9 s
    EXPECT_EQ(voice->ExciterOnsetDelaySamples(0), 96000); // 2.4 s, held at 2 s
}

// Each note-off releases the bank voice its note started.
TEST(OrvaneVoiceNotes, NoteOffReleasesTheBankVoiceOfItsNote) {
    auto voice = MakeVoice();
    voice->SetPolyphony(2);
    voice->SetExciterSlotKind(-1, 0, 3);
    voice->NoteOn(60, 100);
    voice->NoteOn(64, 100);
    Render(*voice, 2400);
    ASSERT_FALSE(voice->ExciterEnvelopeIsIdle(0));
    ASSERT_FALSE(voice->ExciterEnvelopeIsIdle(1));
    voice->NoteOff(64);
    Render(*voice, 2400);
    EXPECT_TRUE(voice->ExciterEnvelopeIsIdle(0)); // struck second, by 64
    EXPECT_FALSE(voice->ExciterEnvelopeIsIdle(1));
    voice->NoteOff(60);
    Render(*voice, 2400);
    EXPECT_TRUE(voice->ExciterEnvelopeIsIdle(1));
}

// A note above 127 plays as 127, so its note-off matches no bank voice by note; lifting the last
// held note releases the whole bank anyway.
TEST(OrvaneVoiceNotes, ReleasingTheLastHeldNoteReleasesTheWholeBank) {
    auto voice = MakeVoice();
    voice->SetExciterSlotKind(-1, 0, 3);
    voice->NoteOn(200, 100);
    Render(*voice, 2400);
    ASSERT_FALSE(voice->ExciterEnvelopeIsIdle(0));
    EXPECT_EQ(voice->ExciterGatedNote(0), 127.0f);
    voice->NoteOff(200);
    Render(*voice, 2400);
    EXPECT_TRUE(voice->ExciterEnvelopeIsIdle(0));
}

// Dropping polyphony releases the bank voices that no longer exist in the part.
TEST(OrvaneVoiceNotes, LowerPolyphonyReleasesTheRemovedBankVoices) {
    auto voice = MakeVoice();
    voice->SetPolyphony(4);
    voice->SetExciterSlotKind(-1, 0, 3);
    for (int i = 0; i < 4; ++i) voice->NoteOn(60 + i, 100);
    Render(*voice, 240);
    voice->SetPolyphony(2);
    Render(*voice, 2400);
    EXPECT_FALSE(voice->ExciterEnvelopeIsIdle(0));
    EXPECT_FALSE(voice->ExciterEnvelopeIsIdle(1));
    EXPECT_TRUE(voice->ExciterEnvelopeIsIdle(2));
    EXPECT_TRUE(voice->ExciterEnvelopeIsIdle(3));
}

} // namespace
