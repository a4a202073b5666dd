#include "JackServer.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testing_support {
namespace {

// The child dies with the test: a crashed test must not leave a server behind in CI.
pid_t Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        // The server's chatter would bury the test's own output.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

bool WaitExited(pid_t pid, std::chrono::milliseconds limit, int* status) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// JACK lists its servers in eight places on the machine. A server frees its place as it stops;
// one killed keeps it until a server of the same name starts. Once eight killed servers hold them
// all, no server starts on the machine ("Too many servers already active"): a process whose last
// server of its name was killed starts one more as it ends and stops it cleanly.
std::atomic<bool> gPlaceHeld{false};

struct PlaceReturn {
    ~PlaceReturn() {
        if (gPlaceHeld.load()) {
            JackServer stoppedCleanly;
        }
    }
} gPlaceReturn;

// jack_wait's answer alone was seen to come from a server that refused the very next client on a
// loaded machine; a server counts as up once a client of this process has opened and closed on it.
bool AcceptsClients() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        jack_status_t status{};
        if (jack_client_t* client = jack_client_open("mirelume-server-check", JackNoStartServer, &status)) {
            jack_client_close(client);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

} // namespace

JackServer::JackServer() : name_("mirelume-test-" + std::to_string(::getpid())) {
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    // A long client timeout: on a loaded machine (CI on two cores, parallel tests) a client that
    // misses a few 5 ms cycles would otherwise be thrown out ("JACK server has been closed"). A
    // host such as Ardour may hold its process callback while it builds a session and its
    // plug-ins, which on two cores shared with a parallel build can outlast ten seconds.
    // A server that does not come up is tried again for a while: on a machine shared with other
    // test runs all eight of JACK's server places can be taken for a moment.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int attempt = 0; !ready_ && (attempt == 0 || std::chrono::steady_clock::now() < end); ++attempt) {
        if (attempt > 0) {
            Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        pid_ = Spawn({"jackd", "-t", "60000", "-n", name_, "-d", "dummy", "-r", "48000", "-p", "256"});
        if (pid_ < 0) return;
        const pid_t waiter = Spawn({"jack_wait", "-s", name_, "-w", "-t", "10"});
        int status = 0;
        ready_ = waiter > 0 && WaitExited(waiter, std::chrono::seconds(12), &status) && WIFEXITED(status) &&
                 WEXITSTATUS(status) == 0 && AcceptsClients();
    }
    if (ready_) gPlaceHeld = false;
}

bool JackServer::Alive() const {
    if (pid_ <= 0) return false;
    // Looks without reaping, so the destructor still finds its child to stop.
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void JackServer::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    ready_ = false;
    gPlaceHeld = true;
}

JackServer::~JackServer() { Stop(); }

void JackServer::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    if (!WaitExited(pid_, std::chrono::seconds(3), &status)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        gPlaceHeld = true;
    }
    pid_ = -1;
}

} // namespace testing_support
