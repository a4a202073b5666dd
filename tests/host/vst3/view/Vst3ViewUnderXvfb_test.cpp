// The plug-in's editor view in our test host's window on an X server of the test's own: the host
// program embeds the view three times while audio runs, captures its window and unloads the
// module; this test reads its report, its errors and the picture it took.
#include "Png.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct HostRun {
    int status = -1;
    std::string report, errors;
};

HostRun RunViewHost(const std::string& display, const std::string& picture) {
    const std::string errors = picture + ".stderr";
    // The host must be done well within the test's time: a hang is a failure, not a stuck CI.
    const std::string command = "QV_D4_ROUTE_LOG=1 DISPLAY=" + display +
                                " timeout 150 '" VIEW_HOST_PATH "' '" MIRELUME_FX_BUNDLE "' '" + picture +
                                "' 2>'" + errors + "'";
    HostRun run;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            run.report += buffer;
        }
        const int raw = ::pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    run.errors = ReadFile(errors);
    std::filesystem::remove(errors);
    return run;
}

TEST(Vst3ViewUnderXvfb, TheEditorViewEmbedsRepeatedlyWhileAudioRunsAndTheModuleUnloadsCleanly) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Xvfb is needed";
    }
    testsupport::XvfbServer server;
    ASSERT_TRUE(server.Ready());
    std::filesystem::create_directories(MIRELUME_PICTURES_DIR);
    const std::string picture = MIRELUME_PICTURES_DIR "/vst3-editor-view.png";
    std::filesystem::remove(picture);

    const HostRun run = RunViewHost(server.Display(), picture);
    EXPECT_EQ(run.status, 0) << run.report << run.errors;
    EXPECT_EQ(run.report.find("FAILED"), std::string::npos) << run.report;
    // Every step reported (a crash midway leaves the last lines out).
    for (const char* step :
         {"ok attached without a display is refused", "ok nothing created without a run loop",
          "ok createView(\"other\") is null", "ok getSize is 1280 x 760",
          "ok 800 x 600 is raised to 1100 x 700", "ok 3000 x 2000 is lowered to 2560 x 1600",
          "ok at least 95 % of the window is no longer red (cycle 3)",
          "ok no child window left after removed (cycle 3)", "ok process kept running (cycle 3)",
          "ok the same view attaches again", "ok after a second load the editor shows again",
          "ok no X error on the host's connection", "0 checks failed"}) {
        EXPECT_NE(run.report.find(step), std::string::npos) << step << "\n" << run.report;
    }
    // The editor opens on the studio layout's full arrangement and keeps it at the host's smallest
    // size.
    EXPECT_NE(run.report.find("[QV-D4-ROUTE] LAYOUTV2 size=(1280.0, 760.0) mode=full"), std::string::npos)
        << run.report;
    EXPECT_NE(run.report.find("[QV-D4-ROUTE] LAYOUTV2 size=(1100.0, 700.0) mode=full"), std::string::npos)
        << run.report;
    EXPECT_NE(run.report.find("ok the top rows show the editor's background (cycle 1)"), std::string::npos);
    // The chrome's settings popover opened from the host's loop, then the view removed with it open.
    if (std::system("command -v xdotool >/dev/null 2>&1") == 0) {
        EXPECT_NE(run.report.find("ok a click on the gear opens the settings popover"), std::string::npos)
            << run.report;
        EXPECT_NE(run.report.find("ok no popover window left after removed with it open"), std::string::npos)
            << run.report;
    }
    EXPECT_NE(run.report.find("ok the visualizer shows at the hero's centre (cycle 1)"), std::string::npos);
    // Qt reports the X errors of its own connection on standard error.
    EXPECT_EQ(run.errors.find("X error"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("qt.qpa.xcb: X server replied with error"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("QXcbConnection: XCB error"), std::string::npos) << run.errors;

    // The picture, read back on its own: the window's size, and the view's pixels over the red.
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(testhost::ReadPng(picture, width, height, pixels)) << picture;
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 760);
    std::size_t red = 0;
    for (std::uint32_t p : pixels) {
        red += p == 0xFF0000;
    }
    EXPECT_LE(static_cast<double>(red), 0.05 * static_cast<double>(pixels.size()));
}

} // namespace
