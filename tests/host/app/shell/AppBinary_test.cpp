// The real `mirelume` program, started as a user or a script would start it, offscreen, with its
// settings and temporary folders in a folder of the test's own.
#include "AppProcess.h"
#include "AppState.h"
#include "SettingsFile.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class AppBinary : public ::testing::Test {
protected:
    app_testing::AppProcess app;
    std::filesystem::path work() const { return app.work(); }
    std::filesystem::path settingsFile() const { return app.settingsFile(); }
    app_testing::Outcome runToEnd(const std::vector<std::string>& args) { return app.runToEnd(args); }
};

// The editor's recording session purges the take folder when it is made: entries last changed
// more than a week ago go, younger ones stay.
TEST_F(AppBinary, OpeningTheEditorPurgesTakesOlderThanAWeek) {
    const fs::path takes =
        app.settingsFolder().parent_path().parent_path() / "data" / "Mirelume" / "Recordings";
    fs::create_directories(takes);
    const auto now = std::chrono::system_clock::now();
    const std::vector<std::pair<std::string, int>> entries{
        {"take-OLD.caf", 8}, {"take-OLD.vizrec", 8}, {"take-NEW.caf", 6}, {"take-NEW.clockanchor", 6}};
    for (const auto& [name, days] : entries) {
        std::ofstream(takes / name) << "x";
        const std::time_t when = std::chrono::system_clock::to_time_t(now - std::chrono::hours(24 * days));
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (takes / name).c_str(), times, 0), 0);
    }
    const app_testing::Outcome run = runToEnd({"--no-io", "--screenshot", "out.png"});
    ASSERT_EQ(run.status, std::optional(0)) << run.errors;
    for (const auto& [name, days] : entries) EXPECT_EQ(fs::exists(takes / name), days < 7) << name;
}

TEST_F(AppBinary, ScreenshotModeWritesTheEditorAreaAndAFreshSettingsFile) {
    const app_testing::Outcome run = runToEnd({"--no-io", "--screenshot", "out.png"});
    ASSERT_EQ(run.status, std::optional(0)) << run.errors;

    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString((work() / "out.png").string()), "PNG"));
    EXPECT_EQ(picture.width(), 1280);
    EXPECT_EQ(picture.height(), 760);
    // The editor's hero is the visualizer, in the studio layout's first row (480 × 436 at 380, 38):
    // its clear colour shows around the cloud's particles.
    long long clear = 0;
    for (int y = 38; y < 38 + 436; ++y)
        for (int x = 380; x < 380 + 480; ++x) clear += picture.pixelColor(x, y) == QColor(9, 10, 15);
    EXPECT_GT(clear, 480LL * 436 / 2);

    const auto settings = iplug::ReadWholeFile(settingsFile());
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(*settings, iplug::WriteSettingsText(iplug::AppState{}));
    // Nothing but the picture lands in the work folder, and no temporary file stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 1);
}

TEST_F(AppBinary, CommandLineDecidesWhereThePictureGoes) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
    };
    const Case cases[] = {
        {{"--screenshot", "a.png"}, "a.png"},
        {{"--screenshot", "--no-io"}, "--no-io"}, // the argument after --screenshot is the path
        {{"-x", "--screenshot", "b.png", "-y"}, "b.png"},
    };
    for (const Case& c : cases) {
        const app_testing::Outcome run = runToEnd(c.args);
        EXPECT_EQ(run.status, std::optional(0)) << c.file << ": " << run.errors;
        EXPECT_TRUE(fs::is_regular_file(work() / c.file)) << c.file;
        EXPECT_GT(fs::file_size(work() / c.file), 1000u) << c.file;
    }
}

TEST_F(AppBinary, AFailedScreenshotIsReportedWithStatusOne) {
    const app_testing::Outcome run = runToEnd({"--screenshot", "missing/folder/c.png"});
    EXPECT_EQ(run.status, std::optional(1));
    EXPECT_NE(run.errors.find("Failed to save screenshot: missing/folder/c.png"), std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(work() / "missing"));
}

TEST_F(AppBinary, TerminationSignalClosesTheApplicationNormally) {
    app.start({"--no-io"});
    // Give the window time to open, then ask the application to end as a script's kill would.
    for (int i = 0; i < 100 && !fs::exists(settingsFile()); ++i) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    const app_testing::Outcome run = app.wait(10s);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
}

} // namespace
