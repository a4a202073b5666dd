// MIDI ports of the application host over fake ports: lists, selection by name, the input
// callback's filtering, and the plug-in's MIDI output leaving on a thread of its own.
#include "AllocationCounter.h"
#include "FakePlug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace apphost_testing {
namespace {

using iplug::IPlugAPPHost;
using Route = IPlugAPPHost::MidiRoute;
using namespace std::chrono_literals;

TEST(AppHostMidi, PortListsNumbersAndObjectsAreMadeAsTheHostNeedsThem) {
    HostRig rig;
    rig.midi->inputPorts = {"seq:out", "a2j:Midi Through [14] (capture): Midi Through Port-0"};
    rig.midi->outputPorts = {"synth:in"};
    rig.WriteSettings("[midi]\nindev=virtual input\n");
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    EXPECT_EQ(rig.midi->inputClients, std::vector<std::string>{"RtMidi Input Client"});
    EXPECT_EQ(rig.midi->outputClients, std::vector<std::string>{"RtMidi Output Client"});
    EXPECT_EQ(rig.midi->inputQueueLimit, 100u);
    EXPECT_FALSE(rig.midi->sysexIgnored);
    EXPECT_TRUE(rig.midi->timingIgnored);
    EXPECT_FALSE(rig.midi->senseIgnored);
    EXPECT_EQ(host.MidiInputNames(),
              (std::vector<std::string>{"off", "virtual input", "seq:out",
                                        "a2j:Midi Through [14] (capture): Midi Through Port-0"}));
    EXPECT_EQ(host.MidiOutputNames(), (std::vector<std::string>{"off", "virtual output", "synth:in"}));

    struct Case {
        Route route;
        const char* name;
        int number;
    };
    for (const Case& c : {Case{Route::Input, "off", 0}, Case{Route::Input, "virtual input", 1},
                          Case{Route::Input, "virtual output", -1}, Case{Route::Output, "virtual output", 1},
                          Case{Route::Input, "a2j:Midi Through [14] (capture): Midi Through Port-0", 3},
                          Case{Route::Input, "seq:ou", -1}, Case{Route::Output, "synth:in", 2}})
        EXPECT_EQ(host.GetMIDIPortNumber(c.route, c.name), c.number) << c.name;
}

TEST(AppHostMidi, SelectionOpensVirtualOrRealPortsAndResetsUnknownNames) {
    HostRig rig;
    rig.midi->inputPorts = {"seq:out", "a2j:Midi Through [14] (capture): Midi Through Port-0"};
    rig.midi->outputPorts = {"synth:in"};
    rig.WriteSettings("[midi]\nindev=virtual input\noutdev=virtual output\n");
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    EXPECT_EQ(rig.midi->inputOpen, "virtual:To Mirelume");
    EXPECT_EQ(rig.midi->outputOpen, "virtual:From Mirelume");

    EXPECT_TRUE(host.SelectMIDIDevice(Route::Input, "a2j:Midi Through [14] (capture): Midi Through Port-0"));
    EXPECT_EQ(rig.midi->inputOpen, "port 1:RtMidi Input");
    EXPECT_TRUE(host.SelectMIDIDevice(Route::Output, "synth:in"));
    EXPECT_EQ(rig.midi->outputOpen, "port 0:RtMidi Output");
    EXPECT_TRUE(host.SelectMIDIDevice(Route::Input, "off"));
    EXPECT_EQ(rig.midi->inputOpen, "");

    host.mState.midiInputDevice = "no input";
    EXPECT_TRUE(host.SelectMIDIDevice(Route::Input, "no input"));
    EXPECT_EQ(host.mState.midiInputDevice, "off");
    EXPECT_NE(rig.Settings().find("[midi]\nindev=off\n"), std::string::npos);
}

TEST(AppHostMidi, AChosenPortAbsentAtStartIsKeptAndOpensWhenItIsBack) {
    HostRig rig;
    rig.midi->inputPorts = {"seq:out"};
    rig.midi->outputPorts = {"synth:in"};
    rig.WriteSettings("[midi]\nindev=keys:out\noutdev=synth:in\n");
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    EXPECT_EQ(host.mState.midiInputDevice, "keys:out");
    EXPECT_NE(rig.Settings().find("[midi]\nindev=keys:out\n"), std::string::npos) << rig.Settings();
    EXPECT_EQ(rig.midi->inputOpen, "");
    EXPECT_EQ(host.OpenMidiPort(Route::Input), "off");
    EXPECT_EQ(host.OpenMidiPort(Route::Output), "synth:in");

    // The keyboard is plugged in; Apply finds it. The output, open as chosen, is left alone.
    rig.midi->inputPorts = {"seq:out", "keys:out"};
    rig.midi->outputOpen = "untouched";
    host.ApplyDevices();
    EXPECT_EQ(rig.midi->inputOpen, "port 1:RtMidi Input");
    EXPECT_EQ(host.OpenMidiPort(Route::Input), "keys:out");
    EXPECT_EQ(rig.midi->outputOpen, "untouched");

    // A later start with the port present opens it at once.
    HostRig again;
    again.midi->inputPorts = {"keys:out"};
    again.WriteSettings(rig.Settings());
    ASSERT_TRUE(again.Make().Init());
    EXPECT_EQ(again.midi->inputOpen, "port 0:RtMidi Input");
}

// A route that is off keeps no port object: on JACK each object is a client that the server wakes
// every period. The lists stay whole, looked at through objects released after the look.
TEST(AppHostMidi, ARouteThatIsOffKeepsNoPortObject) {
    HostRig rig;
    rig.midi->inputPorts = {"keys:out"};
    rig.midi->outputPorts = {"synth:in"};
    rig.WriteSettings("[audio]\ndriver=2\n[midi]\nindev=off\noutdev=off\n");
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    const auto alive = [&] { return std::pair{rig.midi->inputsAlive, rig.midi->outputsAlive}; };
    EXPECT_EQ(alive(), std::pair(0, 0)) << "after the start";
    EXPECT_EQ(host.MidiInputNames(), (std::vector<std::string>{"off", "virtual input", "keys:out"}));
    EXPECT_EQ(host.MidiOutputNames(), (std::vector<std::string>{"off", "virtual output", "synth:in"}));
    rig.midi->inputPorts.push_back("pads:out");
    host.ProbeMidiIO();
    EXPECT_EQ(alive(), std::pair(0, 0)) << "after a look";
    EXPECT_EQ(host.MidiInputNames().back(), "pads:out");
    host.mState.audioDriverType = 0; // the ALSA sequencer instead of JACK MIDI
    ASSERT_TRUE(host.TryToChangeAudioDriverType());
    EXPECT_EQ(alive(), std::pair(0, 0)) << "after a change of MIDI interface";

    struct Step {
        Route route;
        const char* name;
        std::pair<int, int> alive; // input and output objects afterwards
        const char* inputOpen;
        const char* outputOpen;
    };
    const Step steps[] = {
        {Route::Input, "keys:out", {1, 0}, "port 0:RtMidi Input", ""},
        {Route::Output, "virtual output", {1, 1}, "port 0:RtMidi Input", "virtual:From Mirelume"},
        {Route::Input, "virtual input", {1, 1}, "virtual:To Mirelume", "virtual:From Mirelume"},
        {Route::Input, "off", {0, 1}, "", "virtual:From Mirelume"},
        {Route::Output, "off", {0, 0}, "", ""},
        {Route::Input, "pads:out", {1, 0}, "port 1:RtMidi Input", ""},
        {Route::Input, "gone", {0, 0}, "", ""}, // not in the list: nothing opens
    };
    for (const Step& s : steps) {
        host.SelectMIDIDevice(s.route, s.name);
        EXPECT_EQ(alive(), s.alive) << s.name;
        EXPECT_EQ(rig.midi->inputOpen, s.inputOpen) << s.name;
        EXPECT_EQ(rig.midi->outputOpen, s.outputOpen) << s.name;
    }

    // A port listed at the look but gone when chosen does not open, and keeps no object either.
    rig.midi->inputPorts = {"keys:out"};
    host.SelectMIDIDevice(Route::Input, "pads:out");
    EXPECT_EQ(alive(), std::pair(0, 0));
    EXPECT_EQ(host.OpenMidiPort(Route::Input), "off");

    // Nothing reaches a released object: no callback from the input, no send on the output.
    EXPECT_EQ(rig.midi->callback, nullptr);
    const uint8_t note[] = {0x90, 60, 100};
    ASSERT_TRUE(host.SendMidiFromPlugin(note, 3));
    host.MidiOutRelay().Flush();
    EXPECT_TRUE(rig.midi->sent.empty());
}

TEST(AppHostMidi, WithoutMidiObjectsSelectionChangesNothing) {
    HostRig rig;
    rig.WriteSettings("[midi]\nindev=gone\n");
    auto& host = rig.Make(true);
    ASSERT_TRUE(host.Init());
    EXPECT_FALSE(host.SelectMIDIDevice(Route::Input, "gone"));
    EXPECT_EQ(host.mState.midiInputDevice, "gone");
    EXPECT_TRUE(rig.midi->inputClients.empty());

    HostRig failing;
    failing.midi->createFails = true;
    auto& other = failing.Make();
    ASSERT_TRUE(other.Init());
    EXPECT_FALSE(other.HasMidiInput());
    EXPECT_TRUE(other.MidiInputNames().empty());
    EXPECT_FALSE(other.SelectMIDIDevice(Route::Input, "virtual input"));
}

TEST(AppHostMidi, InputIsFilteredByChannelAndSortedIntoTheTwoRings) {
    HostRig rig;
    rig.WriteSettings("[midi]\nindev=virtual input\n");
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    host.SetMidiInputChannel(3);
    struct Case {
        std::vector<unsigned char> bytes;
        bool shortRing, sysexRing;
    };
    const Case cases[] = {
        {{0x90, 0x3C, 0x40}, false, false}, // channel 1 while listening to 3
        {{0x92, 0x3C, 0x40}, true, false},  // channel 3
        {{0xF2, 0x00, 0x00}, true, false},  // system messages ignore the channel
        {{0xC2, 0x05}, true, false},        // program change: data 2 = 0
        {{0xF0, 0x7E, 0xF7}, true, false},  // three bytes go as a short message
        {{0xF0, 0x7E, 0x01, 0xF7}, false, true},
        {std::vector<unsigned char>(512, 0x10), false, true},
        {std::vector<unsigned char>(513, 0x10), false, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        rig.plug.midi.clear();
        rig.plug.sysex.clear();
        rig.midi->Deliver(c.bytes);
        EXPECT_EQ(rig.plug.midi.size(), c.shortRing ? 1u : 0u) << c.bytes.size();
        EXPECT_EQ(rig.plug.sysex.size(), c.sysexRing ? 1u : 0u) << c.bytes.size();
        if (c.sysexRing) {
            EXPECT_EQ(rig.plug.sysex[0], std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        }
    }
    rig.plug.midi.clear();
    rig.midi->Deliver({0xC2, 0x05});
    ASSERT_EQ(rig.plug.midi.size(), 1u);
    EXPECT_EQ(rig.plug.midi[0], (std::array<uint8_t, 3>{0xC2, 0x05, 0x00}));
}

TEST(AppHostMidi, NothingIsQueuedOnceTheHostIsExiting) {
    HostRig rig;
    rig.audio->devices = {Device("system", 2, 2, {48000}, 48000, true, true)};
    rig.WriteSettings("[audio]\nindev=system\noutdev=system\n[midi]\nindev=virtual input\n");
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    ASSERT_TRUE(host.TryToChangeAudio());
    // The stream closes inside the destructor, after the exiting flag and before the input's
    // callback is cancelled: a message arriving then must not reach the plug-in.
    bool delivered = false;
    rig.audio->onClose = [&] {
        rig.midi->Deliver({0x90, 60, 100});
        delivered = true;
    };
    rig.host.reset();
    EXPECT_TRUE(delivered);
    EXPECT_TRUE(rig.plug.midi.empty());
}

TEST(AppHostMidi, ChangingBetweenJackAndAlsaMakesNewMidiObjectsAndReopensThePorts) {
    HostRig rig;
    rig.WriteSettings("[audio]\ndriver=0\n[midi]\nindev=virtual input\noutdev=off\n");
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    ASSERT_EQ(rig.midi->inputClients.size(), 1u);
    host.mState.audioDriverType = 1; // PulseAudio keeps the ALSA sequencer
    ASSERT_TRUE(host.TryToChangeAudioDriverType());
    EXPECT_EQ(rig.midi->inputClients.size(), 1u);
    host.mState.audioDriverType = 2;
    ASSERT_TRUE(host.TryToChangeAudioDriverType());
    EXPECT_EQ(rig.midi->inputClients.size(), 2u);
    EXPECT_EQ(rig.midi->inputOpen, "virtual:To Mirelume");
    rig.midi->Deliver({0x90, 60, 100});
    EXPECT_EQ(rig.plug.midi.size(), 1u) << "the new input delivers to the host";
}

TEST(AppHostMidi, PluginOutputLeavesInOrderOffTheAudioThread) {
    HostRig rig;
    rig.WriteSettings("[midi]\noutdev=virtual output\n");
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    int64_t allocations = 0;
    {
        testing_support::AllocationScope scope;
        for (uint8_t n = 0; n < 100; ++n) {
            const uint8_t note[] = {0x90, n, 100};
            host.SendMidiFromPlugin(note, 3);
        }
        const uint8_t sysex[] = {0xF0, 0x7E, 0x01, 0xF7};
        host.SendMidiFromPlugin(sysex, 4);
        allocations = scope.Count();
    }
    EXPECT_EQ(allocations, 0);
    std::this_thread::sleep_for(20ms);
    host.MidiOutRelay()
        .Flush(); // whatever the sender has not yet taken; also orders our reads after its sends
    ASSERT_EQ(rig.midi->sent.size(), 101u);
    for (uint8_t n = 0; n < 100; ++n) EXPECT_EQ(rig.midi->sent[n], (std::vector<uint8_t>{0x90, n, 100}));
    EXPECT_EQ(rig.midi->sent[100], (std::vector<uint8_t>{0xF0, 0x7E, 0x01, 0xF7}));
}

TEST(AppHostMidi, FullOutputRingDropsAndCounts) {
    iplug::MidiOutputRelay relay;
    const uint8_t note[] = {0x80, 60, 0};
    size_t accepted = 0;
    // No port: the sender takes messages and drops them, so fill faster than it can run.
    for (size_t i = 0; i < 4 * iplug::MidiOutputRelay::kShortCapacity; ++i) accepted += relay.Push(note, 3);
    EXPECT_GE(accepted, iplug::MidiOutputRelay::kShortCapacity);
    EXPECT_EQ(relay.Dropped() + accepted, 4 * iplug::MidiOutputRelay::kShortCapacity);
    std::vector<uint8_t> tooLong(513, 0xF0);
    EXPECT_FALSE(relay.Push(tooLong.data(), tooLong.size()));
}

// A port that keeps what it is sent, read by the test while the relay's thread writes.
// One port that is always open; the tests' ports differ only in what a send does.
class AlwaysOpenPort : public mirelume::audio::MidiOutput {
public:
    unsigned getPortCount() override { return 1; }
    std::string getPortName(unsigned) override { return "always open"; }
    bool openPort(unsigned, const std::string&) override { return true; }
    bool openVirtualPort(const std::string&) override { return true; }
    void closePort() override {}
    bool isPortOpen() const override { return true; }
    void abandon() override {}
};

class KeepingPort final : public AlwaysOpenPort {
public:
    bool sendMessage(const uint8_t* bytes, size_t size) override {
        std::lock_guard lock(mutex_);
        sent_.emplace_back(bytes, bytes + size);
        count_.fetch_add(1);
        return true;
    }
    std::vector<std::vector<uint8_t>> Sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    // Without the lock, so that a waiting test sees a message the moment it is sent.
    size_t Count() const { return count_.load(); }

private:
    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> sent_;
    std::atomic<size_t> count_{0};
};

// Without a port the sender has nothing to do and sleeps instead of polling: given a port later,
// it wakes for it and sends what comes, without anyone flushing it.
TEST(AppHostMidi, WithoutAPortTheSenderSleepsUntilItIsGivenOne) {
    iplug::MidiOutputRelay relay;
    const uint8_t early[] = {0x90, 60, 100};
    ASSERT_TRUE(relay.Push(early, 3));
    KeepingPort port;
    relay.SetOutput(&port);
    const uint8_t later[] = {0x90, 64, 100};
    // What queued before the port may be dropped, so keep sending until something arrives.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (port.Sent().empty() && std::chrono::steady_clock::now() < deadline) {
        relay.Push(later, 3);
        std::this_thread::sleep_for(1ms);
    }
    relay.SetOutput(nullptr);
    const auto sent = port.Sent();
    ASSERT_FALSE(sent.empty()) << "the sender never woke for its port";
    EXPECT_EQ(sent.back(), (std::vector<uint8_t>{0x90, 64, 100}));
}

// The port's arrival is the line: what queued before it goes, everything after it is sent, in
// order, whenever the sender happens to wake (a flush on this thread may come first).
TEST(AppHostMidi, MessagesQueuedBeforeThePortGoAndAllAfterItAreSent) {
    iplug::MidiOutputRelay relay;
    const uint8_t early[] = {0x90, 60, 100};
    ASSERT_TRUE(relay.Push(early, 3));
    KeepingPort port;
    relay.SetOutput(&port);
    std::vector<std::vector<uint8_t>> expected;
    for (uint8_t n = 0; n < 20; ++n) {
        const uint8_t note[] = {0x90, n, 100};
        ASSERT_TRUE(relay.Push(note, 3));
        expected.push_back({0x90, n, 100});
    }
    relay.Flush();
    relay.SetOutput(nullptr);
    EXPECT_EQ(port.Sent(), expected);
}

// Waits until the condition holds or the deadline passes; whether it held. Spinning (with a yield)
// instead of sleeping lets the next step follow at once.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit = 30s, bool spin = false) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (spin)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A program that plays nothing must not keep the sender polling: after a quiet second it stops
// turning altogether, and the next message wakes it and leaves without anyone flushing.
TEST(AppHostMidi, AQuietSenderSleepsAndTheNextMessageWakesIt) {
    iplug::MidiOutputRelay relay;
    KeepingPort port;
    relay.SetOutput(&port);
    const uint8_t first[] = {0x90, 60, 100};
    ASSERT_TRUE(relay.Push(first, 3));
    ASSERT_TRUE(WaitFor([&] { return port.Count() == 1; })) << "the first message never left";
    // Asleep: its turns stand still over a stretch in which a polling sender turns many times.
    const bool stillAfterQuiet = WaitFor([&] {
        const uint64_t turns = relay.SenderTurns();
        std::this_thread::sleep_for(200ms);
        return relay.SenderTurns() == turns;
    });
    EXPECT_TRUE(stillAfterQuiet) << "the sender still polls after a quiet spell";
    const uint64_t asleepTurns = relay.SenderTurns();
    const uint8_t second[] = {0x80, 60, 0};
    ASSERT_TRUE(relay.Push(second, 3));
    ASSERT_TRUE(WaitFor([&] { return port.Count() == 2; })) << "the push did not wake the sender";
    EXPECT_GT(relay.SenderTurns(), asleepTurns);
    relay.SetOutput(nullptr);
    EXPECT_EQ(port.Sent(), (std::vector<std::vector<uint8_t>>{{0x90, 60, 100}, {0x80, 60, 0}}));
}

// A port whose send goes on for a varying while after the message is out (as a system call may),
// so that a push made the moment a message is seen lands anywhere on the sender's way from that
// send through its last look at the ring to its sleep.
class LingeringPort final : public AlwaysOpenPort {
public:
    bool sendMessage(const uint8_t* bytes, size_t size) override {
        sent_.emplace_back(bytes, bytes + size); // the sender's thread only, read after it stopped
        const size_t n = count_.fetch_add(1) + 1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds((n * 7919) % 1500);
        while (std::chrono::steady_clock::now() < until) {
        }
        return true;
    }
    size_t Count() const { return count_.load(); }
    const std::vector<std::vector<uint8_t>>& Sent() const { return sent_; }

private:
    std::vector<std::vector<uint8_t>> sent_;
    std::atomic<size_t> count_{0};
};

// A sender that sleeps after every look meets pushes just as it falls asleep: no push may slip
// between its last look and its sleep, or that message would wait for the next one.
TEST(AppHostMidi, NoMessageWaitsWhenAPushMeetsTheSenderFallingAsleep) {
    iplug::MidiOutputRelay relay(0);
    LingeringPort port;
    relay.SetOutput(&port);
    constexpr size_t kMessages = 20000;
    for (size_t i = 0; i < kMessages; ++i) {
        const uint8_t note[] = {0x90, uint8_t(i % 128), uint8_t(1 + i % 127)};
        ASSERT_TRUE(relay.Push(note, 3));
        ASSERT_TRUE(WaitFor([&] { return port.Count() == i + 1; }, 20s, true))
            << "message " << i << " waited";
    }
    relay.SetOutput(nullptr); // the sender holds no port after this: its list is ours to read
    const auto& sent = port.Sent();
    ASSERT_EQ(sent.size(), kMessages);
    for (size_t i = 0; i < kMessages; ++i)
        ASSERT_EQ(sent[i], (std::vector<uint8_t>{0x90, uint8_t(i % 128), uint8_t(1 + i % 127)})) << i;
}

} // namespace
} // namespace apphost_testing
