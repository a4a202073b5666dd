// The real program on an X server of the test's own (Xvfb, no window manager): where the window
// lands, that the desktop's keys reach its menus, that a drag across the gliss ribbon plays, and
// that the sound browser survives whatever stands in the user's preset folder.
#include "AppProcess.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <functional>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// Runs a command and returns its standard output.
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        ::pclose(pipe);
    }
    return text;
}

bool HasProgram(const char* name) { return !Output(std::string("command -v ") + name).empty(); }

using Xvfb = testsupport::XvfbServer;

// The integer after "<name>:" in xwininfo's report, or -1. Read by hand: std::regex trips the
// sanitizer build's uninitialised-value warnings inside the standard library.
int Field(const std::string& info, const char* name) {
    const std::string key = std::string(name) + ":";
    const auto at = info.find(key);
    if (at == std::string::npos) return -1;
    std::size_t i = at + key.size();
    while (i < info.size() && (info[i] == ' ' || info[i] == '\t')) ++i;
    const std::size_t start = i;
    if (i < info.size() && info[i] == '-') ++i;
    while (i < info.size() && info[i] >= '0' && info[i] <= '9' && i - start < 9) ++i;
    const std::string digits = info.substr(start, i - start);
    return digits.empty() || digits == "-" ? -1 : std::stoi(digits);
}

// Polls `probe` until it answers something or the program ends; a loaded machine may take many
// seconds to bring the window up, so the limit is generous and the loop ends early only on exit.
std::string WaitForWindow(app_testing::AppProcess& app, const std::function<std::string()>& probe) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::string answer;
    while (answer.empty() && !app.finished() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        answer = probe();
    }
    return answer;
}

TEST(AppUnderXvfb, WindowIsCentredAndClosesOnSigterm) {
    if (!HasProgram("Xvfb") || !HasProgram("xwininfo")) GTEST_SKIP() << "Xvfb and xwininfo are needed";
    Xvfb server;
    ASSERT_TRUE(server.Ready());

    app_testing::AppProcess app;
    app.start({"--no-io"}, server.Display());

    const std::string query = "DISPLAY=" + server.Display() + " xwininfo -name Mirelume 2>/dev/null";
    const std::string info = WaitForWindow(app, [&] {
        const std::string answer = Output(query);
        // Qt creates the window at 1 × 1 before it sizes and maps it.
        return answer.find("IsViewable") == std::string::npos ? std::string() : answer;
    });
    ASSERT_GT(Field(info, "Height"), 760) << info << app.wait(1s).errors;
    const int height = Field(info, "Height");
    EXPECT_EQ(Field(info, "Width"), 1280);
    EXPECT_EQ(Field(info, "Absolute upper-left X"), 320);
    EXPECT_EQ(Field(info, "Absolute upper-left Y"), (1080 - height) / 2);

    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    const app_testing::Outcome run = app.wait(3s);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
}

TEST(AppUnderXvfb, KeysReachTheMenusOfTheFocusedWindow) {
    if (!HasProgram("Xvfb") || !HasProgram("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
    Xvfb server;
    ASSERT_TRUE(server.Ready());
    app_testing::AppProcess app;
    app.start({"--no-io"}, server.Display());

    const std::string x = "DISPLAY=" + server.Display() + " ";
    // Only a mapped window can take the focus: the X server refuses it to one found by name before
    // Qt has mapped it.
    std::string window = WaitForWindow(app, [&] {
        return Output(x + "xdotool search --onlyvisible --name '^Mirelume$' 2>/dev/null | head -n 1");
    });
    ASSERT_FALSE(window.empty()) << app.wait(1s).errors;
    window.erase(window.find_last_not_of("\n") + 1);
    // Gives a window the focus and makes sure it took it (a loaded machine may be slow to): the
    // keys go to the focused window, as Qt ignores synthetic events sent to a window.
    const auto focus = [&](const std::string& id) {
        for (int i = 0; i < 100; ++i) {
            Output(x + "xdotool windowfocus --sync " + id + " 2>/dev/null");
            const std::string now = Output(x + "xdotool getwindowfocus 2>/dev/null");
            if (now.substr(0, now.find_last_not_of("\n") + 1) == id) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    const auto question = [&] {
        const std::string id =
            Output(x + "xdotool search --onlyvisible --name '^Screenshot Saved$' 2>/dev/null | head -n 1");
        return id.substr(0, id.find_last_not_of("\n") + 1);
    };
    ASSERT_TRUE(focus(window));
    Output(x + "xdotool key ctrl+shift+s");

    bool saved = false;
    std::string asked;
    for (int i = 0; i < 200 && !(saved && !asked.empty()); ++i) {
        std::this_thread::sleep_for(50ms);
        for (const auto& entry : std::filesystem::directory_iterator(app.temporary()))
            if (entry.path().filename().string().rfind("Mirelume_screenshot_", 0) == 0) saved = true;
        asked = question();
    }
    EXPECT_TRUE(saved);
    ASSERT_FALSE(asked.empty());
    // Escape answers No; once the question is gone the main window takes Quit.
    ASSERT_TRUE(focus(asked));
    Output(x + "xdotool key Escape");
    for (int i = 0; i < 200 && !asked.empty(); ++i) {
        std::this_thread::sleep_for(50ms);
        asked = question();
    }
    EXPECT_TRUE(asked.empty()) << "Escape left the question open";
    ASSERT_TRUE(focus(window));
    Output(x + "xdotool key ctrl+q");
    const app_testing::Outcome run = app.wait(5s);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
}

TEST(AppUnderXvfb, WithoutSoundCardsTheAudioErrorIsShownAndTheWindowStillOpens) {
    if (!HasProgram("Xvfb") || !HasProgram("xdotool") || std::filesystem::exists("/dev/snd"))
        GTEST_SKIP() << "needs Xvfb, xdotool and a machine without sound cards";
    Xvfb server;
    ASSERT_TRUE(server.Ready());
    app_testing::AppProcess app;
    app.start({}, server.Display()); // fresh settings: the ALSA driver

    const std::string x = "DISPLAY=" + server.Display() + " ";
    std::string box;
    for (int i = 0; i < 200 && box.empty(); ++i) {
        std::this_thread::sleep_for(50ms);
        box = Output(x + "xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -n 1");
    }
    ASSERT_FALSE(box.empty());
    box.erase(box.find_last_not_of("\n") + 1);
    Output(x + "xdotool windowfocus --sync " + box + " key Return");

    // Qt also keeps an unmapped 1 x 1 leader window of the application's name: look for a visible one.
    std::string window;
    for (int i = 0; i < 200 && window.empty(); ++i) {
        std::this_thread::sleep_for(50ms);
        window = Output(x + "xdotool search --onlyvisible --name '^Mirelume$' 2>/dev/null | head -n 1");
    }
    ASSERT_FALSE(window.empty());
    window.erase(window.find_last_not_of("\n") + 1);
    const std::string info = Output(x + "xwininfo -id " + window);
    EXPECT_EQ(Field(info, "Width"), 1280) << info;
    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    const app_testing::Outcome run = app.wait(3s);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
}

TEST(AppUnderXvfb, CtrlShiftFMaximisesTheHeroAndEscapeRestoresIt) {
    if (!HasProgram("Xvfb") || !HasProgram("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
    Xvfb server;
    ASSERT_TRUE(server.Ready());
    app_testing::AppProcess app;
    app.start({"--no-io"}, server.Display());
    const std::string x = "DISPLAY=" + server.Display() + " ";
    std::string window = WaitForWindow(app, [&] {
        return Output(x + "xdotool search --onlyvisible --name '^Mirelume$' 2>/dev/null | head -n 1");
    });
    ASSERT_FALSE(window.empty()) << app.wait(1s).errors;
    window.erase(window.find_last_not_of("\n") + 1);
    bool focused = false;
    for (int i = 0; i < 100 && !focused; ++i) {
        Output(x + "xdotool windowfocus --sync " + window + " 2>/dev/null");
        const std::string now = Output(x + "xdotool getwindowfocus 2>/dev/null");
        focused = now.substr(0, now.find_last_not_of("\n") + 1) == window;
        if (!focused) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(focused);

    // The editor suite keeps the maximised hero: read until it says what the key asked for.
    const auto suite = app.settingsFolder() / "com.brackwell.mirelume.desktop.json";
    const auto waitForFlag = [&](const char* value) {
        const std::string wanted = std::string("\"orvane.desktop.vizMaximized\": ") + value;
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(suite);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (text.find(wanted) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    Output(x + "xdotool key ctrl+shift+f");
    EXPECT_TRUE(waitForFlag("true"));
    Output(x + "xdotool key Escape");
    EXPECT_TRUE(waitForFlag("false"));
    app.terminate();
    EXPECT_EQ(app.wait(10s).status, std::optional(0));
}

TEST(AppUnderXvfb, TheGearMapsTheSettingsPopoverAsAPopupAndEscapeUnmapsIt) {
    if (!HasProgram("Xvfb") || !HasProgram("xdotool") || !HasProgram("xwininfo"))
        GTEST_SKIP() << "Xvfb, xdotool and xwininfo are needed";
    Xvfb server;
    ASSERT_TRUE(server.Ready());
    app_testing::AppProcess app;
    app.start({"--no-io"}, server.Display());
    const std::string x = "DISPLAY=" + server.Display() + " ";
    std::string window = WaitForWindow(app, [&] {
        return Output(x + "xdotool search --onlyvisible --name '^Mirelume$' 2>/dev/null | head -n 1");
    });
    ASSERT_FALSE(window.empty()) << app.wait(1s).errors;
    window.erase(window.find_last_not_of("\n") + 1);
    // The editor sits under the menu bar; in the 1280 x 760 studio layout the gear is the chrome
    // row's last item: 17 wide at its right padding (x 1255 to 1271), centred in the 38-high row.
    const std::string info = Output(x + "xwininfo -id " + window);
    const int menuBar = Field(info, "Height") - 760;
    ASSERT_GE(menuBar, 0) << info;
    // The popover: a 360 x 560 panel under its 8-point arrow, an override-redirect window of the
    // program's own.
    const auto popover = [&] {
        const std::string tree = Output(x + "xwininfo -root -tree 2>/dev/null");
        const auto at = tree.find("360x568+");
        if (at == std::string::npos) return std::string();
        const auto start = tree.rfind("0x", at);
        return tree.substr(start, tree.find(' ', start) - start);
    };
    std::string id;
    for (int i = 0; i < 200 && id.empty(); ++i) {
        // Clicked again until it shows: a click that arrives before the editor is laid out misses.
        if (i % 20 == 0)
            Output(x + "xdotool mousemove --window " + window + " 1263 " + std::to_string(menuBar + 19) +
                   " click 1");
        std::this_thread::sleep_for(50ms);
        id = popover();
    }
    ASSERT_FALSE(id.empty()) << Output(x + "xwininfo -root -tree");
    const std::string popup = Output(x + "xwininfo -id " + id);
    EXPECT_NE(popup.find("Map State: IsViewable"), std::string::npos) << popup;
    EXPECT_NE(popup.find("Override Redirect State: yes"), std::string::npos) << popup;
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(window));
    const std::string owner = Output(x + "xprop -id " + id + " WM_TRANSIENT_FOR 2>/dev/null");
    EXPECT_NE(owner.find(std::string("# ") + hex), std::string::npos)
        << owner << "a popup of the editor's window";

    Output(x + "xdotool key Escape");
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        std::this_thread::sleep_for(50ms);
        const std::string now = Output(x + "xwininfo -id " + id + " 2>&1");
        gone = now.find("IsViewable") == std::string::npos;
    }
    EXPECT_TRUE(gone) << "Escape left the popover mapped";
    app.terminate();
    EXPECT_EQ(app.wait(10s).status, std::optional(0));
}

TEST(AppUnderXvfb, AScreenshotRunLeavesTheUserPresetFolder) {
    app_testing::AppProcess app;
    const auto picture = app.work() / "shot.png";
    app.start({"--no-io", "--screenshot", picture.string()});
    const app_testing::Outcome run = app.wait(60s);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
    EXPECT_GT(std::filesystem::file_size(picture), 0u);
    const auto data = app.settingsFolder().parent_path().parent_path() / "data";
    EXPECT_TRUE(std::filesystem::is_directory(data / "Mirelume" / "Presets"));
}

// The editor (1280 × 760, below the window's menu bar) holds the studio layout, whose gliss ribbon
// spans x 140 … 1264, y 688 … 750: a drag across it with the route log on prints a GLISS line for
// every event, the first one the new touch's, and the program still ends cleanly.
TEST(AppUnderXvfb, ADragAcrossTheRibbonPrintsItsGlissLines) {
    if (!HasProgram("Xvfb") || !HasProgram("xdotool") || !HasProgram("xwininfo"))
        GTEST_SKIP() << "Xvfb, xdotool and xwininfo are needed";
    Xvfb server;
    ASSERT_TRUE(server.Ready());
    app_testing::AppProcess app;
    app.environment = {{"QV_D4_ROUTE_LOG", "1"}};
    app.start({"--no-io"}, server.Display());
    const std::string x = "DISPLAY=" + server.Display() + " ";
    std::string window = WaitForWindow(app, [&] {
        return Output(x + "xdotool search --onlyvisible --name '^Mirelume$' 2>/dev/null | head -n 1");
    });
    ASSERT_FALSE(window.empty()) << app.wait(1s).errors;
    window.erase(window.find_last_not_of("\n") + 1);
    ASSERT_TRUE(app.waitForOutput("LAYOUTV2", 30s)) << app.output();
    const int height = Field(Output(x + "xwininfo -id " + window), "Height");
    ASSERT_GE(height, 760);
    const std::string y = std::to_string(height - 760 + 719); // the ribbon's middle row
    const auto at = [&](int editorX) {
        return " mousemove --sync --window " + window + " " + std::to_string(editorX) + " " + y;
    };
    Output(x + "xdotool" + at(300) + " mousedown 1" + at(420) + at(700) + " mouseup 1");

    // 300 and 700 in the editor are 160 and 560 on the ribbon; the window system may fold the
    // movements between into one.
    ASSERT_TRUE(app.waitForOutput(" x=560.0 ", 20s)) << app.output();
    std::vector<std::string> lines;
    std::istringstream out(app.output());
    for (std::string line; std::getline(out, line);)
        if (line.rfind("[QV-D4-ROUTE] GLISS ", 0) == 0) lines.push_back(line);
    ASSERT_GE(lines.size(), 2u) << app.output();
    EXPECT_EQ(lines.front(),
              "[QV-D4-ROUTE] GLISS mode=NOTES fixed=false down=true x=160.0 rawDx=0.00 dx=0.00 vel=80");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find("mode=NOTES fixed=false down=false x="), std::string::npos) << lines[i];
    }
    EXPECT_NE(lines.back().find(" x=560.0 rawDx="), std::string::npos) << lines.back();

    app.terminate();
    const app_testing::Outcome run = app.wait(10s);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
}

} // namespace

namespace {

// The popover of the sound browser: a 380 x 560 panel under its 8-point arrow, an override-redirect
// window of the program's own; its id, or nothing while none is mapped.
std::string BrowserPopover(const std::string& x) {
    const std::string tree = Output(x + "xwininfo -root -tree 2>/dev/null");
    const auto at = tree.find("380x568+");
    if (at == std::string::npos) return {};
    const auto start = tree.rfind("0x", at);
    return tree.substr(start, tree.find(' ', start) - start);
}

} // namespace

// A named pipe, a link to an endless device and a 60 MB file among the user's presets: clicking the
// sound's name opens the browser at once, the bad presets are listed with their reasons, and the
// window still answers (Escape closes the browser, the program ends cleanly when asked).
TEST(AppUnderXvfb, TheSoundBrowserListsUnusablePresetsAndKeepsAnswering) {
    if (!HasProgram("Xvfb") || !HasProgram("xdotool") || !HasProgram("xwininfo"))
        GTEST_SKIP() << "Xvfb, xdotool and xwininfo are needed";
    app_testing::AppProcess app;
    const auto presets = app.settingsFolder().parent_path().parent_path() / "data" / "Mirelume" / "Presets";
    std::filesystem::create_directories(presets);
    std::ofstream(presets / "Alpha.json") << "{\"bloom\": 0.45}";
    ASSERT_EQ(::mkfifo((presets / "Bravo Pipe.json").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", presets / "Charlie Zero.json");
    std::ofstream(presets / "Delta Huge.json") << "{}";
    std::filesystem::resize_file(presets / "Delta Huge.json", 60'000'000);

    Xvfb server;
    ASSERT_TRUE(server.Ready());
    app.start({"--no-io"}, server.Display());
    const std::string x = "DISPLAY=" + server.Display() + " ";
    std::string window = WaitForWindow(app, [&] {
        return Output(x + "xdotool search --onlyvisible --name '^Mirelume$' 2>/dev/null | head -n 1");
    });
    ASSERT_FALSE(window.empty()) << app.wait(1s).errors;
    window.erase(window.find_last_not_of("\n") + 1);
    const int menuBar = Field(Output(x + "xwininfo -id " + window), "Height") - 760;
    ASSERT_GE(menuBar, 0);

    // The sound's name stands at the chrome row's start, between the two chevrons.
    std::string id;
    for (int i = 0; i < 400 && id.empty(); ++i) {
        // Clicked again until it shows: a click that arrives before the editor is laid out misses.
        if (i % 20 == 0)
            Output(x + "xdotool mousemove --window " + window + " 70 " + std::to_string(menuBar + 19) +
                   " click 1");
        std::this_thread::sleep_for(50ms);
        id = BrowserPopover(x);
    }
    ASSERT_FALSE(id.empty()) << "the browser never showed\n" << app.errors();

    const auto logged = [&](const std::string& line) {
        for (int i = 0; i < 400; ++i) {
            if (app.errors().find(line) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    EXPECT_TRUE(logged("Mirelume: preset \"Bravo Pipe\" cannot be read: it is a named pipe")) << app.errors();
    EXPECT_TRUE(logged("Mirelume: preset \"Charlie Zero\" cannot be read: it is a device")) << app.errors();
    EXPECT_TRUE(logged("Mirelume: preset \"Delta Huge\" cannot be read: it is larger than 1048576 bytes"))
        << app.errors();
    EXPECT_EQ(app.errors().find("\"Alpha\""), std::string::npos) << app.errors();

    // Still answering: Escape closes the browser, and the program ends cleanly when asked.
    Output(x + "xdotool key Escape");
    bool gone = false;
    for (int i = 0; i < 400 && !gone; ++i) {
        std::this_thread::sleep_for(50ms);
        gone = Output(x + "xwininfo -id " + id + " 2>&1").find("IsViewable") == std::string::npos;
    }
    EXPECT_TRUE(gone) << "Escape left the browser mapped";
    app.terminate();
    const app_testing::Outcome run = app.wait(10s);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
}
