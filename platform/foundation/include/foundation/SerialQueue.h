#pragma once
// A serial queue: one thread of its own that runs the jobs posted to it one after another, in
// posting order, and repeating timers whose handlers run on that thread between jobs. Takes and
// exports use one per kind of work (draining the recording ring, writing the take's audio,
// encoding telemetry frames), so file writing never runs on the main thread or the audio thread.
//
// Destroying a queue runs every job already posted (timers stop), then joins its thread.
// Never for the audio thread (locks, allocation).
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace foundation {

class SerialQueue;

namespace detail {
struct SerialTimerState;
}

// A repeating timer on a serial queue. `cancel` called on the queue's own thread guarantees that
// no handler runs afterwards; from another thread, a handler already running finishes. Destroying
// the handle cancels the timer.
class SerialQueueTimer {
public:
    SerialQueueTimer() = default;
    ~SerialQueueTimer() { cancel(); }
    SerialQueueTimer(SerialQueueTimer&&) noexcept = default;
    SerialQueueTimer& operator=(SerialQueueTimer&& other) noexcept;
    SerialQueueTimer(const SerialQueueTimer&) = delete;
    SerialQueueTimer& operator=(const SerialQueueTimer&) = delete;

    void cancel() noexcept;
    bool active() const noexcept;

private:
    friend class SerialQueue;
    explicit SerialQueueTimer(std::shared_ptr<detail::SerialTimerState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::SerialTimerState> state_;
};

class SerialQueue {
public:
    // `label` names the queue ("com.brackwell.mirelume.recording.audio"); its thread gets
    // `threadName`, or the label's last part, cut to the 15 characters Linux allows.
    explicit SerialQueue(std::string label, std::string threadName = {});
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    const std::string& threadName() const { return threadName_; }
    // Whether the caller runs on this queue's thread.
    bool isCurrent() const noexcept { return std::this_thread::get_id() == thread_.get_id(); }

    // Any thread: runs `job` after everything posted before it.
    void async(std::function<void()> job);
    // Any thread: runs `job` after everything posted before it and returns when it has run. On the
    // queue's own thread it runs at once.
    void sync(const std::function<void()>& job);

    // A repeating timer: first firing after `firstSeconds`, then every `periodSeconds` (at least
    // 1 ms). `leewaySeconds` is how late a firing may come; the queue fires as soon as it can.
    [[nodiscard]] SerialQueueTimer startTimer(double firstSeconds, double periodSeconds, double leewaySeconds,
                                              std::function<void()> handler);

private:
    struct State;

    std::string label_;
    std::string threadName_;
    // Shared with the thread, which may outlive the queue object when a job drops the queue's
    // last owner (it then finishes what was posted and ends).
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace foundation
