#pragma once
// An X server of the test's own: `Xvfb -displayfd <fd> -screen 0 1920x1080x24 -noreset -nolisten tcp`
// (or the screen given) on a free display number, started on construction and stopped by its pid on
// destruction. No window manager runs on it. Without -noreset the server resets whenever its last client
// leaves (a test's xdotool or xwininfo call), and a program connecting just then is refused.
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class XvfbServer {
public:
    explicit XvfbServer(const std::string& screen = "1920x1080x24") {
        // The server picks a free display number itself and reports it on a pipe: no race with
        // other tests (or people) starting X servers at the same time.
        int report[2];
        if (::pipe(report) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            const std::string fd = std::to_string(report[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-noreset",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(report[1]);
        std::string number;
        char c = 0;
        // Xvfb writes the number and a newline once it accepts connections.
        while (::read(report[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(report[0]);
        if (pid_ > 0 && !number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
            display_ = ":" + number;
            ready_ = true;
        }
    }
    ~XvfbServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Ready() const { return ready_; }
    const std::string& Display() const { return display_; }

private:
    std::string display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace testsupport
