// A take recorded from the application host on a real JACK server started by the test: the
// plug-in's recording ring is fed by the device callback, and the take's audio file holds the
// note the test's client played, at the device's rate.
#include "IPlugAPPHost.h"
#include "IPlugAPPHostedPlug.h"
#include "JackServer.h"
#include "JackTestClient.h"
#include "Mirelume.h"
#include "SignalAnalysis.h"
#include "foundation/MainQueue.h"
#include "media/CafReader.h"
#include "recording/QvRecordingSession.h"
#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace apphost_testing {
namespace {

using iplug::IPlugAPPHost;
using testing_support::JackServer;
using testing_support::JackTestClient;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(TakeOnJack, TheDeviceCallbackFeedsTheTakesAudio) {
    JackServer server;
    ASSERT_TRUE(server.Running());
    // The process id keeps test programs running side by side out of each other's folders; a
    // leftover folder from an earlier process with the same id is cleared first.
    const fs::path root = fs::temp_directory_path() / ("take-jack-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* kind : {"config", "data", "cache"}) fs::create_directories(root / kind);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    fs::create_directories(root / "config" / "Mirelume");
    // Written before the host is made, so its start finds it. The 44100 and 512 asked for here are
    // not what the server runs at (48000 and 256), and inchan=0 lets the channel 1 note below
    // through.
    iplug::ReplaceFileAtomically(root / "config" / "Mirelume" / "settings.ini",
                                 "[audio]\ndriver=2\nindev=system\noutdev=system\nbuffer=512\nsr=44100\n\n"
                                 "[midi]\nindev=virtual input\noutdev=virtual output\ninchan=0\n");
    auto probe = std::make_unique<JackTestClient>();
    ASSERT_TRUE(probe->Ok());

    foundation::LoopDriver loop;
    IPlugAPPHost::Services services;
    services.makePlug = iplug::MakeProductPlug;
    services.messageBox = [](const std::string& text, const std::string&) { ADD_FAILURE() << text; };
    IPlugAPPHost* host = IPlugAPPHost::Create(std::move(services));
    host->Init();
    host->TryToChangeAudio();
    ASSERT_TRUE(probe->WaitForPort("RtMidi Input Client:To Mirelume", 10s));
    ASSERT_TRUE(probe->Connect(probe->MidiOutName(), "RtMidi Input Client:To Mirelume"));
    // The static_cast is unchecked and holds because makePlug above is MakeProductPlug; the
    // dynamic_cast is checked on the next line.
    auto* hosted = static_cast<iplug::IPlugAPPHostedPlug*>(host->GetPlug());
    auto* plug = dynamic_cast<Mirelume*>(hosted->Plug());
    ASSERT_NE(plug, nullptr);

    {
        // The session is handed a pointer to a ring inside the plug-in, so this inner scope ends
        // it before the host is reset.
        MirelumeApp::QvRecordingSession session(&plug->recordingRing());
        session.start();
        ASSERT_TRUE(session.armed()) << session.lastError.get().value_or("");
        // 2048 frames, eight periods of 256 or about 43 ms, leave time to schedule the note before
        // its start comes round.
        const std::uint64_t at = probe->Now() + 2048;
        probe->Schedule(at, {0x90, 69, 100});
        probe->Schedule(at + 24000, {0x80, 69, 0});
        // The note lasts 24000 frames (0.5 s) and the loop goes on to 36000, so the take also
        // holds 0.25 s after the note-off. Each turn offers one picture frame, then runs the main
        // queue for 20 ms.
        while (probe->Now() < at + 36000) {
            session.offer(MirelumeApp::VizFrameInput{}, OrvaneKit::VisualizerSkinID::cloud);
            loop.runFor(0.02);
        }
        session.stop();
        // The message is evaluated only when the check fails, which is when there is an error to
        // dereference.
        EXPECT_EQ(session.lastError.get(), std::nullopt) << *session.lastError.get();
        ASSERT_TRUE(session.lastTakeURL.get());
        auto reader = media::CafReader::open(*session.lastTakeURL.get());
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->sampleRate(), host->SampleRate());
        std::vector<float> left(static_cast<std::size_t>(reader->frames())), right(left.size());
        float* channels[] = {left.data(), right.data()};
        ASSERT_EQ(reader->read(channels, reader->frames()), reader->frames());
        EXPECT_GT(reader->frames(), 24000);
        // Skips the silence recorded before the note and keeps 0.2 s from its onset.
        const std::vector<float> sounding = testing_support::FromOnset(right, 9600);
        EXPECT_GT(testing_support::RmsDbfs(sounding), -40.0);
        // The tolerance is 1 % of 440 Hz. With the rate fixed at 48000, samples really taken at
        // 44100 would read as about 479 Hz and fail.
        EXPECT_NEAR(testing_support::Fundamental(sounding, 48000.0), 440.0, 4.4);
        EXPECT_TRUE(MirelumeApp::QvRecordingSession::recordingHandle(*session.lastTakeURL.get()));
    }
    // The host goes while the server still runs, and the folder only after the host that uses it;
    // the server, declared first, ends last.
    IPlugAPPHost::sInstance.reset();
    probe.reset();
    fs::remove_all(root);
}

} // namespace
} // namespace apphost_testing
