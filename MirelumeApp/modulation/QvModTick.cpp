/*
 * Runs a repeating timer while there are listeners and gives each listener called in a firing the
 * same time. listen() starts the timer if it is idle and returns a handle; cancelling, overwriting
 * or destroying that handle removes the listener, and removing the last one stops the timer.
 */
#include "modulation/QvModTick.h"

#include <utility>
#include <vector>

namespace MirelumeApp {

QvModTick& QvModTick::miniature() {
    // Never destroyed: widgets may stop listening while the program exits.
    static auto* tick = new QvModTick();
    return *tick;
}

QvModTick& QvModTick::preview() {
    static auto* tick = new QvModTick();
    return *tick;
}

double QvModTick::now() { return static_cast<double>(foundation::uptime()) * 1e-9; }

QvModTick::Listening::Listening(Listening&& other) noexcept
    : tick_(std::exchange(other.tick_, nullptr)), id_(other.id_) {}

QvModTick::Listening& QvModTick::Listening::operator=(Listening&& other) noexcept {
    if (this != &other) {
        cancel();
        tick_ = std::exchange(other.tick_, nullptr);
        id_ = other.id_;
    }
    return *this;
}

QvModTick::Listening::~Listening() { cancel(); }

void QvModTick::Listening::cancel() {
    // The pointer is cleared before the removal, so a second cancel, or the destructor of a
    // moved-from handle, does nothing.
    if (tick_) std::exchange(tick_, nullptr)->remove(id_);
}

QvModTick::Listening QvModTick::listen(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    if (!timer_.active()) {
        // Sets the time at the start, so that time() is current even before the first firing.
        time_ = now();
        timer_ = foundation::MainQueue::main().startTimer(1.0 / kHz, [this] { fire(); });
    }
    return Listening(this, id);
}

void QvModTick::remove(int id) {
    listeners_.erase(id);
    if (listeners_.empty()) timer_.cancel();
}

void QvModTick::fire() {
    time_ = now();
    // A listener may stop listening (or make another listen) while it is called.
    std::vector<int> ids;
    ids.reserve(listeners_.size());
    for (const auto& entry : listeners_) ids.push_back(entry.first);
    // Works from the copied ids: a listener removed during this firing is skipped, and one added
    // during it waits for the next.
    for (const int id : ids) {
        const auto it = listeners_.find(id);
        if (it != listeners_.end()) {
            // The copy keeps the function alive if the listener removes its own entry while
            // running.
            const Listener listener = it->second;
            listener(time_);
        }
    }
}

} // namespace MirelumeApp
