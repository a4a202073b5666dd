// The real `mirelume` program on a JACK server started by the test: it opens the device and its
// virtual MIDI ports, a note from the test's own client sounds at its pitch, and SIGTERM ends it
// cleanly with every client of the application gone from the graph.
#include "AppProcess.h"
#include "JackServer.h"
#include "JackTestClient.h"
#include "SettingsFile.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testing_support::JackServer;
using testing_support::JackTestClient;

// The bounds below only stop a test that hangs: on a loaded machine the program can take seconds to
// start, draw or close, so each wait is for the condition, long enough never to cut a slow run short.
constexpr auto kHang = 60s;

// The program's ports appear before its client is active, and a connection to an inactive client
// is refused, so connecting is retried for a while.
bool ConnectWithin(JackTestClient& probe, const std::string& from, const std::string& to) {
    const auto deadline = std::chrono::steady_clock::now() + kHang;
    while (!probe.Connect(from, to)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(AppOnJack, PlaysANoteAtItsPitchAndClosesCleanlyOnSigterm) {
    JackServer server;
    ASSERT_TRUE(server.Running());
    JackTestClient probe;
    ASSERT_TRUE(probe.Ok());

    app_testing::AppProcess app;
    std::filesystem::create_directories(app.settingsFolder());
    ASSERT_TRUE(iplug::ReplaceFileAtomically(app.settingsFile(),
                                             "[audio]\ndriver=2\n\n[midi]\nindev=virtual input\n"
                                             "outdev=virtual output\n"));
    app.start({});

    // The probe waits for the program's ports through its registration callback rather than
    // polling the graph with short-lived clients while the program is still registering its own.
    ASSERT_TRUE(probe.WaitForPort("Mirelume:outport 1", kHang)) << app.wait(1ms).errors;
    ASSERT_TRUE(probe.WaitForPort("RtMidi Input Client:To Mirelume", kHang));
    EXPECT_TRUE(probe.WaitForPort("RtMidi Output Client:From Mirelume", kHang));
    ASSERT_TRUE(ConnectWithin(probe, probe.MidiOutName(), "RtMidi Input Client:To Mirelume"));
    ASSERT_TRUE(ConnectWithin(probe, "Mirelume:outport 0", probe.InputName(0)));
    ASSERT_TRUE(ConnectWithin(probe, "Mirelume:outport 1", probe.InputName(1)));

    const std::string settings = iplug::ReadWholeFile(app.settingsFile()).value_or("");
    for (const char* line : {"indev=system\n", "outdev=system\n", "sr=48000\n", "buffer=512\n"})
        EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;

    const uint64_t start = probe.Now() + 4096;
    const uint64_t length = 48000 * 2 / 5;
    ASSERT_TRUE(probe.Schedule(start, {0x90, 69, 64}));
    ASSERT_TRUE(probe.Schedule(start + length, {0x80, 69, 0}));
    ASSERT_TRUE(probe.WaitForFrames(start + length + 1024, kHang));
    const std::vector<float> heard = probe.Recorded(1, start, start + length);
    EXPECT_NEAR(testing_support::Fundamental(heard, 48000.0), 440.0, 4.4);
    EXPECT_GT(testing_support::RmsDbfs(testing_support::FromOnset(heard, 9600)), -40.0);

    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    const app_testing::Outcome run = app.wait(kHang);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
    EXPECT_TRUE(probe.Ports("Mirelume:.*").empty());
    EXPECT_TRUE(probe.Ports("RtMidi .*").empty());
}

} // namespace

namespace {

TEST(AppOnJack, ScreenshotModeNeverJoinsTheGraph) {
    JackServer server;
    ASSERT_TRUE(server.Running());
    JackTestClient probe;
    ASSERT_TRUE(probe.Ok());
    const std::vector<std::string> before = probe.Ports();

    app_testing::AppProcess app;
    std::filesystem::create_directories(app.settingsFolder());
    ASSERT_TRUE(iplug::ReplaceFileAtomically(app.settingsFile(),
                                             "[audio]\ndriver=2\n\n[midi]\nindev=virtual input\n"));
    app.start({"--screenshot", "out.png"});
    // Watch the graph from the probe's own connection while the program runs.
    bool joined = false;
    const auto deadline = std::chrono::steady_clock::now() + kHang;
    while (std::chrono::steady_clock::now() < deadline) {
        if (probe.Ports() != before) joined = true;
        if (app.finished()) break;
        std::this_thread::sleep_for(20ms);
    }
    const app_testing::Outcome run = app.wait(1s);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
    EXPECT_FALSE(joined);
    EXPECT_TRUE(std::filesystem::is_regular_file(app.work() / "out.png"));
    EXPECT_NE(iplug::ReadWholeFile(app.settingsFile()).value_or("").find("driver=2\n"), std::string::npos);
}

} // namespace

namespace {

// Waits for a condition the test cannot be told about, checking every 20 ms.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(AppOnJack, AMidiInputAbsentAtStartStaysChosenAndPlaysAtTheNextStart) {
    JackServer server;
    ASSERT_TRUE(server.Running());
    const std::string keysPort = "mirelume-keys:midi_out";

    app_testing::AppProcess app;
    std::filesystem::create_directories(app.settingsFolder());
    ASSERT_TRUE(iplug::ReplaceFileAtomically(app.settingsFile(),
                                             "[audio]\ndriver=2\n\n[midi]\nindev=" + keysPort + "\n"));
    {
        // Another client watches for the program; the keyboard's port does not exist yet.
        JackTestClient watcher("mirelume-watcher");
        ASSERT_TRUE(watcher.Ok());
        app.start({});
        ASSERT_TRUE(watcher.WaitForPort("Mirelume:outport 1", kHang)) << app.wait(1ms).errors;
        // The user's session runs a while before it is ended.
        std::this_thread::sleep_for(3s);
        ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
        const app_testing::Outcome run = app.wait(kHang);
        EXPECT_EQ(run.status, std::optional(0)) << run.errors;
    }
    const std::string settings = iplug::ReadWholeFile(app.settingsFile()).value_or("");
    ASSERT_NE(settings.find("[midi]\nindev=" + keysPort + "\n"), std::string::npos) << settings;

    // The keyboard is there at the next start: the program connects to it by itself.
    JackTestClient keys("mirelume-keys", 60.0);
    ASSERT_TRUE(keys.Ok());
    ASSERT_EQ(keys.MidiOutName(), keysPort);
    app.start({});
    ASSERT_TRUE(keys.WaitForPort("Mirelume:outport 1", kHang)) << app.wait(1ms).errors;
    ASSERT_TRUE(WaitUntil([&] { return !keys.Connections(keysPort).empty(); }, kHang))
        << app.wait(1ms).errors;
    ASSERT_TRUE(ConnectWithin(keys, "Mirelume:outport 1", keys.InputName(1)));

    const uint64_t start = keys.Now() + 4096;
    const uint64_t length = 48000 * 2 / 5;
    ASSERT_TRUE(keys.Schedule(start, {0x90, 69, 64}));
    ASSERT_TRUE(keys.Schedule(start + length, {0x80, 69, 0}));
    ASSERT_TRUE(keys.WaitForFrames(start + length + 1024, kHang));
    const std::vector<float> heard = keys.Recorded(1, start, start + length);
    EXPECT_NEAR(testing_support::Fundamental(heard, 48000.0), 440.0, 4.4);
    EXPECT_GT(testing_support::RmsDbfs(testing_support::FromOnset(heard, 9600)), -40.0);

    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    const app_testing::Outcome run = app.wait(kHang);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
    EXPECT_NE(iplug::ReadWholeFile(app.settingsFile()).value_or("").find("indev=" + keysPort + "\n"),
              std::string::npos);
}

} // namespace
