#pragma once
// Starts the real `mirelume` program offscreen, with its settings, data, cache and temporary
// folders below a folder of the test's own, and waits for it with a time limit.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace app_testing {

struct Outcome {
    std::optional<int> status; // none when it had to be killed
    std::string errors;        // its standard error
};

class AppProcess {
public:
    AppProcess() {
        std::random_device random;
        root_ = std::filesystem::temp_directory_path() /
                ("mirelume_app_" + std::to_string(::getpid()) + "_" + std::to_string(random()));
        for (const char* kind : {"config", "data", "cache", "tmp", "work"})
            std::filesystem::create_directories(root_ / kind);
    }
    ~AppProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    std::filesystem::path settingsFolder() const { return root_ / "config" / "Mirelume"; }
    std::filesystem::path settingsFile() const { return settingsFolder() / "settings.ini"; }
    std::filesystem::path work() const { return root_ / "work"; }
    std::filesystem::path temporary() const { return root_ / "tmp"; }
    pid_t pid() const { return pid_; }

    // The program started: the build tree's, unless a test starts another copy (an installed one).
    std::string program = MIRELUME_APP_PATH;
    // Variables set in the program's environment besides the folders (name, value).
    std::vector<std::pair<std::string, std::string>> environment;
    // Run the program as an ordinary user ("nobody", owning the test's folders) when the test runs
    // as root, so file permissions hold for it as they do for a user.
    bool asOrdinaryUser = false;

    // Starts the program in the work folder: offscreen, or on the X display given.
    void start(const std::vector<std::string>& args, const std::string& display = {}) {
        ended_.reset();
        const std::filesystem::path errors = root_ / "stderr.txt";
        const std::filesystem::path output = root_ / "stdout.txt";
        const bool dropRoot = asOrdinaryUser && ::geteuid() == 0;
        if (dropRoot) {
            // Everything below the test's folder becomes theirs, as a user's own files are (a file of
            // mode 000 stays unreadable to its owner).
            std::error_code ignored;
            bool owned = ::lchown(root_.c_str(), kNobody, kNobody) == 0;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
                owned = ::lchown(entry.path().c_str(), kNobody, kNobody) == 0 && owned;
            if (!owned) std::fprintf(stderr, "cannot give %s to the ordinary user\n", root_.c_str());
        }
        pid_ = ::fork();
        if (pid_ != 0) return;
        if (::chdir(work().c_str()) != 0) ::_exit(126);
        if (display.empty()) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        } else {
            ::unsetenv("QT_QPA_PLATFORM");
            ::setenv("DISPLAY", display.c_str(), 1);
        }
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) ::dup2(fd, STDERR_FILENO);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) ::dup2(out, STDOUT_FILENO);
        if (dropRoot && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(125);
        std::vector<char*> argv{program.data()};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }

    // Whether the program has ended (its status is kept for `wait`).
    bool finished() {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
        }
        return pid_ <= 0;
    }

    // Limits only bound a failing case, so a slow build (the sanitizers on a loaded machine) may
    // stretch them: MIRELUME_TEST_TIME_SCALE multiplies every limit here (1 to 20, default 1).
    static double timeScale() {
        const char* text = std::getenv("MIRELUME_TEST_TIME_SCALE");
        const double scale = text ? std::strtod(text, nullptr) : 1.0;
        return std::isfinite(scale) ? std::clamp(scale, 1.0, 20.0) : 1.0;
    }
    static std::chrono::steady_clock::time_point deadlineAfter(std::chrono::milliseconds limit) {
        return std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit * timeScale());
    }

    // Waits for the program to end; kills it when `limit` passes first.
    Outcome wait(std::chrono::milliseconds limit) {
        Outcome run;
        const auto deadline = deadlineAfter(limit);
        int status = 0;
        while (pid_ > 0) {
            if (finished()) break;
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        run.status = ended_;
        std::ifstream in(root_ / "stderr.txt");
        std::ostringstream text;
        text << in.rdbuf();
        run.errors = text.str();
        return run;
    }

    // What the program has written to its standard output so far.
    std::string output() const {
        std::ifstream in(root_ / "stdout.txt");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // What the program has written to its standard error so far; it keeps running.
    std::string errors() const {
        std::ifstream in(root_ / "stderr.txt");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits until the standard output holds `text`; false when `limit` passes first or the
    // program ends without it.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds limit) {
        const auto deadline = deadlineAfter(limit);
        while (std::chrono::steady_clock::now() < deadline) {
            if (output().find(text) != std::string::npos) return true;
            if (finished()) return output().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Asks the program to end as a session manager would.
    void terminate() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }

    Outcome runToEnd(const std::vector<std::string>& args) {
        start(args);
        return wait(std::chrono::seconds(20));
    }

private:
    static constexpr uid_t kNobody = 65534;
    std::filesystem::path root_;
    pid_t pid_ = -1;
    std::optional<int> ended_;
};

} // namespace app_testing
