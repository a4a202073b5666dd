/*
 * Runs jobs and timer handlers one at a time on a single worker thread. async queues a job under
 * the state's mutex and wakes the worker, sync also waits for the job to finish, and startTimer
 * adds a timer served by the same loop. Waiting jobs go ahead of due timers. The worker shares
 * ownership of the state, which therefore outlives a queue object released from inside a job. On
 * destruction the queued jobs still run, then the thread ends without looking at the timers.
 */
#include "foundation/SerialQueue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace foundation {

using Clock = std::chrono::steady_clock;

namespace detail {
struct SerialTimerState {
    // Atomic because cancel sets it without taking the queue's mutex.
    std::atomic<bool> cancelled{false};
    Clock::time_point due; // guarded by the queue's mutex
    Clock::duration period{};
    std::function<void()> handler;
};
} // namespace detail

struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::vector<std::shared_ptr<detail::SerialTimerState>> timers;
    bool stopping = false;

    void run(const std::string& threadName);
};

namespace {
std::string shortName(const std::string& label, const std::string& given) {
    std::string name = given;
    if (name.empty()) {
        const auto dot = label.find_last_of('.');
        name = dot == std::string::npos ? label : label.substr(dot + 1);
    }
    // Linux allows 15 bytes and a terminating NUL for a thread name and rejects longer ones.
    if (name.size() > 15) name.resize(15);
    return name;
}

Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}
} // namespace

SerialQueueTimer& SerialQueueTimer::operator=(SerialQueueTimer&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

// Does not wait: a handler already running goes on to its end, and the worker drops the timer on a
// later pass.
void SerialQueueTimer::cancel() noexcept {
    if (state_) {
        state_->cancelled.store(true);
        state_.reset();
    }
}

bool SerialQueueTimer::active() const noexcept { return state_ && !state_->cancelled.load(); }

SerialQueue::SerialQueue(std::string label, std::string threadName)
    : label_(std::move(label)), threadName_(shortName(label_, threadName)),
      state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_, name = threadName_] { state->run(name); });
}

SerialQueue::~SerialQueue() {
    {
        // Setting the flag under the mutex keeps the worker from missing it between its check and
        // its wait.
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    if (isCurrent()) {
        thread_.detach(); // a job dropped the queue's last owner; the thread ends after that job
    } else {
        thread_.join();
    }
}

void SerialQueue::async(std::function<void()> job) {
    // Once the job is queued it may run and release the queue's last owner at once, so nothing
    // after the push may touch this object.
    const std::shared_ptr<State> state = state_;
    {
        std::lock_guard lock(state->mutex);
        state->jobs.push_back(std::move(job));
    }
    state->wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& job) {
    // Waiting on the queue's own thread would never end, so the job runs at once, ahead of those
    // queued.
    if (isCurrent()) {
        job();
        return;
    }
    struct Done {
        std::mutex mutex;
        std::condition_variable signal;
        bool done = false;
    };
    // Shared because the worker still uses the signal after the waiter may have woken and
    // returned.
    auto done = std::make_shared<Done>();
    async([&job, done] {
        job();
        {
            std::lock_guard lock(done->mutex);
            done->done = true;
        }
        done->signal.notify_all();
    });
    std::unique_lock lock(done->mutex);
    done->signal.wait(lock, [&] { return done->done; });
}

SerialQueueTimer SerialQueue::startTimer(double firstSeconds, double periodSeconds, double /*leewaySeconds*/,
                                         std::function<void()> handler) {
    auto timer = std::make_shared<detail::SerialTimerState>();
    timer->due = Clock::now() + seconds(std::max(firstSeconds, 0.0));
    // A period of zero would keep the catch-up loop in run from ever ending.
    timer->period = seconds(std::max(periodSeconds, 0.001));
    timer->handler = std::move(handler);
    {
        std::lock_guard lock(state_->mutex);
        state_->timers.push_back(timer);
    }
    state_->wake.notify_one();
    return SerialQueueTimer(timer);
}

void SerialQueue::State::run(const std::string& threadName) {
    ::pthread_setname_np(::pthread_self(), threadName.c_str());
    std::unique_lock lock(mutex);
    for (;;) {
        std::erase_if(timers, [](const auto& t) { return t->cancelled.load(); });
        if (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr; // what the job held goes before the next one runs
            lock.lock();
            continue;
        }
        if (stopping) return;
        const auto now = Clock::now();
        std::shared_ptr<detail::SerialTimerState> due;
        auto next = Clock::time_point::max();
        for (const auto& timer : timers) {
            // Only the earliest due timer fires per pass, so new jobs get their turn between two
            // handlers.
            if (timer->due <= now && (!due || timer->due < due->due)) due = timer;
            next = std::min(next, timer->due);
        }
        // Due at 10.0 s with a period of 1 s and seen at 12.5 s, the handler runs once and is next
        // due at 13.0 s.
        if (due) {
            // A late firing keeps the timer's schedule and does not repeat the firings it missed.
            while (due->due <= now) due->due += due->period;
            lock.unlock();
            // The timer may have been cancelled since the sweep at the top of the loop.
            if (!due->cancelled.load()) due->handler();
            due.reset();
            lock.lock();
            continue;
        }
        if (next == Clock::time_point::max()) {
            wake.wait(lock);
        } else {
            wake.wait_until(lock, next);
        }
    }
}

} // namespace foundation
