/*
 * Turns SIGINT and SIGTERM into event-loop callbacks: the handler writes one byte to a pipe, and a
 * socket notifier reads it and calls back once per byte.
 */
#include "QuitSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace mirelume::app {
namespace {

int gSignalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe.
void OnQuitSignal(int) {
    // The interrupted code may still need its errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool InstallQuitSignals(QObject* parent, std::function<void()> onSignal) {
    // A later call reuses the pipe. It is non-blocking, so a full pipe cannot hang the handler.
    if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal = std::move(onSignal)] {
        char bytes[16];
        // A failed read gives -1 and skips the loop.
        const ssize_t got = ::read(gSignalPipe[0], bytes, sizeof bytes);
        for (ssize_t i = 0; i < got; ++i) onSignal();
    });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace mirelume::app
