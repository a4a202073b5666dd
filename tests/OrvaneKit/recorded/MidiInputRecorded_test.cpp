// The kit MIDI input's packet parsing and engine calls, against the recording fake.
#include "OrvaneKit/OrvaneMIDIInput.h"
#include "OrvaneKit/OrvaneMidiCc.h"

#include "FakeMidiBackend.h"
#include "FlatRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace OrvaneKit;
using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

namespace {
// Feeds raw MIDI packets to the kit's MIDI input through a fake backend and compares the engine
// calls that come out. SetUp starts the input and then empties the record; callsOf delivers one
// packet, drains the queued notes and returns what was called. Controller messages reach the
// engine during delivery, notes only in deliverPending, so the tests of that split deliver by
// hand. The last test needs no input object, because applyMidiCc works on a handle alone.
class RecordedMidiInput : public ::testing::Test {
protected:
    void SetUp() override {
        flat_recorder::reset();
        prefs = foundation::PreferenceSuite::inMemory("kit.midi.input.test");
        auto backend = std::make_unique<FakeMidiBackend>(counts);
        // Taken before the move below hands the backend to input. The pointer does not own
        // anything and must not be used once input has let the backend go.
        fake = backend.get();
        input = std::make_unique<OrvaneMIDIInput>(flat_recorder::dummyHandle(), std::move(backend), prefs);
        input->start();
        flat_recorder::reset();
    }

    // The calls one packet makes, notes included once delivered.
    Texts callsOf(const Bytes& packet) {
        flat_recorder::reset();
        fake->deliver({packet});
        input->deliverPending();
        return flat_recorder::callTexts();
    }

    // Declared before input and therefore destroyed after it, since the backend held by input
    // keeps counting here.
    FakeMidiBackend::Counts counts;
    FakeMidiBackend* fake = nullptr;
    std::shared_ptr<foundation::PreferenceSuite> prefs;
    std::unique_ptr<OrvaneMIDIInput> input;
};

TEST_F(RecordedMidiInput, ParsesPackets) {
    // All rows run on one input. Missing data bytes read as 0, so {0x90, 0x3C} is a note on at
    // velocity 0 and becomes a note off. The low half of the status byte is the channel: 0xB5
    // reports controller 7 on channel 5, while note calls carry no channel. Data bytes without a
    // status of their own are ignored, so the second pair under "no running status" plays nothing.
    const struct {
        const char* what;
        Bytes packet;
        Texts calls;
    } cases[] = {
        {"on then off",
         {0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00},
         {"orve_note_on_host(h, 60, 64)", "orve_note_off_host(h, 60)"}},
        {"on at velocity 0", {0x90, 0x3C, 0x00}, {"orve_note_off_host(h, 60)"}},
        {"all notes off", {0xB0, 0x7B, 0x00}, {"orve_all_notes_off_host(h)"}},
        {"controller", {0xB0, 0x07, 0x64}, {"orve_midi_cc_in(h, 0, 7, 100)"}},
        {"program change", {0xC0, 0x05, 0x90, 0x3C, 0x40}, {"orve_note_on_host(h, 60, 64)"}},
        {"channel pressure", {0xD0, 0x40, 0x90, 0x3C, 0x40}, {"orve_note_on_host(h, 60, 64)"}},
        {"pitch bend", {0xE0, 0x00, 0x40, 0x90, 0x3C, 0x40}, {"orve_note_on_host(h, 60, 64)"}},
        {"no running status", {0x90, 0x3C, 0x40, 0x3E, 0x40}, {"orve_note_on_host(h, 60, 64)"}},
        {"short note", {0x90, 0x3C}, {"orve_note_off_host(h, 60)"}},
        {"short controller", {0xB5, 0x07}, {"orve_midi_cc_in(h, 5, 7, 0)"}},
        {"short all off", {0xB0, 0x7B}, {"orve_all_notes_off_host(h)"}},
        {"clock first", {0xF8, 0x90, 0x3C, 0x40}, {"orve_note_on_host(h, 60, 64)"}},
        {"clock inside",
         {0x90, 0x3C, 0x40, 0xFE, 0x80, 0x3C, 0x00},
         {"orve_note_on_host(h, 60, 64)", "orve_note_off_host(h, 60)"}},
        {"lone status", {0x90}, {"orve_note_off_host(h, 0)"}},
        {"data only", {0x3C, 0x40}, {}},
        {"empty", {}, {}},
        {"channel 16 note", {0x9F, 0x40, 0x7F}, {"orve_note_on_host(h, 64, 127)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(callsOf(c.packet), c.calls) << c.what;
    }
}

TEST_F(RecordedMidiInput, NotesWaitForTheRenderingThread) {
    flat_recorder::reset();
    fake->deliver({{0x90, 0x3C, 0x40}, {0xB0, 0x07, 0x64}});
    // The note was delivered first, yet only the controller has reached the engine; the note stays
    // queued until deliverPending.
    EXPECT_EQ(flat_recorder::callTexts(), Texts{"orve_midi_cc_in(h, 0, 7, 100)"});
    input->deliverPending();
    EXPECT_EQ(flat_recorder::callTexts(),
              (Texts{"orve_midi_cc_in(h, 0, 7, 100)", "orve_note_on_host(h, 60, 64)"}));
}

TEST_F(RecordedMidiInput, AFullRingDropsAndCounts) {
    // Ten packets more than the ring holds, with no drain in between, so exactly ten must be
    // counted as dropped.
    std::vector<Bytes> packets(OrvaneMIDIInput::ringCapacity + 10, Bytes{0x90, 0x3C, 0x40});
    fake->deliver(packets);
    EXPECT_EQ(input->droppedEvents(), 10u);
    flat_recorder::reset();
    input->deliverPending();
    EXPECT_EQ(flat_recorder::callsTo("orve_note_on_host").size(), OrvaneMIDIInput::ringCapacity);
    // The drain has made room again, so a later event gets through.
    EXPECT_EQ(callsOf({0x80, 0x3C, 0x00}), Texts{"orve_note_off_host(h, 60)"});
}

TEST_F(RecordedMidiInput, TunedNotesReleaseTheirOwnPitch) {
    input->setTuningMap([](int n) { return static_cast<float>(n) + 0.5f; });
    EXPECT_EQ(callsOf({0x90, 0x3C, 0x40}), Texts{"orve_note_on_host(h, 60.5, 64)"});
    // The pitch sent at note on is remembered, so the first release still uses 60.5 although the
    // map is gone. That release uses up the entry, and the second one falls back to the plain note
    // 60.
    input->setTuningMap(nullptr);
    EXPECT_EQ(callsOf({0x80, 0x3C, 0x00}), Texts{"orve_note_off_host(h, 60.5)"});
    EXPECT_EQ(callsOf({0x80, 0x3C, 0x00}), Texts{"orve_note_off_host(h, 60)"});
}

TEST_F(RecordedMidiInput, StartRestoresSettingsOnceAndStopUndoesIt) {
    input->stop();
    // Stored while the input is stopped, so the calls checked below can only come from start
    // reading them back.
    OrvaneMidiCcChannelSetting::setStored(3, prefs);
    OrvaneMidiCcOverridesSetting::setStored("20=X;", prefs);
    flat_recorder::reset();
    input->start();
    // A second start on a running input must add neither calls nor another open.
    input->start();
    EXPECT_EQ(flat_recorder::callTexts(),
              (Texts{"orve_midi_cc_set_channel(h, 3)", "orve_midi_cc_overrides_decode(h, \"20=X;\")",
                     "orve_midi_cc_set_apply(h, ptr, ptr)"}));
    EXPECT_EQ(counts.opens, 2); // the fixture's start, then one more after the stop
    EXPECT_EQ(counts.client, "Mirelume");
    EXPECT_EQ(counts.port, "Mirelume In");
    const int connects = counts.connects;
    fake->announceSourceChange();
    EXPECT_EQ(counts.connects, connects + 1);

    flat_recorder::reset();
    input->stop();
    // One close from the stop at the top of the test and one from the stop just made.
    EXPECT_EQ(counts.closes, 2);
    const Texts stopped = flat_recorder::callTexts();
    ASSERT_EQ(stopped.size(), 2u);
    // The apply callback is detached before the notes are silenced.
    EXPECT_EQ(stopped[0], "orve_midi_cc_set_apply(h, null, null)");
    EXPECT_EQ(stopped[1], "orve_all_notes_off(h)");
    input->deliverPending(); // anything still queued ends in silence
    EXPECT_EQ(flat_recorder::callTexts().back(), "orve_all_notes_off_host(h)");
}

TEST_F(RecordedMidiInput, ChannelIsStoredAndSent) {
    flat_recorder::reset();
    input->setCcChannel(9);
    EXPECT_EQ(input->ccChannel(), 9);
    // The setter passes 16 on to the engine unchanged, but reading the setting back gives -1. The
    // value 1 << 40 does not fit an int and is sent as -1, where a plain cut would give channel 0.
    input->setCcChannel(16);
    EXPECT_EQ(input->ccChannel(), -1);
    input->setCcChannel(std::int64_t{1} << 40);
    EXPECT_EQ(flat_recorder::callTexts(),
              (Texts{"orve_midi_cc_set_channel(h, 9)", "orve_midi_cc_set_channel(h, 16)",
                     "orve_midi_cc_set_channel(h, -1)"}));
}

TEST(RecordedMidiApply, ControllerValuesGoThroughTheParameterSwitch) {
    flat_recorder::reset();
    OrvaneMIDIInput::applyMidiCc(flat_recorder::dummyHandle(), 39, 0.8f);
    // Address 7 is refused by the parameter switch and the null handle makes no call, so the first
    // line alone leaves a record.
    OrvaneMIDIInput::applyMidiCc(flat_recorder::dummyHandle(), 7, 0.8f);
    OrvaneMIDIInput::applyMidiCc(nullptr, 39, 0.8f);
    EXPECT_EQ(flat_recorder::callTexts(), Texts{"orve_set_delay_feedback(h, 1)"});
}

} // namespace
