// The host driving the plug-in framework's application wrapper: the wrapper's own rings decide
// what reaches the plug-in between two sub-blocks, and the plug-in's MIDI output reaches the port.
#include "FakePlug.h"
#include "IPlugAPPHostedPlug.h"

#include <gtest/gtest.h>

#include <thread>

namespace apphost_testing {
namespace {

using iplug::IPlugAPPHost;

iplug::Config ConstantConfig() {
    iplug::Config c;
    c.channelIOStr = "2-2";
    c.pluginName = c.productName = "Constant";
    c.vendorVersion = 0x010401;
    c.plugType = iplug::EPlugType::kInstrument;
    c.plugDoesMidiIn = c.plugDoesMidiOut = true;
    return c;
}

// Writes 1.0 on every output, counts the messages it was given and echoes notes to its output.
class ConstantPlug final : public iplug::IPlugAPP {
public:
    explicit ConstantPlug(const iplug::InstanceInfo& info) : IPlugAPP(info, ConstantConfig()) {}
    // Runs before the base class destructors, so the timer is stopped while the ConstantPlug part
    // of the object still exists.
    ~ConstantPlug() override { StopIdleTimer(); }
    // Counting and echoing in one place lets the test compare what came in through the wrapper
    // with what leaves at the port.
    void ProcessMidiMsg(const iplug::IMidiMsg& msg) override {
        ++midiSeen;
        SendMidiMsg(msg);
    }
    void ProcessSysEx(const iplug::ISysEx& msg) override {
        ++sysexSeen;
        SendSysEx(msg);
    }
    void ProcessBlock(double**, double** outputs, int frames) override {
        // A null channel pointer is skipped.
        for (int c = 0; c < NOutChannels(); ++c)
            for (int i = 0; outputs[c] && i < frames; ++i) outputs[c][i] = 1.0;
    }
    void OnReset() override { ++resets; }
    int midiSeen = 0, sysexSeen = 0, resets = 0;
};

// A rig whose host gets the real wrapper around a ConstantPlug. The plugin pointer is null until
// the inner factory runs; the rig uses it to read the counters and never deletes it.
struct WrapperRig : HostRig {
    ConstantPlug* plugin = nullptr;
    IPlugAPPHost& MakeWrapped() {
        auto services = Services();
        services.makePlug = [this](IPlugAPPHost* h) {
            return std::make_unique<iplug::IPlugAPPHostedPlug>(h, [this](const iplug::InstanceInfo& info) {
                plugin = new ConstantPlug(info);
                return plugin;
            });
        };
        host = std::make_unique<IPlugAPPHost>(std::move(services));
        return *host;
    }
};

TEST(AppHostWrapper, RingsLimitWhatArrivesBetweenSubBlocksAndOutputReachesThePort) {
    WrapperRig rig;
    rig.audio->devices = {Device("system", 2, 2, {48000}, 48000, true, true)};
    // The settings below name no buffer size, so the 64 expected from GetBlockSize can be traced
    // to this device value.
    rig.audio->forcedBufferFrames = 64;
    rig.WriteSettings(
        "[audio]\nindev=system\noutdev=system\n[midi]\nindev=virtual input\noutdev=virtual output\n");
    auto& host = rig.MakeWrapped();
    ASSERT_TRUE(host.Init());
    ASSERT_TRUE(host.TryToChangeAudio());
    EXPECT_EQ(rig.plugin->GetHostName(), "standalone");
    EXPECT_EQ(rig.plugin->GetBlockSize(), 64);
    EXPECT_EQ(rig.plugin->GetSampleRate(), 48000.0);
    EXPECT_EQ(rig.plugin->resets, 1);
    EXPECT_EQ(rig.plugin->GetOutputLatencyFrames(), 64u) << "the wrapper asks its host";

    // Nothing is pumped between the deliveries, so they all wait for the same sub-block. Of notes
    // 0 to 32 the last one finds no room, and of the five SysEx messages the fifth is lost.
    for (int n = 0; n < 33; ++n) rig.midi->Deliver({0x90, static_cast<unsigned char>(n), 100});
    for (int n = 0; n < 5; ++n) rig.midi->Deliver({0xF0, 0x7E, static_cast<unsigned char>(n), 0xF7});
    std::vector<double> out(128), in(128, 0.0);
    ASSERT_EQ(rig.Backend().Pump(out.data(), in.data(), 64), 0);
    EXPECT_EQ(rig.plugin->midiSeen, 32) << "the 33rd message before a sub-block is dropped";
    EXPECT_EQ(rig.plugin->sysexSeen, 4);
    ASSERT_EQ(rig.Backend().Pump(out.data(), in.data(), 64), 0);
    // 64 frames of two channels make 128 samples.
    EXPECT_EQ(out, std::vector<double>(128, 1.0));

    // Far longer than the two blocks pumped, which last about 1.3 ms each at 48000 Hz.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    host.MidiOutRelay().Flush();
    // 32 notes and 4 SysEx messages. Index 31 holds the last note that fitted and index 35 the
    // last SysEx, number 3, so the dropped ones were not echoed either.
    ASSERT_EQ(rig.midi->sent.size(), 36u);
    EXPECT_EQ(rig.midi->sent[31], (std::vector<uint8_t>{0x90, 31, 100}));
    EXPECT_EQ(rig.midi->sent[35], (std::vector<uint8_t>{0xF0, 0x7E, 3, 0xF7}));
}

} // namespace
} // namespace apphost_testing
