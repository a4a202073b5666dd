// The engine's own notes on the MIDI output as MPE, and the encoder over crafted events.
#include <cmath>
#include <limits>
#include <vector>

#include "PluginFixture.h"
#include "mpe/MpeEncoder.h"

using host_test::PluginFixture;
using Bytes = std::vector<std::vector<int>>;

namespace {

class MpeOut : public PluginFixture {};

// Puts the encoder's own configuration into the shape takeBytes() returns, so a test can compare
// the whole sequence in one step.
Bytes zoneConfigBytes() {
    Bytes out;
    for (const auto& m : qvmpe::zoneConfiguration()) out.push_back({m.status, m.data1, m.data2});
    return out;
}

TEST_F(MpeOut, FirstBlockSendsTheZoneConfigurationOnce) {
    start();
    block();
    const auto sent = midiOut.take();
    // 96 is six controller messages on each of 16 channels. head spells out the first two: RPN 6
    // with 15 member channels, then RPN 0 with a bend range of 0x30, 48 semitones, each closed by
    // the null RPN 7F 7F.
    ASSERT_EQ(sent.size(), 96u);
    const Bytes head = {{0xB0, 0x65, 0x00}, {0xB0, 0x64, 0x06}, {0xB0, 0x06, 0x0F}, {0xB0, 0x26, 0x00},
                        {0xB0, 0x65, 0x7F}, {0xB0, 0x64, 0x7F}, {0xB1, 0x65, 0x00}, {0xB1, 0x64, 0x00},
                        {0xB1, 0x06, 0x30}, {0xB1, 0x26, 0x00}, {0xB1, 0x65, 0x7F}, {0xB1, 0x64, 0x7F}};
    for (std::size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ((std::vector<int>{sent[i].mStatus, sent[i].mData1, sent[i].mData2}), head[i]) << i;
    EXPECT_EQ(sent[95].mStatus, 0xBF);
    for (const auto& m : sent) EXPECT_EQ(m.mOffset, 0);
    block();
    EXPECT_EQ(midiOut.size(), 0u);
}

TEST_F(MpeOut, EditorNotesGoOutWithTheirPitchInTheBend) {
    start();
    block();
    midiOut.take();
    orve_note_on_f(engine(), 60.25f, 100);
    block();
    // The bend carries what the whole note number leaves over: 0.25 / 48 * 8192 is about 43, and
    // 8192 + 43 splits into 0x2B, 0x40, low seven bits first. It goes ahead of the note-on, so the
    // note starts in tune.
    EXPECT_EQ(midiOut.takeBytes(), (Bytes{{0xE1, 0x2B, 0x40}, {0x91, 0x3C, 0x64}}));
    orve_set_resonator_note(engine(), 61.0f);
    block();
    // A retune sends a bend alone, still counted from note 60: 1 / 48 * 8192 is about 171, and
    // 8192 + 171 splits into 0x2B, 0x41.
    EXPECT_EQ(midiOut.takeBytes(), (Bytes{{0xE1, 0x2B, 0x41}}));
    orve_note_off_f(engine(), 60.25f);
    block();
    EXPECT_EQ(midiOut.takeBytes(), (Bytes{{0x81, 0x3C, 0x00}}));
}

TEST_F(MpeOut, TheSixteenthNoteStealsTheOldestChannel) {
    start();
    block();
    midiOut.take();
    for (int note = 60; note < 75; ++note) orve_note_on_f(engine(), static_cast<float>(note), 90);
    block();
    // Fifteen notes at two messages each, a bend and a note-on, which fills the 15 member
    // channels.
    EXPECT_EQ(midiOut.take().size(), 30u);
    orve_note_on_f(engine(), 75.0f, 90);
    block();
    const Bytes sent = midiOut.takeBytes();
    ASSERT_EQ(sent.size(), 3u);
    // Note 60 must end before its channel is bent for note 75, or the old note would be heard
    // moving.
    EXPECT_EQ(sent[0], (std::vector<int>{0x81, 0x3C, 0x00}));
    EXPECT_EQ(sent[1], (std::vector<int>{0xE1, 0x00, 0x40}));
    EXPECT_EQ(sent[2][0], 0x91);
    EXPECT_EQ(sent[2][1], 0x4B);
}

TEST_F(MpeOut, AResetReleasesSoundingChannelsThenReconfigures) {
    start();
    block();
    orve_note_on_f(engine(), 64.0f, 80);
    block();
    midiOut.take();
    reset();
    block();
    const Bytes sent = midiOut.takeBytes();
    // The reset itself has no block to send in, so the next block carries one note-off and then
    // the 96 configuration messages.
    ASSERT_EQ(sent.size(), 97u);
    EXPECT_EQ(sent[0], (std::vector<int>{0x81, 64, 0}));
    EXPECT_EQ(Bytes(sent.begin() + 1, sent.end()), zoneConfigBytes());
}

TEST_F(MpeOut, AClosedOutputGetsTheConfigurationWholeOnceItOpens) {
    start();
    midiOut.open = false;
    blocks(3);
    EXPECT_EQ(midiOut.size(), 0u);
    midiOut.open = true;
    block();
    EXPECT_EQ(midiOut.takeBytes(), zoneConfigBytes());
    block();
    EXPECT_EQ(midiOut.size(), 0u);
}

TEST_F(MpeOut, CraftedEventsAreClampedIntoTheWireFormat) {
    start();
    block();
    midiOut.take();
    struct Case {
        const char* what;
        CMidiOutEvent event;
        int frames;
        Bytes bytes;
        int offset;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases share one encoder and run in order: ids 1 to 5 take channel nibbles 1 to 5 and
    // stay sounding, which is why the NaN retune finds id 1 active. The fifth event field is 0 for
    // a note-on, 1 for a note-off and 2 for a retune. An offset past the block lands on its last
    // frame, 63 of 64 or 0 of 1.
    const Case cases[] = {
        {"pitch 200", {200.0f, 1, 100, 2, 0, 0}, 64, {{0xE1, 0x7F, 0x7F}, {0x91, 0x7F, 100}}, 0},
        {"velocity 0 plays as 1", {60.0f, 2, 0, 2, 0, 0}, 64, {{0xE2, 0x00, 0x40}, {0x92, 60, 1}}, 0},
        {"velocity 200 plays as 127", {60.0f, 3, 200, 2, 0, 0}, 64, {{0xE3, 0x00, 0x40}, {0x93, 60, 127}}, 0},
        {"offset 900 in a 64-frame block",
         {60.0f, 4, 90, 2, 0, 900},
         64,
         {{0xE4, 0x00, 0x40}, {0x94, 60, 90}},
         63},
        {"a one-frame block", {60.0f, 5, 90, 2, 0, 900}, 1, {{0xE5, 0x00, 0x40}, {0x95, 60, 90}}, 0},
        {"NaN pitch", {nan, 6, 90, 2, 0, 0}, 64, {}, 0},
        {"NaN retune of a sounding note", {nan, 1, 0, 2, 2, 0}, 64, {}, 0},
        {"note-off of an unknown id", {60.0f, 99, 0, 2, 1, 0}, 64, {}, 0},
        {"retune of an unknown id", {61.0f, 99, 0, 2, 2, 0}, 64, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plug->EncodeAndSendEngineEvents(&c.event, 1, c.frames);
        const auto sent = midiOut.take();
        Bytes bytes;
        for (const auto& m : sent) {
            bytes.push_back({m.mStatus, m.mData1, m.mData2});
            EXPECT_EQ(m.mOffset, c.offset);
        }
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(MpeEncoder, SameNoteIdKeepsItsChannel) {
    qvmpe::Encoder enc;
    qvmpe::Message out[3];
    int count = 0;
    EXPECT_EQ(enc.claim(7, 60.0f, out, count), 1);
    // The second claim with id 7 updates the stored pitch in place; count stays 0 because no
    // sounding note had to be ended.
    EXPECT_EQ(enc.claim(7, 62.5f, out, count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(enc.slot(1).pitch, 62.5f);
    EXPECT_EQ(enc.claim(8, 60.0f, out, count), 2);
    EXPECT_EQ(enc.activeCount(), 2);
}

} // namespace
