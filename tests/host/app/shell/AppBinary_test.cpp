// The real `mirelume` program, started as a user or a script would start it, offscreen, with its
// settings and temporary folders in a folder of the test's own.
#include "AppState.h"
#include "SettingsFile.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Outcome {
    std::optional<int> status; // none when it had to be killed
    std::string errors;
};

class AppBinary : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        root_ = fs::temp_directory_path() /
                ("mirelume_app_" + std::to_string(::getpid()) + "_" + std::to_string(random()));
        fs::create_directories(root_ / "config");
        fs::create_directories(root_ / "tmp");
        fs::create_directories(root_ / "work");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path settingsFile() const { return root_ / "config" / "Mirelume" / "settings.ini"; }
    fs::path work() const { return root_ / "work"; }

    // Starts the program in the work folder; `whileRunning` (if any) gets its pid.
    pid_t start(const std::vector<std::string>& args) {
        const fs::path errors = root_ / "stderr.txt";
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(work().c_str()) != 0) ::_exit(126);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
            ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) ::dup2(fd, STDERR_FILENO);
            std::vector<char*> argv{const_cast<char*>(MIRELUME_APP_PATH)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(MIRELUME_APP_PATH, argv.data());
            ::_exit(127);
        }
        return pid;
    }

    Outcome wait(pid_t pid, std::chrono::milliseconds limit) {
        Outcome run;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                if (WIFEXITED(status))
                    run.status = WEXITSTATUS(status);
                else
                    run.status = 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        std::ifstream in(root_ / "stderr.txt");
        std::ostringstream text;
        text << in.rdbuf();
        run.errors = text.str();
        return run;
    }

    Outcome runToEnd(const std::vector<std::string>& args) { return wait(start(args), 20s); }

    fs::path root_;
};

TEST_F(AppBinary, ScreenshotModeWritesTheEditorAreaAndAFreshSettingsFile) {
    const Outcome run = runToEnd({"--no-io", "--screenshot", "out.png"});
    ASSERT_EQ(run.status, std::optional(0)) << run.errors;

    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString((work() / "out.png").string()), "PNG"));
    EXPECT_EQ(picture.width(), 1280);
    EXPECT_EQ(picture.height(), 760);
    // The placeholder's background at a corner, away from the centred name.
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(13, 14, 16));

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
        const Outcome run = runToEnd(c.args);
        EXPECT_EQ(run.status, std::optional(0)) << c.file << ": " << run.errors;
        EXPECT_TRUE(fs::is_regular_file(work() / c.file)) << c.file;
        EXPECT_GT(fs::file_size(work() / c.file), 1000u) << c.file;
    }
}

TEST_F(AppBinary, AFailedScreenshotIsReportedWithStatusOne) {
    const Outcome run = runToEnd({"--screenshot", "missing/folder/c.png"});
    EXPECT_EQ(run.status, std::optional(1));
    EXPECT_NE(run.errors.find("Failed to save screenshot: missing/folder/c.png"), std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(work() / "missing"));
}

TEST_F(AppBinary, TerminationSignalClosesTheApplicationNormally) {
    const pid_t pid = start({"--no-io"});
    // Give the window time to open, then ask the application to end as a script's kill would.
    for (int i = 0; i < 100 && !fs::exists(settingsFile()); ++i) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const Outcome run = wait(pid, 3s);
    EXPECT_EQ(run.status, std::optional(0)) << run.errors;
}

} // namespace
