// The application host with the product's plug-in object on a real JACK server started by the
// test: it opens the device and the MIDI ports as the application's start does, notes sent by the
// test's own JACK client sound at their pitch, and destroying the host fades out and leaves the
// graph clean.
#include "FakePlug.h"
#include "IPlugAPPHostedPlug.h"
#include "JackServer.h"
#include "JackTestClient.h"
#include "SignalAnalysis.h"
#include "foundation/MainQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

namespace apphost_testing {
namespace {

using iplug::IPlugAPPHost;
using testing_support::JackServer;
using testing_support::JackTestClient;
using namespace std::chrono_literals;

struct JackHostRig {
    JackServer server;
    // The test's own folder; everything the application writes goes below it.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("apphost-jack-" + std::to_string(::getpid()));
    const std::filesystem::path folder = root / "config" / "Mirelume";
    std::unique_ptr<JackTestClient> probe;

    explicit JackHostRig(const std::string& settings) {
        std::filesystem::remove_all(root);
        for (const char* kind : {"config", "data", "cache"}) std::filesystem::create_directories(root / kind);
        // The settings file and the plug-in's preferences go where the application puts them.
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        std::filesystem::create_directories(folder);
        iplug::ReplaceFileAtomically(folder / "settings.ini", settings);
        if (server.Running()) probe = std::make_unique<JackTestClient>();
    }
    ~JackHostRig() {
        IPlugAPPHost::sInstance.reset();
        probe.reset();
        std::filesystem::remove_all(root);
    }

    // As the application's load event: create, Init, TryToChangeAudio.
    IPlugAPPHost* Start() {
        IPlugAPPHost::Services services;
        services.makePlug =
            iplug::MakeProductPlug; // the product's plug-in object, as the application makes it
        services.messageBox = [](const std::string& text, const std::string&) { ADD_FAILURE() << text; };
        IPlugAPPHost* host = IPlugAPPHost::Create(std::move(services));
        host->Init();
        host->TryToChangeAudio();
        return host;
    }

    bool ConnectAll() {
        return probe->WaitForPort("Mirelume:outport 1", 10s) &&
               probe->WaitForPort("RtMidi Input Client:To Mirelume", 10s) &&
               probe->Connect(probe->MidiOutName(), "RtMidi Input Client:To Mirelume") &&
               probe->Connect("Mirelume:outport 0", probe->InputName(0)) &&
               probe->Connect("Mirelume:outport 1", probe->InputName(1));
    }

    // Plays one note for `seconds` from `start` while the main queue runs, and returns the right
    // (louder) channel's recording of it.
    std::vector<float> PlayNote(uint64_t start, uint8_t status, uint8_t note, double seconds) {
        const auto length = uint64_t(seconds * 48000);
        probe->Schedule(start, {status, note, 64});
        probe->Schedule(start + length, {uint8_t(0x80 | (status & 0x0F)), note, 0});
        foundation::LoopDriver loop;
        while (probe->Now() < start + length + 1024) loop.runFor(0.02);
        return probe->Recorded(1, start, start + length);
    }
};

const char* const kJackSettings = "[audio]\ndriver=2\nindev=system\noutdev=system\nbuffer=512\nsr=44100\n\n"
                                  "[midi]\nindev=virtual input\noutdev=virtual output\ninchan=%d\n";

std::string Settings(int inchan) {
    char text[256];
    std::snprintf(text, sizeof text, kJackSettings, inchan);
    return text;
}

TEST(AppHostOnJack, OpensTheDeviceAndPortsAndNotesSoundAtTheirPitch) {
    JackHostRig rig(Settings(0));
    ASSERT_TRUE(rig.server.Running());
    ASSERT_TRUE(rig.probe && rig.probe->Ok());
    const uint64_t errorsBefore = IPlugAPPHost::ErrorCallbackCount();
    IPlugAPPHost* host = rig.Start();
    ASSERT_TRUE(rig.ConnectAll());
    EXPECT_EQ(host->SampleRate(), 48000.0);
    EXPECT_EQ(host->BufferSize(), 256u);
    EXPECT_NE(iplug::ReadWholeFile(rig.folder / "settings.ini").value_or("").find("sr=48000\n"),
              std::string::npos);
    EXPECT_EQ(rig.probe->Connections("Mirelume:outport 0"),
              (std::vector<std::string>{"system:playback_1", rig.probe->InputName(0)}));
    EXPECT_EQ(rig.probe->Connections("Mirelume:outport 1"),
              (std::vector<std::string>{"system:playback_2", rig.probe->InputName(1)}));
    EXPECT_EQ(rig.probe->Ports("Mirelume:inport.*"),
              (std::vector<std::string>{"Mirelume:inport 0", "Mirelume:inport 1"}));
    EXPECT_TRUE(rig.probe->WaitForPort("RtMidi Output Client:From Mirelume", 10s));

    struct Case {
        uint8_t note;
        double hz;
    };
    uint64_t at = rig.probe->Now() + 2048;
    for (const Case& c : {Case{69, 440.0}, Case{57, 220.0}, Case{81, 880.0}}) {
        const std::vector<float> heard = rig.PlayNote(at, 0x90, c.note, 0.4);
        EXPECT_NEAR(testing_support::Fundamental(heard, 48000.0), c.hz, c.hz * 0.01) << int(c.note);
        // Level over the sounding note: its first 0.2 s from where it became audible.
        const std::vector<float> sounding = testing_support::FromOnset(heard, 9600);
        EXPECT_GT(testing_support::RmsDbfs(sounding), -40.0) << int(c.note);
        at = rig.probe->Now() + 1024;
    }
    EXPECT_EQ(IPlugAPPHost::ErrorCallbackCount(), errorsBefore);
}

TEST(AppHostOnJack, ChannelFilterAndClosingFadeOutAndLeaveTheGraphClean) {
    JackHostRig rig(Settings(3));
    ASSERT_TRUE(rig.server.Running());
    ASSERT_TRUE(rig.probe && rig.probe->Ok());
    const uint64_t errorsBefore = IPlugAPPHost::ErrorCallbackCount();
    rig.Start();
    ASSERT_TRUE(rig.ConnectAll());

    const std::vector<float> channel1 = rig.PlayNote(rig.probe->Now() + 2048, 0x90, 69, 0.3);
    EXPECT_EQ(testing_support::Peak(channel1), 0.0f) << "a note on channel 1 is filtered out";
    const std::vector<float> channel3 = rig.PlayNote(rig.probe->Now() + 1024, 0x92, 69, 0.3);
    EXPECT_GT(testing_support::RmsDbfs(channel3), -40.0);

    // Close while a note sounds, as the application's close path does.
    const uint64_t noteStart = rig.probe->Now() + 512;
    rig.probe->Schedule(noteStart, {0x92, 69, 64});
    ASSERT_TRUE(rig.probe->WaitForFrames(noteStart + 4800, 10s));
    const auto closing = std::chrono::steady_clock::now();
    IPlugAPPHost::sInstance.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 3s);
    const uint64_t closed = rig.probe->Now();
    ASSERT_TRUE(rig.probe->WaitForFrames(closed + 2048, 10s));

    const std::vector<float> tail = rig.probe->Recorded(1, noteStart, closed + 2048);
    size_t last = tail.size();
    while (last > 0 && tail[last - 1] == 0.0f) --last;
    ASSERT_GT(last, 4800u);
    ASSERT_LT(last, tail.size()) << "silence follows the close";
    // The period holding the last sound (periods are 256 frames on the probe's clock).
    const size_t periodStart = ((noteStart + last - 1) / 256) * 256 - noteStart;
    // Its last 16 frames are scaled by at most 15/256 of a linear fade. The note's level is read
    // from the period before (the faded period's own peak depends on the phase); the note may still
    // be swelling there, so the bound is 1/8 of it. Unfaded, 16 frames of a 440 Hz note reach at
    // least 0.44 of its level wherever they fall, so the bound still tells a fade from none.
    const float notePeak = testing_support::Peak(tail, periodStart - 256, periodStart);
    EXPECT_GT(notePeak, 0.001f) << "the note was sounding";
    EXPECT_GT(testing_support::Peak(tail, periodStart, periodStart + 256), 0.0f);
    EXPECT_LT(testing_support::Peak(tail, periodStart + 240, periodStart + 256), notePeak / 8.0f);

    EXPECT_TRUE(rig.probe->Ports("Mirelume:.*").empty());
    EXPECT_TRUE(rig.probe->Ports("RtMidi Input Client:.*").empty());
    EXPECT_TRUE(rig.probe->Ports("RtMidi Output Client:.*").empty());
    EXPECT_EQ(IPlugAPPHost::ErrorCallbackCount(), errorsBefore);
}

// A MIDI route that is off has no client on the server, which would wake it every period for
// nothing; choosing the virtual input brings its client and port, and "off" takes them away.
TEST(AppHostOnJack, AMidiRouteThatIsOffHasNoClientOnTheServer) {
    JackHostRig rig("[audio]\ndriver=2\nindev=system\noutdev=system\n\n[midi]\nindev=off\noutdev=off\n");
    ASSERT_TRUE(rig.server.Running());
    ASSERT_TRUE(rig.probe && rig.probe->Ok());
    IPlugAPPHost* host = rig.Start();
    ASSERT_TRUE(rig.probe->WaitForPort("Mirelume:outport 0", 10s));
    const auto clients = [&] {
        return std::pair{rig.probe->HasClient("RtMidi Input Client"),
                         rig.probe->HasClient("RtMidi Output Client")};
    };
    // Waited for, in case a client leaves the server's table after its close has returned.
    const auto settlesTo = [&](std::pair<bool, bool> wanted) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (clients() != wanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return clients() == wanted;
    };
    EXPECT_TRUE(settlesTo({false, false})) << "after the start";
    host->ProbeMidiIO();
    EXPECT_TRUE(settlesTo({false, false})) << "after a look";
    const std::vector<std::string>& inputs = host->MidiInputNames();
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), rig.probe->MidiOutName()), inputs.end())
        << "the look still lists the server's ports";

    ASSERT_TRUE(host->SelectMIDIDevice(IPlugAPPHost::MidiRoute::Input, "virtual input"));
    ASSERT_TRUE(rig.probe->WaitForPort("RtMidi Input Client:To Mirelume", 10s));
    EXPECT_TRUE(settlesTo({true, false}));
    ASSERT_TRUE(host->SelectMIDIDevice(IPlugAPPHost::MidiRoute::Input, "off"));
    EXPECT_TRUE(settlesTo({false, false})) << "after choosing off";
    EXPECT_TRUE(rig.probe->Ports("RtMidi .*").empty());
}

} // namespace
} // namespace apphost_testing
