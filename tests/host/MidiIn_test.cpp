// Host and device MIDI into the engine, as the activity ring records it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "AllocationCounter.h"
#include "PluginFixture.h"
#include "qv_bridge.h"
#include "qv_viz.h"

using host_test::PluginFixture;
using iplug::IMidiMsg;

namespace {

// Sends messages into the plug-in and checks what the following blocks make of them. Host messages
// enter through ProcessMidiMsg and device bytes through EnqueueDeviceMessage; both wait in queues
// until block applies them. The activity ring records them only while bench telemetry is enabled,
// so tests switch it on before the messages they want to see. drain reads the ring with room for
// 512 records, more than the 256 it keeps, so one call empties it.
class MidiIn : public PluginFixture {
protected:
    std::vector<MidiActivityRecord> drain() {
        std::vector<MidiActivityRecord> records(512);
        records.resize(static_cast<std::size_t>(qv_drain_midi_activity(p(), records.data(), 512)));
        return records;
    }
};

TEST_F(MidiIn, EachMessageKindIsHandledAndRecordedInOrder) {
    start();
    // Capture has to be on before the block that applies the messages, or nothing is recorded.
    qv_set_bench_telemetry_enabled(p(), true);
    const IMidiMsg messages[] = {
        IMidiMsg(0, 0x90, 60, 100), // note on
        IMidiMsg(1, 0x90, 60, 0),   // note on with velocity 0 releases
        IMidiMsg(2, 0x80, 62, 40),  // note off
        IMidiMsg(3, 0xB5, 123, 0),  // all notes off, any channel
        IMidiMsg(4, 0xB0, 74, 64),  // another controller
        IMidiMsg(5, 0xE0, 0, 96),   // pitch bend: ignored
        IMidiMsg(6, 0xC0, 7, 0),    // program change: ignored
    };
    for (const auto& m : messages) plug->ProcessMidiMsg(m);
    // Read before the block runs, because records carry the counter value of the block that
    // applied them.
    const std::uint64_t index = plug->blockCounter();
    block();
    const auto records = drain();
    ASSERT_EQ(records.size(), 7u);
    // Ignored messages are still recorded, with this flag set, so the ring shows what arrived and
    // not just what had an effect.
    const int ignored[] = {0, 0, 0, 0, 0, 1, 1};
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].status, messages[i].mStatus);
        EXPECT_EQ(records[i].data1, messages[i].mData1);
        EXPECT_EQ(records[i].data2, messages[i].mData2);
        EXPECT_EQ(records[i].ignored, ignored[i]);
        EXPECT_EQ(records[i].sample_offset, messages[i].mOffset);
        EXPECT_EQ(records[i].block_index, index);
    }
    // Pins the record size, so a changed or added field that alters it fails here.
    EXPECT_EQ(sizeof(MidiActivityRecord), 16u);
}

TEST_F(MidiIn, NotesSoundAndReleaseInTheEngine) {
    start();
    plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 60, 100));
    block();
    EXPECT_GT(orve_get_active_voices(engine()), 0);
    // Lets the note develop before the peak is measured; outL then holds the last of these blocks.
    blocks(10);
    double peak = 0;
    for (int i = 0; i < kBlock; ++i) peak = std::max(peak, std::fabs(outL[static_cast<std::size_t>(i)]));
    EXPECT_GT(peak, 0.0) << "a played note is heard";
    // An exact size, so a note echoed to the output would show up as extra data.
    EXPECT_TRUE(midiOut.take().size() == 96u) << "host notes go out as nothing but the zone configuration";
}

TEST_F(MidiIn, LateMessagesWaitForTheirBlock) {
    start();
    qv_set_bench_telemetry_enabled(p(), true);
    // Offset 70 lies past a 64-frame block, so the message belongs to the second block at 70 - 64
    // = 6.
    plug->ProcessMidiMsg(IMidiMsg(70, 0x90, 64, 90));
    block();
    EXPECT_TRUE(drain().empty());
    const std::uint64_t next = plug->blockCounter();
    block();
    const auto records = drain();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sample_offset, 6);
    EXPECT_EQ(records[0].block_index, next);
}

TEST_F(MidiIn, ActivityRingKeeps256BetweenDrainsAndOnlyWhileCapturing) {
    start();
    // A null buffer with no capacity must be accepted and drain nothing.
    EXPECT_EQ(qv_drain_midi_activity(p(), nullptr, 0), 0);
    plug->ProcessMidiMsg(IMidiMsg(0, 0x90, 60, 1));
    block();
    MidiActivityRecord one{};
    EXPECT_EQ(qv_drain_midi_activity(p(), &one, 1), 0) << "capture is off";

    qv_set_bench_telemetry_enabled(p(), true);
    // Three rounds of 100 messages without a drain: 256 of the 300 are kept and 44 are counted as
    // dropped.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 100; ++i) plug->ProcessMidiMsg(IMidiMsg(0, 0xB0, 20, i));
        block();
    }
    EXPECT_EQ(drain().size(), 256u);
    EXPECT_EQ(qv_midi_activity_dropped(p()), 44u);
}

TEST_F(MidiIn, ABlockLongerThanPreparedIsSilentButAppliesItsMidi) {
    start();
    qv_set_bench_telemetry_enabled(p(), true);
    plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 60, 100));
    blocks(4);
    // Empties the MIDI output, so the later size of 0 speaks for the long block alone.
    midiOut.take();
    qv_recording_set_enabled(&plug->recordingRing(), true);
    plug->ProcessMidiMsg(IMidiMsg::NoteOff(0, 60));
    // Discards the note-on record. The note-off is still queued at this point and gets its record
    // when the long block applies it.
    drain();
    // Nonzero contents prove that the block writes silence instead of leaving the host's buffers
    // untouched.
    std::fill(outL.begin(), outL.end(), 1.0);
    std::fill(outR.begin(), outR.end(), 1.0);
    // One frame more than the prepared 64.
    block(65);
    for (int i = 0; i < 65; ++i) {
        ASSERT_EQ(outL[static_cast<std::size_t>(i)], 0.0);
        ASSERT_EQ(outR[static_cast<std::size_t>(i)], 0.0);
    }
    float l[256], r[256];
    EXPECT_EQ(qv_recording_drain(&plug->recordingRing(), l, r, 256), 0);
    // The skipped block is neither recorded nor counted as a loss.
    EXPECT_EQ(qv_recording_dropped_frames(&plug->recordingRing()), 0u);
    EXPECT_EQ(midiOut.size(), 0u);
    EXPECT_EQ(drain().size(), 1u) << "the note-off was applied";
}

TEST_F(MidiIn, DeviceMessagesQueuedBetweenBlocksArriveAtTheBlockStart) {
    start();
    qv_set_bench_telemetry_enabled(p(), true);
    int accepted = 0;
    // The device queue takes 32 messages between blocks and refuses the rest, so notes 40 to 71
    // arrive in order and 72 to 79 never enter.
    for (int i = 0; i < 40; ++i) {
        const std::uint8_t bytes[3] = {0x90, static_cast<std::uint8_t>(40 + i), 90};
        accepted += plug->EnqueueDeviceMessage(bytes, 3) ? 1 : 0;
    }
    EXPECT_EQ(accepted, 32);
    const std::uint64_t index = plug->blockCounter();
    block();
    const auto records = drain();
    ASSERT_EQ(records.size(), 32u);
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(records[i].data1, 40 + i);
        // These messages come in as bare bytes without a position, so they take effect at the
        // first frame.
        EXPECT_EQ(records[i].sample_offset, 0);
        EXPECT_EQ(records[i].block_index, index);
    }
}

TEST_F(MidiIn, HostedEditionListensToControllersOnlyWhenThePreferenceSaysSo) {
    start(iplug::EEdition::kHostedEffect);
    EXPECT_TRUE(qv_is_hosted_format(p()));
    EXPECT_EQ(qv_get_midi_cc_enabled(p()), 0);
    qv_set_bench_telemetry_enabled(p(), true);
    plug->ProcessMidiMsg(IMidiMsg::NoteOn(0, 60, 100));
    // With controllers enabled, this message moves parameter 0, as the next test shows; here it
    // must have no effect.
    plug->ProcessMidiMsg(IMidiMsg::ControlChange(0, 117, 127));
    blocks(2);
    EXPECT_GT(orve_get_active_voices(engine()), 0);
    plug->ProcessMidiMsg(IMidiMsg::ControlChange(3, 123, 0));
    blocks(2);
    auto records = drain();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].ignored, 1) << "controllers are off in a host without the preference";
    EXPECT_EQ(records[2].ignored, 0) << "all notes off still works";
    // The same wait after which the next test sees the parameter change, so finding the default
    // here means the change was refused and not merely late.
    clock.advance(0.02);
    EXPECT_EQ(qv_get_param_value(p(), 0), plug->GetParam(0)->GetDefault());

    iplug::ITimeInfo t;
    t.mTempo = 97.0;
    t.mPPQPos = 3.0;
    t.mTransportIsRunning = true;
    // Tempo and transport reach the engine with the next block, not at this call.
    plug->SetTimeInfo(t);
    block();
    EXPECT_FLOAT_EQ(orve_auto_get_tempo_bpm(engine()), 97.0f);
    EXPECT_EQ(orve_auto_get_host_transport_running(engine()), 1);

    // Starting with controllers off is just the initial state; the switch works on a running
    // instance.
    qv_set_midi_cc_enabled(p(), 1);
    EXPECT_EQ(qv_get_midi_cc_enabled(p()), 1) << "a hosted build honours the switch";
}

TEST_F(MidiIn, HostedEditionFollowsThePluginControllerPreference) {
    // Set before start, so the new instance comes up with controllers already on.
    setPreference(foundation::PreferenceSuite::kEditorSuite, "orvane.desktop.pluginMidiCc", true);
    start(iplug::EEdition::kHostedEffect);
    EXPECT_EQ(qv_get_midi_cc_enabled(p()), 1);
    plug->ProcessMidiMsg(IMidiMsg::ControlChange(0, 117, 127));
    blocks(2);
    clock.advance(0.02);
    // Controller 117 at full value lands on parameter 0 as 11.
    EXPECT_EQ(qv_get_param_value(p(), 0), 11.0);
    ASSERT_EQ(host.reports.size(), 1u) << "a plug-in host is told of the learned change";
    EXPECT_EQ(host.reports[0].first, 0);
}

TEST_F(MidiIn, TheApplicationIgnoresHostTempo) {
    start();
    iplug::ITimeInfo t;
    t.mTempo = 97.0;
    plug->SetTimeInfo(t);
    block();
    // The same tempo that the hosted edition adopts above must not reach the engine here.
    EXPECT_NE(orve_auto_get_tempo_bpm(engine()), 97.0f);
}

TEST_F(MidiIn, AFullHostMidiQueueDropsAndCountsWithoutGrowing) {
    start();
    testing_support::AllocationScope allocations;
    // Offset 100 is beyond the first block, and no block runs inside the loop, so nothing leaves
    // the queue: 4096 messages fit and the last one is dropped and counted.
    for (int i = 0; i < 4097; ++i) plug->ProcessMidiMsg(IMidiMsg(100, 0xB0, 20, i & 0x7F));
    EXPECT_EQ(allocations.Count(), 0);
    EXPECT_EQ(plug->midiQueueDropped(), 1u);
    // Offset 100 falls in the second 64-frame block, at frame 36, so two blocks work off the full
    // queue.
    blocks(2);
}

} // namespace
