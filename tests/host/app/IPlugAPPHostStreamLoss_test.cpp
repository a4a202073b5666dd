// A running stream that the audio library loses: the host finds it from the main thread, tells the
// user once, and Apply brings the devices and ports back without a restart.
#include "AllocationCounter.h"
#include "FakePlug.h"

#include <gtest/gtest.h>

#include <thread>

namespace apphost_testing {
namespace {

using iplug::IPlugAPPHost;

// A JACK host with one duplex device and the virtual MIDI ports, its stream running.
struct RunningRig {
    HostRig rig;
    IPlugAPPHost* host = nullptr;

    explicit RunningRig(unsigned driver = 2) {
        rig.audio->devices = {Device("system", 2, 2, {48000}, 48000, true, true)};
        rig.WriteSettings("[audio]\ndriver=" + std::to_string(driver) +
                          "\nindev=system\noutdev=system\nsr=48000\nbuffer=256\n"
                          "[midi]\nindev=virtual input\noutdev=virtual output\n");
        host = &rig.Make();
        EXPECT_TRUE(host->Init());
        EXPECT_TRUE(host->TryToChangeAudio());
    }
    // Looks as the window's timer does, until the host finds the loss or `looks` run out.
    int LooksUntilFound(int looks = 10) {
        for (int i = 1; i <= looks; ++i)
            if (host->WatchAudioStream()) return i;
        return 0;
    }
};

TEST(AppHostStreamLoss, EachWayOfLosingTheStreamIsFoundAndToldOnce) {
    struct Case {
        const char* what;
        unsigned driver;
        std::function<void(FakeAudioBackend&)> lose;
        int looks; // the look that finds it
        const char* says;
        int midiAbandoned; // JACK MIDI goes with the JACK server
    };
    const Case cases[] = {
        {"the server closed the stream", 2, [](FakeAudioBackend& b) { b.LoseStream(); }, 1,
         "The JACK audio server was lost", 2},
        {"an error on the library's own thread", 1,
         [](FakeAudioBackend& b) {
             std::thread([&b] {
                 b.RaiseError(AudioErrorType::SystemError, "server connection lost");
             }).join();
         },
         1, "(server connection lost)", 0},
        // Open but stopped is what a library's own close passes through: given a few looks first.
        {"stopped but left open", 0, [](FakeAudioBackend& b) { b.LoseStream(false); }, 4,
         "The audio device was lost", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunningRig r(c.driver);
        ASSERT_TRUE(r.rig.messages.empty());
        EXPECT_FALSE(r.host->WatchAudioStream()) << "a running stream is not lost";
        c.lose(r.rig.Backend());
        EXPECT_EQ(r.LooksUntilFound(), c.looks);
        EXPECT_TRUE(r.host->AudioStreamLost());
        ASSERT_EQ(r.rig.messages.size(), 1u);
        EXPECT_NE(r.rig.messages[0].first.find(c.says), std::string::npos) << r.rig.messages[0].first;
        EXPECT_NE(r.rig.messages[0].first.find("press Apply in Preferences"), std::string::npos);
        EXPECT_EQ(r.rig.messages[0].second, "Error");
        EXPECT_EQ(r.rig.midi->abandoned, c.midiAbandoned);
        EXPECT_EQ(r.host->HasMidiInput(), c.midiAbandoned == 0);
        EXPECT_EQ(r.LooksUntilFound(20), 0) << "told once";
        EXPECT_EQ(r.rig.messages.size(), 1u);
    }
}

TEST(AppHostStreamLoss, ErrorsOfTheMainThreadsOwnCallsAndOurOwnCloseAreNoLoss) {
    RunningRig r;
    // A probe or an open that fails answers the call that made it, on the main thread.
    r.rig.Backend().RaiseError(AudioErrorType::DriverError, "probe client refused");
    EXPECT_EQ(r.LooksUntilFound(), 0);
    ASSERT_TRUE(r.host->CloseAudio());
    EXPECT_EQ(r.LooksUntilFound(), 0);
    EXPECT_FALSE(r.host->AudioStreamLost());
    EXPECT_TRUE(r.rig.messages.empty());
}

TEST(AppHostStreamLoss, TheErrorCallbackOnTheLibrarysThreadNeitherAllocatesNorWaits) {
    RunningRig r;
    FakeAudioBackend& backend = r.rig.Backend();
    const std::string text(300, 'x'); // longer than the watch keeps
    int64_t allocations = -1;
    std::thread([&] {
        testing_support::AllocationScope scope;
        for (int i = 0; i < 100; ++i) backend.RaiseError(AudioErrorType::DriverError, text);
        allocations = scope.Count();
    }).join();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(r.LooksUntilFound(), 1);
    ASSERT_EQ(r.rig.messages.size(), 1u);
    EXPECT_NE(
        r.rig.messages[0].first.find(std::string(iplug::AudioStreamWatch::kTextCapacity - 1, 'x') + ")"),
        std::string::npos);
}

TEST(AppHostStreamLoss, ApplyMakesTheLibrariesAnewReopensDevicesAndPortsAndALaterLossIsToldAgain) {
    RunningRig r;
    const int backendsBefore = r.rig.audio->backendsCreated;
    const int opensBefore = r.rig.audio->opens;
    r.rig.Backend().LoseStream();
    ASSERT_EQ(r.LooksUntilFound(), 1);
    // The server took the ports with it.
    r.rig.midi->inputOpen.clear();
    r.rig.midi->outputOpen.clear();

    ASSERT_TRUE(r.host->ApplyDevices());
    EXPECT_FALSE(r.host->AudioStreamLost());
    EXPECT_EQ(r.rig.audio->backendsCreated, backendsBefore + 1) << "the old connection died with the server";
    EXPECT_EQ(r.rig.audio->backendsAlive, 1);
    EXPECT_EQ(r.rig.audio->opens, opensBefore + 1);
    EXPECT_TRUE(r.host->GetAudio()->isStreamRunning());
    // JACK MIDI went with the server: new objects, the chosen virtual ports open on them.
    EXPECT_EQ(r.rig.midi->abandoned, 2);
    EXPECT_EQ(r.rig.midi->inputClients.size(), 2u);
    EXPECT_EQ(r.rig.midi->outputClients.size(), 2u);
    EXPECT_EQ(r.rig.midi->inputOpen, "virtual:To Mirelume");
    EXPECT_EQ(r.rig.midi->outputOpen, "virtual:From Mirelume");
    double out[2 * 256] = {};
    EXPECT_EQ(r.rig.Backend().Pump(out, nullptr, 256), 0);

    r.rig.Backend().LoseStream();
    EXPECT_EQ(r.LooksUntilFound(), 1);
    EXPECT_EQ(r.rig.messages.size(), 2u);
}

TEST(AppHostStreamLoss, ApplyWhileTheServerIsStillAwayAsksAgainAndSucceedsOnceItIsBack) {
    RunningRig r;
    const std::vector<AudioDeviceInfo> devices = r.rig.audio->devices;
    r.rig.Backend().LoseStream();
    ASSERT_EQ(r.LooksUntilFound(), 1);

    r.rig.audio->devices.clear(); // no server: no device
    EXPECT_FALSE(r.host->ApplyDevices());
    ASSERT_EQ(r.rig.messages.size(), 2u);
    EXPECT_EQ(r.rig.messages[1].first, "No JACK audio device was found: is the JACK server running?\n"
                                       "Start it, then press Apply in Preferences.\n"
                                       "Please check the audio settings");
    EXPECT_TRUE(r.host->AudioStreamLost());

    r.rig.audio->devices = devices;
    EXPECT_TRUE(r.host->ApplyDevices());
    EXPECT_FALSE(r.host->AudioStreamLost());
    EXPECT_EQ(r.host->mState.audioOutputDevice, "system");
}

TEST(AppHostStreamLoss, StartedWithoutAServerApplyOpensTheDevicesOnceItRuns) {
    HostRig rig;
    rig.WriteSettings("[audio]\ndriver=2\nindev=system\noutdev=system\n[midi]\nindev=virtual input\n");
    auto& host = rig.Make();
    ASSERT_TRUE(host.Init());
    EXPECT_FALSE(host.TryToChangeAudio());
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0].first.rfind("No JACK audio device was found", 0), 0u) << rig.messages[0].first;

    rig.audio->devices = {Device("system", 2, 2, {48000}, 48000, true, true)};
    EXPECT_TRUE(host.ApplyDevices());
    EXPECT_EQ(rig.audio->opens, 1);
    EXPECT_EQ(rig.audio->backendsCreated, 1) << "nothing was lost: the library object stays";
    EXPECT_EQ(host.mState.audioInputDevice, "system");
    EXPECT_EQ(rig.messages.size(), 1u);
}

} // namespace
} // namespace apphost_testing
