// The real program on a JACK server and an X server of the test's own: the server is killed under
// it (or is not running when it starts), the window says so, and once the server runs, Apply in
// Preferences brings the sound at its pitch without a restart; the auto transport card's clicks
// start and stop notes on the program's MIDI output.
#include "AppProcess.h"
#include "JackServer.h"
#include "JackTestClient.h"
#include "SettingsFile.h"
#include "SignalAnalysis.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testing_support::JackServer;
using testing_support::JackTestClient;

// Runs a command and returns its standard output without the trailing newline.
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        ::pclose(pipe);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool HasProgram(const char* name) { return !Output(std::string("command -v ") + name).empty(); }

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The program's ports appear before its client is active, and a connection to an inactive client
// is refused, so connecting is retried for a while.
bool ConnectWithin(JackTestClient& probe, const std::string& from, const std::string& to) {
    return WaitUntil([&] { return probe.Connect(from, to); }, 5s);
}

class Desktop {
public:
    // Every call has a time limit: "--sync" waits for good when the window never takes the focus.
    explicit Desktop(std::string display) : x_("DISPLAY=" + std::move(display) + " timeout 10 ") {}

    // The first visible window whose title is exactly `title`, or empty.
    std::string Find(const std::string& title) const {
        const std::string ids =
            Output(x_ + "xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -n 1");
        return ids;
    }
    std::string WaitFor(const std::string& title, std::chrono::milliseconds limit) const {
        std::string id;
        WaitUntil([&] { return !(id = Find(title)).empty(); }, limit);
        return id;
    }
    // Gives a window the focus and makes sure it took it: keys go to the focused window.
    bool Focus(const std::string& id) const {
        return WaitUntil(
            [&] {
                Output(x_ + "xdotool windowfocus --sync " + id + " 2>/dev/null");
                return Output(x_ + "xdotool getwindowfocus 2>/dev/null") == id;
            },
            5s);
    }
    void Keys(const std::string& keys) const { Output(x_ + "xdotool key " + keys); }
    // The window's height in pixels, or -1.
    int Height(const std::string& id) const {
        const std::string info = Output(x_ + "xwininfo -id " + id);
        const auto at = info.find("Height:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 7);
    }
    // A click of the first button at a point of the window.
    void Click(const std::string& id, int x, int y) const {
        Output(x_ + "xdotool mousemove --sync --window " + id + " " + std::to_string(x) + " " +
               std::to_string(y) + " click 1");
    }

private:
    std::string x_;
};

// Plays A4 from the probe's MIDI output and returns the pitch the probe heard on its second input.
double PlayA4(JackTestClient& probe, double* levelDb) {
    const uint64_t start = probe.Now() + 4096;
    const uint64_t length = 48000 * 2 / 5;
    if (!probe.Schedule(start, {0x90, 69, 64}) || !probe.Schedule(start + length, {0x80, 69, 0})) {
        ADD_FAILURE() << "the probe's queue is full";
        return 0.0;
    }
    if (!probe.WaitForFrames(start + length + 1024, 10s)) {
        ADD_FAILURE() << "the probe's process callback stopped at frame " << probe.Now();
        return 0.0;
    }
    const std::vector<float> heard = probe.Recorded(1, start, start + length);
    *levelDb = testing_support::RmsDbfs(testing_support::FromOnset(heard, 9600));
    return testing_support::Fundamental(heard, 48000.0);
}

// Waits for the program's audio ports and its connection to the keyboard's port, then listens to
// the program's second output. Empty when all went well, else what did not happen.
std::string Joined(JackTestClient& probe) {
    if (!probe.WaitForPort("Mirelume:outport 1", 20s)) return "no audio port";
    if (!WaitUntil([&] { return !probe.Connections(probe.MidiOutName()).empty(); }, 10s))
        return "no MIDI connection";
    if (!ConnectWithin(probe, "Mirelume:outport 1", probe.InputName(1))) return "no audio connection";
    return {};
}

// Opens Preferences from the focused main window with its shortcut and clicks Apply; returns the
// dialog's window, or empty.
std::string ApplyInPreferences(const Desktop& desktop, const std::string& window) {
    if (!desktop.Focus(window)) return {};
    desktop.Keys("ctrl+comma");
    const std::string preferences = desktop.WaitFor("Preferences", 20s);
    // Apply sits at 54, 285 dialog units, 50 × 14 of them: its middle is at 118, 438 pixels.
    if (!preferences.empty()) desktop.Click(preferences, 118, 438);
    return preferences;
}

// Closes the dialog with Escape, then ends the program as a session manager would.
void CloseAndEnd(const Desktop& desktop, const std::string& preferences, app_testing::AppProcess& app) {
    ASSERT_TRUE(desktop.Focus(preferences));
    desktop.Keys("Escape");
    ASSERT_TRUE(WaitUntil([&] { return desktop.Find("Preferences").empty(); }, 10s));
    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    const app_testing::Outcome run = app.wait(5s);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
}

TEST(AppOnJackUnderXvfb, SaysTheServerWasLostAndApplyInPreferencesBringsTheSoundBack) {
    if (!HasProgram("Xvfb") || !HasProgram("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
    testsupport::XvfbServer xserver;
    ASSERT_TRUE(xserver.Ready());
    const Desktop desktop(xserver.Display());

    std::optional<JackServer> server(std::in_place);
    ASSERT_TRUE(server->Running());
    // The keyboard is another program's port the settings name; the probe plays and listens.
    auto probe = std::make_unique<JackTestClient>("mirelume-keys", 60.0);
    ASSERT_TRUE(probe->Ok());
    const std::string keys = probe->MidiOutName();

    app_testing::AppProcess app;
    std::filesystem::create_directories(app.settingsFolder());
    ASSERT_TRUE(iplug::ReplaceFileAtomically(app.settingsFile(),
                                             "[audio]\ndriver=2\n\n[midi]\nindev=" + keys + "\n"));
    app.start({}, xserver.Display());
    ASSERT_EQ(Joined(*probe), "") << app.wait(1ms).errors;
    double level = 0.0;
    EXPECT_NEAR(PlayA4(*probe, &level), 440.0, 4.4);
    EXPECT_GT(level, -40.0);
    const std::string window = desktop.WaitFor("Mirelume", 20s);
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(desktop.Find("Error").empty()) << "no message before the loss";

    // kill -9: the probe's client dies with the server, as every client does.
    server->Kill();
    probe.reset();
    const std::string box = desktop.WaitFor("Error", 20s);
    ASSERT_FALSE(box.empty()) << app.wait(1ms).errors;
    EXPECT_TRUE(WaitUntil(
        [&] { return app.errors().find("The JACK audio server was lost") != std::string::npos; }, 10s))
        << app.errors();
    // The box is shown once: after OK the window stays quiet while the server is away.
    ASSERT_TRUE(desktop.Focus(box));
    desktop.Keys("Return");
    ASSERT_TRUE(WaitUntil([&] { return desktop.Find("Error").empty(); }, 10s));

    server.reset();
    server.emplace();
    ASSERT_TRUE(server->Running());
    probe = std::make_unique<JackTestClient>("mirelume-keys", 60.0);
    ASSERT_TRUE(probe->Ok());
    EXPECT_TRUE(desktop.Find("Error").empty()) << "the loss is told once";

    const std::string preferences = ApplyInPreferences(desktop, window);
    ASSERT_FALSE(preferences.empty());
    ASSERT_EQ(Joined(*probe), "") << (app.finished() ? "ended\n" : "running\n") << app.errors();
    EXPECT_NEAR(PlayA4(*probe, &level), 440.0, 4.4) << app.errors();
    EXPECT_GT(level, -40.0);
    EXPECT_TRUE(desktop.Find("Error").empty()) << "Apply found the server";

    CloseAndEnd(desktop, preferences, app);
    EXPECT_NE(iplug::ReadWholeFile(app.settingsFile()).value_or("").find("indev=" + keys + "\n"),
              std::string::npos);
}

TEST(AppOnJackUnderXvfb, StartedWithoutAServerSaysSoAndApplyStartsTheSoundOnceItRuns) {
    if (!HasProgram("Xvfb") || !HasProgram("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
    testsupport::XvfbServer xserver;
    ASSERT_TRUE(xserver.Ready());
    const Desktop desktop(xserver.Display());
    // The name of the server this test starts later: the program looks for that one only, and
    // never starts a server of its own.
    ::setenv("JACK_DEFAULT_SERVER", ("mirelume-test-" + std::to_string(::getpid())).c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);

    app_testing::AppProcess app;
    std::filesystem::create_directories(app.settingsFolder());
    ASSERT_TRUE(iplug::ReplaceFileAtomically(app.settingsFile(),
                                             "[audio]\ndriver=2\n\n[midi]\nindev=mirelume-keys:midi_out\n"));
    app.start({}, xserver.Display());
    const std::string box = desktop.WaitFor("Error", 30s);
    ASSERT_FALSE(box.empty()) << app.errors();
    EXPECT_NE(app.errors().find("is the JACK server running?"), std::string::npos) << app.errors();
    ASSERT_TRUE(desktop.Focus(box));
    desktop.Keys("Return");
    ASSERT_TRUE(WaitUntil([&] { return desktop.Find("Error").empty(); }, 10s));
    const std::string window = desktop.WaitFor("Mirelume", 20s);
    ASSERT_FALSE(window.empty());

    JackServer server;
    ASSERT_TRUE(server.Running());
    JackTestClient probe("mirelume-keys", 60.0);
    ASSERT_TRUE(probe.Ok());
    const std::string preferences = ApplyInPreferences(desktop, window);
    ASSERT_FALSE(preferences.empty());
    ASSERT_EQ(Joined(probe), "") << (app.finished() ? "ended\n" : "running\n") << app.errors();
    double level = 0.0;
    EXPECT_NEAR(PlayA4(probe, &level), 440.0, 4.4);
    EXPECT_GT(level, -40.0);
    EXPECT_TRUE(desktop.Find("Error").empty()) << "Apply found the server";
    CloseAndEnd(desktop, preferences, app);
}

// Note-ons (a velocity above 0) that reached the probe's MIDI input so far.
std::size_t NoteOns(const JackTestClient& probe) {
    std::size_t count = 0;
    for (const auto& m : probe.MidiReceived())
        count += m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0;
    return count;
}

// The frame of the last note-on that reached the probe, or 0.
uint64_t LastNoteOnFrame(const JackTestClient& probe) {
    uint64_t frame = 0;
    for (const auto& m : probe.MidiReceived())
        if (m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0) frame = m.frame;
    return frame;
}

// The editor (1280 × 760, below the window's menu bar) shows the auto transport card at x 68 … 132,
// y 656 … 748, its start/stop disc on top: with the MIDI output on, one click starts the
// auto-player and its notes leave the program's output port within a second; a second click stops
// them.
TEST(AppOnJackUnderXvfb, TheAutoCardStartsAndStopsNotesOnTheMidiOutput) {
    if (!HasProgram("Xvfb") || !HasProgram("xdotool") || !HasProgram("xwininfo"))
        GTEST_SKIP() << "Xvfb, xdotool and xwininfo are needed";
    testsupport::XvfbServer xserver;
    ASSERT_TRUE(xserver.Ready());
    const Desktop desktop(xserver.Display());
    JackServer server;
    ASSERT_TRUE(server.Running());
    JackTestClient probe("mirelume-listener");
    ASSERT_TRUE(probe.Ok());

    app_testing::AppProcess app;
    std::filesystem::create_directories(app.settingsFolder());
    ASSERT_TRUE(iplug::ReplaceFileAtomically(app.settingsFile(),
                                             "[audio]\ndriver=2\n\n[midi]\nindev=virtual input\n"
                                             "outdev=virtual output\n"));
    app.start({}, xserver.Display());
    ASSERT_TRUE(probe.WaitForPort("Mirelume:outport 1", 20s)) << app.errors();
    ASSERT_TRUE(probe.WaitForPort("RtMidi Output Client:From Mirelume", 10s)) << app.errors();
    ASSERT_TRUE(ConnectWithin(probe, "RtMidi Output Client:From Mirelume", probe.MidiInName()));
    const std::string window = desktop.WaitFor("Mirelume", 20s);
    ASSERT_FALSE(window.empty()) << app.errors();
    const int height = desktop.Height(window);
    ASSERT_GE(height, 760);
    const int discY = height - 760 + 682;

    const double scale = app_testing::AppProcess::timeScale();
    const auto second = std::chrono::milliseconds(static_cast<int>(1000 * scale));
    EXPECT_EQ(NoteOns(probe), 0u) << "the auto-player starts stopped";
    desktop.Click(window, 100, discY);
    EXPECT_TRUE(WaitUntil([&] { return NoteOns(probe) > 0; }, second)) << app.errors();
    // Several steps at the default 120 beats per minute.
    EXPECT_TRUE(WaitUntil([&] { return NoteOns(probe) >= 3; }, 5 * second));

    // Elsewhere on the disc: a pointer already in place never reports the move `--sync` waits for.
    desktop.Click(window, 96, discY);
    // Stopped once a second and a half of frames has passed without a note-on; then none follows.
    ASSERT_TRUE(WaitUntil([&] { return probe.Now() > LastNoteOnFrame(probe) + 72000; }, 10 * second));
    const std::size_t stopped = NoteOns(probe);
    ASSERT_TRUE(probe.WaitForFrames(probe.Now() + 48000, 10 * second));
    EXPECT_EQ(NoteOns(probe), stopped);

    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    const app_testing::Outcome run = app.wait(5s);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
}

} // namespace
