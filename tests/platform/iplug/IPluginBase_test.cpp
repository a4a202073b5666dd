/*
 * Exercises what a plug-in instance offers its host, its editor and its saved state: parameters,
 * channel connections, presets, MIDI output and the idle timer. RecordingPlug logs the callbacks
 * it receives, while recording hosts, editors and sinks stand on the other side of each
 * connection. Parameter changes pass through the parameter's own constraint first, so listeners
 * see the stored value and not the one sent. Time moves only when a test advances the manual
 * clock, which makes the idle counts exact. The clock is declared before the instance in each
 * test, so it outlives it.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "RecordingPlug.h"
#include "foundation/MainQueue.h"

using iplug::EParamSource;
using iplug::IByteChunk;
using iplug_test::RecordingEditor;
using iplug_test::RecordingHost;
using iplug_test::RecordingPlug;
using Change = RecordingPlug::Change;

namespace {

class PluginBase : public ::testing::Test {
protected:
    foundation::ManualDriver clock;
    RecordingPlug plug;
};

// Builds a plain parameter list: each value takes 8 bytes, so 71 of them make 568.
IByteChunk doubles(int n, double value) {
    IByteChunk c;
    for (int i = 0; i < n; ++i) c.Put<double>(value);
    return c;
}

TEST_F(PluginBase, StartsWithTheFrameworkDefaults) {
    EXPECT_EQ(plug.NParams(), 71);
    // Valid indexes run from 0 to 70; one step outside on either side gives null.
    EXPECT_EQ(plug.GetParam(71), nullptr);
    EXPECT_EQ(plug.GetParam(-1), nullptr);
    EXPECT_EQ(plug.GetSampleRate(), 44100.0);
    EXPECT_EQ(plug.GetBlockSize(), 512);
    EXPECT_EQ(plug.GetTimeInfo().mTempo, 120.0);
    EXPECT_LT(plug.GetTimeInfo().mPPQPos, 0.0);
    EXPECT_FALSE(plug.GetTimeInfo().mTransportIsRunning);
    EXPECT_EQ(plug.NInChannels(), 2);
    EXPECT_EQ(plug.NOutChannels(), 2);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&plug) % 64, 0u);
    auto* heap = new RecordingPlug(1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(heap) % 64, 0u) << "instances are allocated 64-byte aligned";
    delete heap;
}

TEST(PluginBaseConfig, ChannelCountsComeFromTheWidestDeclaredConfiguration) {
    foundation::ManualDriver clock;
    struct Case {
        const char* text;
        int in, out;
    };
    // Inputs and outputs each take their largest count over the listed configurations. Text that
    // cannot be read, as in "x-2", gives no channels on either side, and 99 is cut to 8.
    for (const Case& c : {Case{"2-2", 2, 2}, Case{"1-2 2-2", 2, 2}, Case{"0-2", 0, 2}, Case{"x-2", 0, 0},
                          Case{"", 0, 0}, Case{"99-99", 8, 8}}) {
        iplug::Config config = iplug_test::recordingConfig(1);
        config.channelIOStr = c.text;
        iplug::IPlugAPP plug(iplug::InstanceInfo{}, config);
        EXPECT_EQ(plug.NInChannels(), c.in) << c.text;
        EXPECT_EQ(plug.NOutChannels(), c.out) << c.text;
        EXPECT_EQ(plug.NInChansConnected(), c.in) << c.text;
    }
}

TEST_F(PluginBase, ChannelConnectionsFollowTheHost) {
    // The arguments after the route are the first channel, the number of channels and the new
    // state.
    plug.SetChannelConnections(iplug::ERoute::kInput, 0, 2, false);
    EXPECT_EQ(plug.NInChansConnected(), 0);
    plug.SetChannelConnections(iplug::ERoute::kInput, 1, 1, true);
    EXPECT_EQ(plug.NInChansConnected(), 1);
    EXPECT_FALSE(plug.IsChannelConnected(iplug::ERoute::kInput, 0));
    EXPECT_TRUE(plug.IsChannelConnected(iplug::ERoute::kInput, 1));
    plug.SetChannelConnections(iplug::ERoute::kInput, 0, 100, true);
    EXPECT_EQ(plug.NInChansConnected(), 2) << "only declared channels can be connected";
    // Adding the count to the start would overflow an int here. Channel 1 is disconnected and
    // channel 0 stays, which leaves one.
    plug.SetChannelConnections(iplug::ERoute::kInput, 1, std::numeric_limits<int>::max(), false);
    EXPECT_EQ(plug.NInChansConnected(), 1);
}

TEST_F(PluginBase, RestorePresetHandsTheExactChunkToTheStateReader) {
    IByteChunk c;
    c.Put<std::uint32_t>(0x48505651u);
    c.PutBytes("tail", 4);
    plug.MakePresetFromChunk("A", c);
    c.Clear(); // the preset keeps its own copy
    plug.recordStateCalls = true;
    EXPECT_EQ(plug.NPresets(), 1);
    EXPECT_STREQ(plug.GetPresetName(0), "A");
    EXPECT_STREQ(plug.GetPresetName(1), "");
    ASSERT_TRUE(plug.RestorePreset(0));
    ASSERT_EQ(plug.stateCalls.size(), 1u);
    EXPECT_EQ(plug.stateCalls[0].first,
              (std::vector<std::uint8_t>{0x51, 0x56, 0x50, 0x48, 't', 'a', 'i', 'l'}));
    // The reader is told to start at position 0 of the chunk.
    EXPECT_EQ(plug.stateCalls[0].second, 0);
    EXPECT_FALSE(plug.RestorePreset(1));
    EXPECT_FALSE(plug.RestorePreset(-1));
    plug.stateResult = -1;
    EXPECT_FALSE(plug.RestorePreset(0)) << "a refused chunk is reported";
    // One call from the first restore and one from the refused chunk; the two bad indexes never
    // reached the reader.
    EXPECT_EQ(plug.stateCalls.size(), 2u);
}

TEST_F(PluginBase, PlainParameterListReadsWholeOrNotAtAll) {
    IByteChunk shortList = doubles(71, 0.25);
    // One byte short of the 568 needed, so the first 70 values are complete and still none may be
    // applied.
    shortList.Resize(567);
    // 0.9 differs from both the list's 0.25 and the default 0.5, so either a partial read or a
    // reset would show.
    plug.GetParam(3)->Set(0.9);
    EXPECT_EQ(plug.UnserializeParams(shortList, 0), -1);
    EXPECT_EQ(plug.GetParam(0)->Value(), 0.5) << "a short list changes no parameter";
    EXPECT_EQ(plug.GetParam(3)->Value(), 0.9);
    EXPECT_TRUE(plug.changes.empty());

    IByteChunk full;
    // Two entries differ on purpose: parameter 3 gets NaN, and parameter 5, an integer parameter,
    // gets 2.5, which rounds to 3.
    for (int i = 0; i < 71; ++i)
        full.Put<double>(i == 3 ? std::numeric_limits<double>::quiet_NaN() : (i == 5 ? 2.5 : 0.25));
    ASSERT_EQ(full.Size(), 568);
    EXPECT_EQ(plug.UnserializeParams(full, 0), 568);
    EXPECT_EQ(plug.GetParam(3)->Value(), 0.5) << "a non-finite value takes the default";
    EXPECT_EQ(plug.GetParam(5)->Value(), 3.0);
    EXPECT_EQ(plug.GetParam(70)->Value(), 0.25);
    // The preset-recall notification: every parameter's change, then its editor notification.
    ASSERT_EQ(plug.changes.size(), 71u);
    ASSERT_EQ(plug.uiChanges.size(), 71u);
    EXPECT_EQ(plug.changes[70], (Change{70, EParamSource::kPresetRecall}));
    EXPECT_EQ(plug.uiChanges[0], (Change{0, EParamSource::kPresetRecall}));

    IByteChunk saved;
    ASSERT_TRUE(plug.SerializeState(saved));
    EXPECT_EQ(saved.Size(), 568);
    RecordingPlug other;
    // The result is the position after the last value read, the same 568 that was written.
    EXPECT_EQ(other.UnserializeState(saved, 0), 568);
    for (int i = 0; i < 71; ++i) EXPECT_EQ(other.GetParam(i)->Value(), plug.GetParam(i)->Value()) << i;
}

TEST_F(PluginBase, EditorDelegateSetsConstrainedValuesAndInformsTheHostOnce) {
    RecordingHost host;
    plug.SetHostParamSink(&host);
    plug.BeginInformHostOfParamChangeFromUI(5);
    // The value is normalised: in the range 1 to 4, 0.55 gives 1 + 0.55 * 3 = 2.65, stored as 3.
    // The host therefore hears (3 - 1) / 3 = 0.6667 and not 0.55.
    plug.SendParameterValueFromUI(5, 0.55);
    plug.EndInformHostOfParamChangeFromUI(5);
    EXPECT_EQ(plug.GetParam(5)->Value(), 3.0);
    EXPECT_EQ(plug.changes, (std::vector<Change>{{5, EParamSource::kUI}}));
    ASSERT_EQ(host.informs.size(), 1u);
    EXPECT_EQ(host.informs[0].first, 5);
    EXPECT_NEAR(host.informs[0].second, 0.6666667, 1e-7);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"begin 5", "end 5"}));

    plug.SetParameterValue(0, 0.125);
    EXPECT_EQ(plug.GetParam(0)->Value(), 0.125);
    EXPECT_EQ(host.informs.size(), 2u);
    plug.SendParameterValueFromUI(99, 0.5); // unknown index: nothing
    EXPECT_EQ(host.informs.size(), 2u);
    EXPECT_EQ(plug.GetParamMin(5), 1.0);
    EXPECT_EQ(plug.GetParamMax(5), 4.0);
    EXPECT_EQ(plug.GetParamDefault(5), 4.0);
    // An unknown index answers with a range maximum of 1 instead of failing.
    EXPECT_EQ(plug.GetParamMax(99), 1.0);
}

TEST_F(PluginBase, EditorReceiverGetsChangesFromAnyThreadOnlyWhileAttached) {
    plug.OnParamChangeUI(2, EParamSource::kHost); // nobody attached: nothing happens
    plug.SendParameterValueFromDelegate(2, 0.3, false);

    RecordingEditor editor;
    plug.AttachEditorReceiver(&editor);
    plug.GetParam(5)->Set(2.0);
    // The editor is called directly on the thread that reports the change: the count is already 1
    // after the join, without advancing the clock, and the thread id differs from this one. The
    // value sent is (2 - 1) / 3.
    std::thread host([&] { plug.OnParamChangeUI(5, EParamSource::kHost); });
    host.join();
    EXPECT_EQ(editor.uiCount.load(), 1);
    EXPECT_EQ(editor.lastUi.first, 5);
    EXPECT_NEAR(editor.lastUi.second, 1.0 / 3.0, 1e-12);
    EXPECT_NE(editor.uiThread, std::this_thread::get_id());

    plug.SendParameterValueFromDelegate(7, 0.25, true);
    ASSERT_EQ(editor.delegated.size(), 1u);
    EXPECT_EQ(editor.delegated[0].index, 7);
    EXPECT_TRUE(editor.delegated[0].normalized);

    // The editor is a local that dies before the fixture's instance, so it must be detached first.
    plug.DetachEditorReceiver(&editor);
    plug.OnParamChangeUI(5, EParamSource::kHost);
    EXPECT_EQ(editor.uiCount.load(), 1);
}

TEST_F(PluginBase, MidiOutputNeedsAnInstalledSink) {
    const auto msg = iplug::IMidiMsg::NoteOn(0, 60, 90);
    EXPECT_FALSE(plug.SendMidiMsg(msg));
    struct Sink : iplug::IMidiOutputSink {
        bool accept = true;
        int count = 0;
        // The comma operator counts the call before giving the answer, so refused messages are
        // counted too.
        bool SendMidiMsg(const iplug::IMidiMsg&) override { return ++count, accept; }
        bool SendSysEx(const iplug::ISysEx&) override { return ++count, accept; }
    } sink;
    plug.SetMidiOutputSink(&sink);
    EXPECT_TRUE(plug.SendMidiMsg(msg));
    sink.accept = false;
    EXPECT_FALSE(plug.SendSysEx({}));
    EXPECT_EQ(sink.count, 2);
    // The sink is a local and the instance outlives it, so the pointer is cleared before the sink
    // goes away.
    plug.SetMidiOutputSink(nullptr);
}

TEST_F(PluginBase, IdleRunsEvery20MillisecondsOnTheMainQueueWhileTheInstanceLives) {
    // 0.1 s holds five intervals of 20 ms.
    clock.advance(0.1);
    EXPECT_EQ(plug.idleCount, 5);
    {
        RecordingPlug shortLived(1);
        clock.advance(0.02);
        EXPECT_EQ(shortLived.idleCount, 1);
    }
    clock.advance(0.1); // the destroyed instance's timer never fires (checked by the sanitizers)
    // 5 from the first advance, 1 from the 20 ms inside the block and 5 from the last advance.
    EXPECT_EQ(plug.idleCount, 11);
}

TEST_F(PluginBase, PausedIdleStaysQuietAndCatchesUpOnceWhenResumed) {
    plug.SetIdlePaused(true);
    EXPECT_TRUE(plug.IdlePaused());
    EXPECT_FALSE(plug.IdleRunning());
    plug.SetIdlePaused(true); // a second pause changes nothing
    // Fifty intervals pass here, yet resuming makes up for them with a single pass.
    clock.advance(1.0);
    EXPECT_EQ(plug.idleCount, 0) << "nothing wakes while paused";

    plug.SetIdlePaused(false);
    EXPECT_EQ(plug.idleCount, 1) << "one pass at once on the way back";
    EXPECT_TRUE(plug.IdleRunning());
    plug.SetIdlePaused(false); // already running: no extra pass, no second timer
    EXPECT_EQ(plug.idleCount, 1);
    clock.advance(0.1);
    // The one pass on resuming plus five intervals.
    EXPECT_EQ(plug.idleCount, 6) << "then every 20 ms again";

    // Once stopped for good (as a product's destructor does) neither call brings it back.
    plug.StopIdleTimer();
    plug.SetIdlePaused(true);
    plug.SetIdlePaused(false);
    clock.advance(0.1);
    EXPECT_EQ(plug.idleCount, 6);
    EXPECT_FALSE(plug.IdleRunning());
}

} // namespace
