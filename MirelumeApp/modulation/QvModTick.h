#pragma once
// The shared 15 Hz schedules of the live modulation pictures: one for the rail's miniatures and
// one for the detail's preview strip and the route rows' contributions. Each is one repeating timer
// on the main queue, started when its first listener arrives and stopped when the last goes, so a
// hidden editor costs nothing. Every listener of a firing is called with the same time (seconds on
// the main queue's clock; only differences between ticks matter to the traces).
#include <foundation/MainQueue.h>

#include <functional>
#include <map>
#include <memory>

namespace MirelumeApp {

class QvModTick {
public:
    static constexpr double kHz = 15.0;
    using Listener = std::function<void(double time)>;

    // The schedule the rail's miniatures share.
    static QvModTick& miniature();
    // The schedule of the slot detail's preview strip and the route contributions.
    static QvModTick& preview();

    // Listening lasts as long as the returned handle.
    class Listening {
    public:
        Listening() = default;
        Listening(Listening&& other) noexcept;
        Listening& operator=(Listening&& other) noexcept;
        Listening(const Listening&) = delete;
        Listening& operator=(const Listening&) = delete;
        ~Listening();
        void cancel();

    private:
        friend class QvModTick;
        Listening(QvModTick* tick, int id) : tick_(tick), id_(id) {}
        QvModTick* tick_ = nullptr;
        int id_ = 0;
    };
    [[nodiscard]] Listening listen(Listener listener);

    // The time of the last firing (the clock's time before the first).
    double time() const { return time_; }
    static double now();
    std::size_t listenerCount() const { return listeners_.size(); }
    bool running() const { return timer_.active(); }

private:
    QvModTick() = default;
    void remove(int id);
    void fire();

    std::map<int, Listener> listeners_;
    int nextId_ = 1;
    double time_ = 0.0;
    foundation::Timer timer_;
};

} // namespace MirelumeApp
