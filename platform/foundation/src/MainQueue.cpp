/*
 * Runs jobs and repeating timers on one thread, in turns. Posting puts an entry into a map ordered
 * by due time and then by sequence number, and wakes the driver; `runDue` takes out what is due,
 * and a timer queues itself again after each firing. The driver supplies the clock and decides
 * when turns happen: `ManualDriver` steps a clock of its own, `LoopDriver` sleeps until the next
 * due time or a wake. The queue's lock covers only the bookkeeping and is released before a job
 * runs or a driver is called, so jobs may post or clear.
 */
#include "foundation/MainQueue.h"

#include <chrono>
#include <cmath>
#include <condition_variable>

namespace foundation {

namespace {

std::int64_t steadyNanoseconds() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Seconds from callers become whole nanoseconds; nonsense (negative, NaN) means "now", and huge
// values stop at about three centuries so the sum with the clock cannot overflow.
std::int64_t delayNanoseconds(double seconds) noexcept {
    if (!(seconds > 0.0)) return 0;
    constexpr double kMaxSeconds = 1e10;
    return std::llround(std::fmin(seconds, kMaxSeconds) * 1e9);
}

// The interval must stay above zero: `fireTimer` divides by it and counts firings up until one
// lies in the future, which a zero interval would never reach.
constexpr double kMinTimerInterval = 1e-3;

} // namespace

namespace detail {

// A repeating timer's schedule: firing k is due at origin + k × interval, computed from the origin
// each time so that rounding never accumulates (15 firings of 1/15 s land exactly on 1 s).
struct TimerState {
    std::mutex mutex;
    std::shared_ptr<Job> job; // released on cancel, so the job's captures go at once
    std::atomic<bool> cancelled{false};
    std::int64_t origin = 0;
    double intervalNs = 0.0;
    std::int64_t firing = 0;

    // With an interval of 1/15 s, firing 1 is due at 66,666,667 ns and firing 3 at exactly
    // 200,000,000 ns; adding the rounded interval three times would give 200,000,001.
    std::int64_t dueOf(std::int64_t k) const noexcept {
        return origin + std::llround(static_cast<double>(k) * intervalNs);
    }
    // The job is moved out under the lock but destroyed after it is released, so a destructor
    // among its captures may cancel this timer again without deadlock.
    void cancel() noexcept {
        std::shared_ptr<Job> released;
        {
            std::lock_guard lock(mutex);
            cancelled.store(true);
            released = std::move(job);
        }
    }
};

} // namespace detail

std::int64_t uptime() noexcept { return MainQueue::main().now(); }

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

// The timer's queued entry stays in the map until it comes due, when `runDue` throws it away.
void Timer::cancel() noexcept {
    if (state_) {
        state_->cancel();
        state_.reset();
    }
}

bool Timer::active() const noexcept { return state_ && !state_->cancelled.load(); }

MainQueue::MainQueue() : mainThread_(std::this_thread::get_id()) {}

MainQueue::~MainQueue() = default;

MainQueue& MainQueue::main() {
    static MainQueue queue;
    return queue;
}

// The sequence number keeps entries with the same due time in posting order and tells `runDue`
// which ones were added during its turn.
void MainQueue::enqueue(std::int64_t due, Entry entry) {
    std::shared_ptr<MainQueueDriver> driver;
    {
        std::lock_guard lock(mutex_);
        entries_.emplace(Key{due, nextSequence_++}, std::move(entry));
        driver = driver_;
    }
    // Outside the lock: a driver may call back into the queue while it arranges its turn.
    if (driver) driver->wake();
}

void MainQueue::post(Job job) {
    if (job) enqueue(now(), Entry{std::move(job), nullptr});
}

void MainQueue::postAfter(double seconds, Job job) {
    if (job) enqueue(now() + delayNanoseconds(seconds), Entry{std::move(job), nullptr});
}

Timer MainQueue::startTimer(double intervalSeconds, Job job, bool fireNow) {
    if (!job) return Timer{};
    auto state = std::make_shared<detail::TimerState>();
    const double interval =
        std::isfinite(intervalSeconds) ? std::fmax(intervalSeconds, kMinTimerInterval) : kMinTimerInterval;
    state->job = std::make_shared<Job>(std::move(job));
    state->origin = now();
    state->intervalNs = interval * 1e9;
    // With `fireNow` the first firing is number 0, due at the origin itself; otherwise it is
    // number 1, one interval later.
    state->firing = fireNow ? 0 : 1;
    enqueue(state->dueOf(state->firing), Entry{{}, state});
    return Timer{state};
}

bool MainQueue::isMainThread() const noexcept { return mainThread_.load() == std::this_thread::get_id(); }

// The calling thread becomes the main thread. The wake covers entries queued before this driver
// came; a null driver puts the queue back on the steady clock.
void MainQueue::installDriver(std::shared_ptr<MainQueueDriver> driver) {
    {
        std::lock_guard lock(mutex_);
        driver_ = driver;
    }
    mainThread_.store(std::this_thread::get_id());
    if (driver) driver->wake();
}

std::int64_t MainQueue::now() const noexcept {
    std::shared_ptr<MainQueueDriver> driver;
    {
        std::lock_guard lock(mutex_);
        driver = driver_;
    }
    return driver ? driver->now() : steadyNanoseconds();
}

// Entries of cancelled timers count too, so a driver may wake for a turn that runs nothing.
std::optional<std::int64_t> MainQueue::nextDue() const {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) return std::nullopt;
    return entries_.begin()->first.first;
}

bool MainQueue::inTurn() const {
    std::lock_guard lock(mutex_);
    return inTurn_;
}

// A job that runs its own event loop is still inside a turn, and `runDue` would refuse to start
// another. Clearing the flag lets the inner loop run jobs; the destructor restores it for the
// outer turn.
MainQueue::NestedLoop::NestedLoop(MainQueue& queue) : queue_(queue) {
    std::shared_ptr<MainQueueDriver> driver;
    {
        std::lock_guard lock(queue_.mutex_);
        heldTurn_ = queue_.inTurn_;
        queue_.inTurn_ = false;
        driver = queue_.driver_;
    }
    // The driver armed nothing while the job's turn ran: what is waiting may be due already.
    if (driver) driver->wake();
}

MainQueue::NestedLoop::~NestedLoop() {
    std::lock_guard lock(queue_.mutex_);
    queue_.inTurn_ = heldTurn_;
}

// A timer waiting in the map does not fire again after this, since its next firing is queued only
// by `fireTimer`.
void MainQueue::clear() {
    std::map<Key, Entry> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(entries_);
    }
    // The jobs' captures are destroyed here, outside the lock, in case they post.
}

std::size_t MainQueue::runDue() {
    mainThread_.store(std::this_thread::get_id());
    const std::int64_t time = now();
    std::uint64_t turnEnd = 0;
    {
        std::lock_guard lock(mutex_);
        if (inTurn_) return 0;
        inTurn_ = true;
        // Entries numbered from here on wait for the next turn, so a job that keeps posting itself
        // cannot hold this one forever: if `turnEnd` is 7, a job posted during the turn gets 7 or
        // more and is skipped.
        turnEnd = nextSequence_;
    }
    std::size_t ran = 0;
    for (;;) {
        Entry entry;
        {
            std::lock_guard lock(mutex_);
            // The search restarts from the front each time because the job just run may have added
            // or removed entries while the lock was free.
            auto it = entries_.begin();
            while (it != entries_.end() && it->first.first <= time && it->first.second >= turnEnd) ++it;
            if (it == entries_.end() || it->first.first > time) {
                inTurn_ = false;
                break;
            }
            entry = std::move(it->second);
            entries_.erase(it);
        }
        if (entry.timer) {
            if (entry.timer->cancelled.load()) continue;
            fireTimer(entry.timer);
        } else {
            entry.job();
        }
        ++ran;
    }
    return ran;
}

void MainQueue::fireTimer(const std::shared_ptr<detail::TimerState>& timer) {
    std::shared_ptr<Job> job;
    {
        std::lock_guard lock(timer->mutex);
        // This second owner keeps the function alive while it runs, even if the job cancels its
        // own timer.
        job = timer->job;
    }
    if (!job) return;
    (*job)();
    if (timer->cancelled.load()) return;
    // The next firing keeps the schedule; firings missed during a stall collapse into this one.
    const std::int64_t time = now();
    // At a 100 ms interval, if firing 3 ends 750 ms after the origin, firing 4 (400 ms) is already
    // past: the division gives 7, due at 700 ms, and the loop moves on to 8, due at 800 ms.
    std::int64_t next = timer->firing + 1;
    if (timer->dueOf(next) <= time) {
        next = static_cast<std::int64_t>(
            std::floor(static_cast<double>(time - timer->origin) / timer->intervalNs));
        while (timer->dueOf(next) <= time) ++next;
    }
    timer->firing = next;
    enqueue(timer->dueOf(next), Entry{{}, timer});
}

// --- Manual driver --------------------------------------------------------------------------------

struct ManualDriver::Clock : MainQueueDriver {
    std::atomic<std::int64_t> time{0};
    std::int64_t now() const noexcept override { return time.load(); }
    void wake() noexcept override {}
};

// Entries queued earlier carry times from another clock, which mean nothing on one that starts at
// zero, so they are dropped. The destructor clears for the same reason in reverse.
ManualDriver::ManualDriver(MainQueue& queue) : queue_(queue), clock_(std::make_shared<Clock>()) {
    queue_.installDriver(clock_);
    queue_.clear();
}

ManualDriver::~ManualDriver() {
    queue_.installDriver(nullptr);
    queue_.clear();
}

std::int64_t ManualDriver::now() const noexcept { return clock_->time.load(); }

// Runs turns until nothing is due at the present time, including jobs posted by those turns.
// Inside a turn it must return at once: `runDue` would run nothing and the loop would never end.
std::size_t ManualDriver::runPending() {
    std::size_t ran = 0;
    if (queue_.inTurn()) return 0;
    for (;;) {
        const auto due = queue_.nextDue();
        if (!due || *due > clock_->time.load()) return ran;
        ran += queue_.runDue();
    }
}

// Steps from one due time to the next, so each job sees the clock at its own time: advancing 1 s
// over a 0.4 s timer started now fires it at 0.4 and 0.8, then leaves the clock at 1.0. Called
// from within a job, it only moves the clock.
void ManualDriver::advance(double seconds) {
    const std::int64_t target = clock_->time.load() + delayNanoseconds(seconds);
    for (; !queue_.inTurn();) {
        const auto due = queue_.nextDue();
        if (!due || *due > target) break;
        if (*due > clock_->time.load()) clock_->time.store(*due);
        queue_.runDue();
    }
    clock_->time.store(target);
}

// --- Loop driver ----------------------------------------------------------------------------------

struct LoopDriver::Waker : MainQueueDriver {
    std::mutex mutex;
    std::condition_variable wakeup;
    // Remembers a wake that arrives while the loop is not waiting, which the condition variable
    // alone would lose.
    bool woken = false;
    bool quit = false;

    std::int64_t now() const noexcept override { return steadyNanoseconds(); }
    void wake() noexcept override {
        {
            std::lock_guard lock(mutex);
            woken = true;
        }
        wakeup.notify_all();
    }
};

LoopDriver::LoopDriver(MainQueue& queue) : queue_(queue), waker_(std::make_shared<Waker>()) {
    queue_.installDriver(waker_);
}

LoopDriver::~LoopDriver() { queue_.installDriver(nullptr); }

void LoopDriver::run() { pumpUntil(std::nullopt); }

// Zero or negative seconds still run one turn, as the deadline is checked after `runDue`.
void LoopDriver::runFor(double seconds) { pumpUntil(steadyNanoseconds() + delayNanoseconds(seconds)); }

void LoopDriver::quit() noexcept {
    {
        std::lock_guard lock(waker_->mutex);
        waker_->quit = true;
    }
    waker_->wakeup.notify_all();
}

void LoopDriver::pumpUntil(std::optional<std::int64_t> deadline) {
    for (;;) {
        // Runs without the waker's mutex, since a job that posts calls `wake`, which locks it.
        queue_.runDue();
        std::unique_lock lock(waker_->mutex);
        if (waker_->quit) {
            // The request is used up here, so it ends one loop and a later `run` can start afresh.
            waker_->quit = false;
            return;
        }
        std::int64_t now = steadyNanoseconds();
        if (deadline && now >= *deadline) return;
        // This takes the queue's lock while holding the waker's. The queue must therefore call
        // `wake` only after releasing its own lock, or two threads could deadlock.
        std::optional<std::int64_t> wakeAt = queue_.nextDue();
        if (deadline && (!wakeAt || *deadline < *wakeAt)) wakeAt = deadline;
        // Something is due already, for example a job posted by the turn just run, so the next
        // turn starts without sleeping.
        if (wakeAt && *wakeAt <= now) continue;
        const auto ready = [&] { return waker_->woken || waker_->quit; };
        if (wakeAt)
            waker_->wakeup.wait_for(lock, std::chrono::nanoseconds(*wakeAt - now), ready);
        else
            waker_->wakeup.wait(lock, ready);
        waker_->woken = false;
    }
}

} // namespace foundation
