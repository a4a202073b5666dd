/*
 * Tests a queue that runs its jobs one after another on a thread of its own, together with the
 * timers that fire on that thread. async posts a job and returns, while sync posts one and waits,
 * which also makes it a way to let earlier jobs finish before results are read. Results that are
 * read without going through the queue are atomics or are guarded by a mutex. Timing checks use
 * lower bounds or polling, so a slow machine does not break them.
 */
#include "foundation/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

using foundation::SerialQueue;
using foundation::SerialQueueTimer;

namespace {
// Waits for a condition, never for a fixed time (tests run on loaded machines).
template <class F> bool eventually(F condition, double timeoutSeconds = 30.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!condition()) {
        // The deadline is looked at only after the condition has failed, so one that is met late
        // but before the next check still counts.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

TEST(SerialQueue, JobsFromManyThreadsRunOneAtATimeInEachPostersOrder) {
    SerialQueue queue("com.brackwell.mirelume.recording.audio");
    EXPECT_EQ(queue.label(), "com.brackwell.mirelume.recording.audio");
    // Without an explicit name the thread is called after the last dotted part of the label.
    EXPECT_EQ(queue.threadName(), "audio");
    std::vector<std::pair<int, int>> ran; // touched on the queue only
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> posters;
    for (int p = 0; p < 4; ++p)
        posters.emplace_back([&, p] {
            for (int i = 0; i < 500; ++i)
                queue.async([&, p, i] {
                    // fetch_add returns the count before this job entered; anything but 0 means
                    // another job was still inside.
                    if (inside.fetch_add(1) != 0) overlapped = true;
                    ran.emplace_back(p, i);
                    inside.fetch_sub(1);
                });
        });
    // After the joins the 2000 jobs are queued, so the sync below runs behind them and sees the
    // full list.
    for (auto& t : posters) t.join();
    std::size_t count = 0;
    std::vector<int> last(4, -1);
    bool ordered = true;
    queue.sync([&] {
        count = ran.size();
        for (const auto& [p, i] : ran) {
            // Starting from -1, each poster's numbers must rise by exactly one, so a lost, doubled
            // or swapped job is noticed. Posters may interleave freely.
            if (i != last[static_cast<std::size_t>(p)] + 1) ordered = false;
            last[static_cast<std::size_t>(p)] = i;
        }
    });
    EXPECT_EQ(count, 2000u);
    EXPECT_TRUE(ordered);
    EXPECT_FALSE(overlapped);
}

TEST(SerialQueue, SyncWaitsForItsJobAndRunsAtOnceOnTheQueuesOwnThread) {
    SerialQueue queue("q.sync", "a-very-long-thread-name");
    // Linux limits a thread name to 15 characters and a terminating null, so the longer name is
    // cut.
    EXPECT_EQ(queue.threadName(), "a-very-long-thr");
    std::atomic<bool> slowDone{false};
    queue.async([&] {
        // Keeps the job busy long enough that a sync which did not wait would read false.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        slowDone = true;
    });
    bool sawSlow = false;
    queue.sync([&] { sawSlow = slowDone.load(); });
    EXPECT_TRUE(sawSlow);

    bool inner = false;
    char name[16] = {};
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        ::pthread_getname_np(::pthread_self(), name, sizeof name);
        // Queued behind the running job, this would wait for itself, so on the queue's own thread
        // it has to run directly.
        queue.sync([&] { inner = true; }); // no deadlock
    });
    EXPECT_TRUE(inner);
    EXPECT_STREQ(name, "a-very-long-thr");
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, DestroyingAQueueRunsWhatWasPostedFirst) {
    std::atomic<int> ran{0};
    {
        SerialQueue queue("q.drain");
        // Holds the thread so that counting jobs are likely still waiting when the destructor
        // starts; ran lives outside the scope and outlasts them.
        queue.async([] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
        for (int i = 0; i < 100; ++i) queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 100);
}

TEST(SerialQueue, ATimerRepeatsUntilCancelledAndNeverFiresAfterACancelOnTheQueue) {
    SerialQueue queue("q.timer");
    std::atomic<int> firings{0};
    SerialQueueTimer timer = queue.startTimer(0.0, 0.002, 0.001, [&] { ++firings; });
    EXPECT_TRUE(timer.active());
    ASSERT_TRUE(eventually([&] { return firings.load() >= 5; }));
    int atCancel = 0;
    // Cancelling on the queue means that no firing is running at the same time, so the count read
    // right after is final.
    queue.sync([&] {
        timer.cancel();
        atCancel = firings.load();
    });
    EXPECT_FALSE(timer.active());
    // Jobs posted after the cancel run after any firing that was due: none may come.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        queue.sync([] {});
    }
    EXPECT_EQ(firings.load(), atCancel);
}

TEST(SerialQueue, ATimerWaitsForItsFirstFiringAndInterleavesWithJobs) {
    SerialQueue queue("q.first");
    std::atomic<bool> fired{false};
    const auto start = std::chrono::steady_clock::now();
    // Not atomic itself: it is written before fired is set and read only after fired was seen as
    // true, which orders the two accesses.
    std::chrono::steady_clock::time_point firedAt;
    auto timer = queue.startTimer(0.05, 10.0, 0.005, [&] {
        firedAt = std::chrono::steady_clock::now();
        fired = true;
    });
    // Returns while the first firing is still 50 ms away, because a waiting timer does not occupy
    // the queue.
    queue.sync([] {});
    ASSERT_TRUE(eventually([&] { return fired.load(); }));
    EXPECT_GE(firedAt - start, std::chrono::milliseconds(50));
    // A dropped handle cancels.
    std::atomic<int> count{0};
    {
        auto other = queue.startTimer(0.0, 0.001, 0.0, [&] { ++count; });
    }
    queue.sync([] {});
    const int seen = count.load();
    for (int i = 0; i < 10; ++i) queue.sync([] {});
    EXPECT_LE(count.load(), seen + 1); // at most a firing already running when the handle went
}

TEST(SerialQueue, AJobMayDropItsQueuesLastOwner) {
    std::atomic<bool> after{false};
    auto queue = std::make_shared<SerialQueue>("q.self");
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    queue->async([q = queue] {}); // shares ownership
    // The move leaves the test's own pointer empty, so from here only the jobs own the queue and
    // it may end on its own thread.
    queue->async([&, q = std::move(queue)]() mutable {
        q.reset(); // not the last yet: the job's capture holds it until the job is released
        after = true;
        // Notifying under the lock keeps cv alive: the waiting test cannot return and destroy it
        // before the lock is released.
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    });
    std::unique_lock lock(m);
    // The predicate covers a job that finished before the wait began, as well as spurious
    // wake-ups.
    cv.wait(lock, [&] { return done; });
    EXPECT_TRUE(after.load());
}
