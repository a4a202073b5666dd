// The effect's editor in our test host's window on an X server of the test's own, a sine of peak
// 0.5 playing into both inputs: the host program finds the chrome bar's input meter in its capture.
#include "Png.h"
#include "XvfbServer.h"

#include "OrvaneKit/OrvanePresetParams.h"
#include "qvstate/EditorStateTail.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

TEST(Vst3InputMeterUnderXvfb, AHalfScaleSineShowsAHalfFullMeterWithItsTickInTheChromeRow) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is needed";
    testsupport::XvfbServer server;
    ASSERT_TRUE(server.Ready());
    std::filesystem::create_directories(MIRELUME_PICTURES_DIR);
    const std::string picture = MIRELUME_PICTURES_DIR "/vst3-editor-input-meter.png";
    std::filesystem::remove(picture);
    const std::string stateFile = picture + ".state";
    const std::string command = "DISPLAY=" + server.Display() + " timeout 150 '" INPUT_METER_HOST_PATH "' '" +
                                MIRELUME_FX_BUNDLE "' '" + picture + "' '" + stateFile + "' 2>/dev/null";
    std::string report;
    int status = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) report += buffer;
        const int raw = ::pclose(pipe);
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    EXPECT_EQ(status, 0) << report;
    for (const char* step :
         {"ok attached", "ok a 6-point-high accent run in the chrome row",
          "ok the run is 44 +- 3 points wide", "ok the peak tick sits at the run's end",
          "ok no other accent run that wide in the chrome row", "ok removed", "0 checks failed"})
        EXPECT_NE(report.find(step), std::string::npos) << step << "\n" << report;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(testhost::ReadPng(picture, width, height, pixels)) << picture;

    // The fresh instance's state after its editor came and went: the editor document it keeps is
    // the effect's starting patch (layer mode 1, resonator level 1, only the first head on).
    std::ifstream in(stateFile, std::ios::binary);
    const std::vector<char> state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(stateFile);
    constexpr int kTailAt = 652; // after the 71 parameters and the session block
    ASSERT_GT(state.size(), static_cast<std::size_t>(kTailAt));
    iplug::IByteChunk chunk;
    chunk.PutBytes(state.data(), static_cast<int>(state.size()));
    std::vector<std::uint8_t> document;
    ASSERT_GT(qvstate::readEditorStateTail(chunk, kTailAt, document), kTailAt);
    ASSERT_FALSE(document.empty());
    auto patch = OrvaneKit::OrvanePresetParams::decode(
        std::string_view(reinterpret_cast<const char*>(document.data()), document.size()));
    ASSERT_TRUE(patch.hasValue());
    EXPECT_EQ(patch->parallelMode, 1);
    EXPECT_FLOAT_EQ(patch->resonatorLevel, 1.0f);
    EXPECT_EQ(patch->headEnabled, (std::vector<bool>{true, false, false}));
}

} // namespace
