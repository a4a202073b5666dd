// The hosted editor follows the host's transport: with "auto.followHost" true in the standard
// preferences of the test's config folder, our host program attaches the editor on an X server of
// the test's own, plays and stops its transport at 97 BPM, and reports the auto-player's note-ons
// in the plug-in's MIDI output.
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Vst3FollowHostUnderXvfb, TheAutoPlayerPlaysWhileTheHostDoes) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is needed";
    testsupport::XvfbServer server;
    ASSERT_TRUE(server.Ready());
    char pattern[] = "/tmp/mirelume-follow-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path config = pattern;
    std::filesystem::create_directories(config / "Mirelume");
    std::ofstream(config / "Mirelume" / "com.Brackwell.app.Mirelume.json") << R"({"auto.followHost": true})";

    const std::string command = "DISPLAY=" + server.Display() + " XDG_CONFIG_HOME='" + config.string() +
                                "' timeout 120 '" FOLLOW_HOST_PATH "' '" MIRELUME_FX_BUNDLE "' 2>&1";
    std::string report;
    int status = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) report += buffer;
        const int raw = ::pclose(pipe);
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::filesystem::remove_all(config);
    EXPECT_EQ(status, 0) << report;
    for (const char* step :
         {"ok the editor attaches", "ok nothing plays while the host is stopped",
          "ok auto-player note-ons within 0.5 s of playing", "ok the note-ons end once the host stopped",
          "ok and stay away", "0 checks failed"})
        EXPECT_NE(report.find(step), std::string::npos) << step << "\n" << report;
}

} // namespace
