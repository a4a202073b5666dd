// Model and polyphony hand-over, render entry conditions, and the controls the voice forwards to
// its exciter bank and resonator part.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "VoiceTestSupport.h"

namespace {

using voice_test::MakeVoice;
using voice_test::Render;

// The voiced chord table has a different number of chords at each polyphony (15, 21, 16, 23), so
// NumChords shows which polyphony the part runs at.
constexpr int kVoicedTable = 2;
int VoicedChordsAt(int polyphony) {
    constexpr std::array<int, 4> counts{15, 21, 16, 23};
    return counts[static_cast<std::size_t>(polyphony - 1)];
}

void ApplyPending(Orvane::OrvaneVoice& voice) {
    float left = 0.0f, right = 0.0f;
    voice.Render(nullptr, &left, &right, 0);
}

TEST(OrvaneVoiceControl, PolyphonyOffersOneTwoOrFourVoices) {
    struct Case {
        int requested;
        int applied;
    };
    for (const Case c :
         {Case{3, 1}, Case{0, 1}, Case{-2, 1}, Case{7, 4}, Case{4, 4}, Case{2, 2}, Case{1, 1}}) {
        SCOPED_TRACE(c.requested);
        auto voice = MakeVoice();
        voice->SetChordTable(kVoicedTable);
        voice->SetPolyphony(c.requested == 1 ? 4 : 1);
        ApplyPending(*voice);
        voice->SetPolyphony(c.requested);
        EXPECT_EQ(voice->NumChords(), VoicedChordsAt(c.requested == 1 ? 4 : 1)) << "applied before a render";
        ApplyPending(*voice);
        EXPECT_EQ(voice->NumChords(), VoicedChordsAt(c.applied));
    }
}

TEST(OrvaneVoiceControl, NullOutputsLeaveEverythingPending) {
    auto voice = MakeVoice();
    voice->SetChordTable(kVoicedTable);
    voice->SetPolyphony(4);
    std::vector<float> in(64, 0.5f), right(64, 7.0f);
    voice->Render(in.data(), nullptr, right.data(), right.size());
    voice->Render(in.data(), right.data(), nullptr, right.size());
    EXPECT_EQ(right, std::vector<float>(64, 7.0f));
    EXPECT_EQ(voice->NumChords(), VoicedChordsAt(1));
    ApplyPending(*voice);
    EXPECT_EQ(voice->NumChords(), VoicedChordsAt(4));
}

// A model change resets the exciter bank, which shows while a struck bank voice is still delaying.
TEST(OrvaneVoiceControl, EmptyRenderAppliesAPendingModelWithoutTouchingTheOutputs) {
    auto voice = MakeVoice();
    voice->SetExciterOnsetDelay(1.0f);
    voice->NoteOn(60, 100);
    Render(*voice, 24);
    ASSERT_FALSE(voice->ExciterEnvelopeIsIdle(0));

    voice->SetModel(0);
    std::array<float, 4> left{1.0f, 2.0f, 3.0f, 4.0f}, right = left;
    voice->Render(nullptr, left.data(), right.data(), 0);
    EXPECT_TRUE(voice->ExciterEnvelopeIsIdle(0));
    EXPECT_EQ(left, (std::array<float, 4>{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(right, left);
}

std::vector<float> StruckOutput(const std::vector<int>& modelCalls) {
    auto voice = MakeVoice();
    for (int model : modelCalls) voice->SetModel(model);
    voice->NoteOn(57, 110);
    return voice_test::Mix(Render(*voice, 4800));
}

TEST(OrvaneVoiceControl, ModelIsClampedAndOnlyTheLastRequestCounts) {
    EXPECT_EQ(StruckOutput({-5}), StruckOutput({0}));
    EXPECT_NE(StruckOutput({-5}), StruckOutput({1}));
    EXPECT_EQ(StruckOutput({20}), StruckOutput({11}));
    EXPECT_NE(StruckOutput({20}), StruckOutput({10}));
    EXPECT_EQ(StruckOutput({3, 8}), StruckOutput({8}));
    EXPECT_NE(StruckOutput({8}), StruckOutput({3}));
}

// Re-initialising the resonator part on a model change must not lose the chord table.
TEST(OrvaneVoiceControl, ChordTableSurvivesModelChanges) {
    auto voice = MakeVoice();
    voice->SetChordTable(kVoicedTable);
    voice->SetPolyphony(2);
    voice->SetModel(4);
    ApplyPending(*voice);
    EXPECT_EQ(voice->NumChords(), VoicedChordsAt(2));
    voice->Init(44100.0f);
    EXPECT_EQ(voice->NumChords(), VoicedChordsAt(1));
    voice->SetChordTable(7); // any other value reads the classic table
    EXPECT_EQ(voice->NumChords(), 11);
}

TEST(OrvaneVoiceControl, ExciterSlotSettersReachTheBank) {
    auto voice = MakeVoice();
    voice->SetExciterSlotKind(2, 0, 5);
    voice->SetExciterSlotBKind(4);
    voice->SetExciterWave(0, 0.25f);
    voice->SetExciterPulseWidth(1, 0.5f);
    voice->SetExciterRate(-1, 2.0f);
    voice->SetExciterStepSmoothing(0, 0.75f);
    voice->SetExciterWave(2, 0.9f); // no such slot: ignored

    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(voice->ExciterSlotKind(v, 0), v == 2 ? 5 : 0);
        EXPECT_EQ(voice->ExciterSlotKind(v, 1), 4);
        EXPECT_FLOAT_EQ(voice->ExciterSlotParam(v, 0, 0), 0.25f);
        EXPECT_FLOAT_EQ(voice->ExciterSlotParam(v, 1, 0), 0.0f);
        EXPECT_FLOAT_EQ(voice->ExciterSlotParam(v, 1, 1), 0.5f);
        EXPECT_FLOAT_EQ(voice->ExciterSlotParam(v, 0, 1), 1.0f);
        EXPECT_FLOAT_EQ(voice->ExciterSlotParam(v, 0, 2), 1.0f);
        EXPECT_FLOAT_EQ(voice->ExciterSlotParam(v, 1, 2), 1.0f);
        EXPECT_FLOAT_EQ(voice->ExciterSlotParam(v, 0, 3), 0.75f);
    }
}

TEST(OrvaneVoiceControl, OutOfRangeReadOutsGiveNeutralValues) {
    auto voice = MakeVoice();
    voice->SetExciterSlotKind(-1, 0, 3);
    voice->SetExciterWave(-1, 0.5f);
    voice->NoteOn(60, 100);
    Render(*voice, 48);
    for (int v : {-1, 4, 100}) {
        SCOPED_TRACE(v);
        EXPECT_TRUE(voice->ExciterEnvelopeIsIdle(v));
        EXPECT_EQ(voice->ExciterOnsetDelaySamples(v), 0);
        EXPECT_EQ(voice->ExciterGatedNote(v), 0.0f);
        EXPECT_EQ(voice->ExciterSlotPhaseIncrement(v, 0), 0.0f);
        EXPECT_FALSE(voice->ExciterHasExcitationPointer(v));
        EXPECT_EQ(voice->ExciterSlotKind(v, 0), 0);
        EXPECT_EQ(voice->ExciterSlotParam(v, 0, 0), 0.0f);
    }
    // A valid voice with an invalid slot or parameter index.
    EXPECT_EQ(voice->ExciterSlotKind(1, 2), 0);
    EXPECT_EQ(voice->ExciterSlotPhaseIncrement(1, -1), 0.0f);
    EXPECT_EQ(voice->ExciterSlotParam(1, 0, 4), 0.0f);
    // ... while the voice that was struck reports its state.
    EXPECT_TRUE(voice->ExciterHasExcitationPointer(0));
    EXPECT_GT(voice->ExciterSlotPhaseIncrement(0, 0), 0.0f);
}

// The part's own strike is offered in the classic and external modes, unless a bow is sounding.
TEST(OrvaneVoiceControl, InternalExciterFlagFollowsModeAndFriction) {
    struct Case {
        int mode;
        bool internalExciter;
        float friction;
        bool expected;
    };
    for (const Case c : {Case{0, true, 0.0f, true}, Case{0, false, 0.0f, false}, Case{0, true, 0.5f, false},
                         Case{6, true, 0.5f, true}, Case{6, false, 0.0f, false}, Case{1, true, 0.0f, false},
                         Case{7, true, 0.0f, false}, Case{9, true, 0.0f, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << c.mode << " internal " << c.internalExciter << " friction " << c.friction);
        auto voice = MakeVoice();
        voice->SetExciterMode(c.mode);
        voice->SetInternalExciter(c.internalExciter);
        voice->SetFriction(c.friction);
        voice->NoteOn(60, 100);
        Render(*voice, 24);
        EXPECT_EQ(voice->ExciterLastInternalExciter(), c.expected);
    }
}

// Lifting the bow (the note-off of the sounding note) offers the part's own strike again.
TEST(OrvaneVoiceControl, InternalExciterReturnsWhenTheBowFallsSilent) {
    auto voice = MakeVoice();
    voice->SetFriction(0.5f);
    voice->NoteOn(60, 100);
    Render(*voice, 240);
    EXPECT_FALSE(voice->ExciterLastInternalExciter());
    voice->NoteOff(60);
    Render(*voice, 24);
    EXPECT_TRUE(voice->ExciterLastInternalExciter());
}

} // namespace
