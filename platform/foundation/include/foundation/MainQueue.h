#pragma once
// The main-thread queue: jobs posted from any thread run one after another on the one thread that
// pumps the queue, in time order and, for equal times, in posting order. What pumps it is a driver:
// the manual driver with a fake clock in tests, the loop driver for programs without a GUI toolkit,
// and (installed from higher layers through `installDriver`) the application's event loop or the
// plug-in host's run loop.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace foundation {

using Job = std::function<void()>;

// Monotonic clock in nanoseconds. It is the installed driver's clock, so a test's manual driver
// fakes it for every clock that reads it.
std::int64_t uptime() noexcept;

// What a driver gives the queue: a clock, and a way to be told that a turn may be due sooner.
class MainQueueDriver {
public:
    virtual ~MainQueueDriver() = default;
    // Nanoseconds on the driver's monotonic clock.
    virtual std::int64_t now() const noexcept = 0;
    // Called from any thread after a job was posted or a timer armed: the earliest due time may
    // have moved, so the driver should arrange a turn (`MainQueue::runDue`) on its thread.
    virtual void wake() noexcept = 0;
};

namespace detail {
struct TimerState;
}

// A repeating timer; destroying the handle or calling `cancel` stops it for good.
class Timer {
public:
    Timer() = default;
    ~Timer() { cancel(); }
    Timer(Timer&& other) noexcept = default;
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void cancel() noexcept;
    bool active() const noexcept;

private:
    friend class MainQueue;
    explicit Timer(std::shared_ptr<detail::TimerState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::TimerState> state_;
};

class MainQueue {
public:
    MainQueue();
    ~MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    // The process's main queue.
    static MainQueue& main();

    // Any thread.
    void post(Job job);
    void postAfter(double seconds, Job job);
    // Fires every `intervalSeconds` (at least 1 ms), first at once when `fireNow`, else after one
    // interval. After a stall it fires once and keeps its original schedule.
    [[nodiscard]] Timer startTimer(double intervalSeconds, Job job, bool fireNow = false);
    // Whether the caller is the thread that pumps this queue (the thread that installed the
    // driver or last ran a turn; before either, the thread that made the queue).
    bool isMainThread() const noexcept;

    // Driver side. `installDriver(nullptr)` returns to the real clock with nobody pumping.
    void installDriver(std::shared_ptr<MainQueueDriver> driver);
    std::int64_t now() const noexcept;
    // Due time of the earliest waiting job, if any.
    std::optional<std::int64_t> nextDue() const;
    // One turn: runs the jobs due now that were waiting when the turn began, and returns how many
    // ran. Jobs they post wait for a later turn; a turn started from inside a job runs nothing
    // (unless the job holds a `NestedLoop`).
    std::size_t runDue();
    // Drops every waiting job (timers included).
    void clear();
    // Whether a turn is running (the caller is then inside a job).
    bool inTurn() const;

    // Held by a job while it runs a nested event loop (a modal dialog waiting for the user): the
    // jobs and timers falling due meanwhile run in that loop's turns, as they would if the job had
    // returned, instead of waiting seconds for the user's answer. Main thread, inside a job; the
    // job's own turn goes on once it is gone.
    class NestedLoop {
    public:
        explicit NestedLoop(MainQueue& queue = MainQueue::main());
        ~NestedLoop();
        NestedLoop(const NestedLoop&) = delete;
        NestedLoop& operator=(const NestedLoop&) = delete;

    private:
        MainQueue& queue_;
        bool heldTurn_ = false;
    };

private:
    struct Entry {
        Job job;
        std::shared_ptr<detail::TimerState> timer;
    };
    using Key = std::pair<std::int64_t, std::uint64_t>; // due time, posting number

    void enqueue(std::int64_t due, Entry entry);
    void fireTimer(const std::shared_ptr<detail::TimerState>& timer);

    mutable std::mutex mutex_;
    std::map<Key, Entry> entries_;
    std::uint64_t nextSequence_ = 0;
    std::shared_ptr<MainQueueDriver> driver_;
    std::atomic<std::thread::id> mainThread_;
    bool inTurn_ = false;
};

// Test driver: a fake clock that moves only when told to. While it lives it is the queue's driver;
// the queue starts empty at time 0 and is emptied again when the driver goes, so no test leaves
// jobs behind for the next. The constructing thread becomes the queue's main thread.
class ManualDriver {
public:
    explicit ManualDriver(MainQueue& queue = MainQueue::main());
    ~ManualDriver();
    ManualDriver(const ManualDriver&) = delete;
    ManualDriver& operator=(const ManualDriver&) = delete;

    std::int64_t now() const noexcept;
    double nowSeconds() const noexcept { return static_cast<double>(now()) * 1e-9; }
    // Moves the clock forward, running every firing that falls due on the way at its own time, so
    // a 1/15 s timer fires 15 times in `advance(1.0)`. Called from inside a job it only moves the
    // clock, which is how a test makes a job stall.
    void advance(double seconds);
    // Runs turns until nothing is due at the current time; returns how many jobs ran (none when
    // called from inside a job).
    std::size_t runPending();

private:
    struct Clock;
    MainQueue& queue_;
    std::shared_ptr<Clock> clock_;
};

// Real-clock driver for programs without a GUI toolkit (command-line tools, tests against real
// devices): `run` pumps the queue on the calling thread until `quit`. Installed while it lives.
class LoopDriver {
public:
    explicit LoopDriver(MainQueue& queue = MainQueue::main());
    ~LoopDriver();
    LoopDriver(const LoopDriver&) = delete;
    LoopDriver& operator=(const LoopDriver&) = delete;

    // Pumps until `quit` is called (from a job or another thread).
    void run();
    // Pumps for `seconds` of real time, or until `quit`.
    void runFor(double seconds);
    // Any thread. Ends the current `run`/`runFor`; a later call pumps again.
    void quit() noexcept;

private:
    struct Waker;
    void pumpUntil(std::optional<std::int64_t> deadline);

    MainQueue& queue_;
    std::shared_ptr<Waker> waker_;
};

} // namespace foundation
