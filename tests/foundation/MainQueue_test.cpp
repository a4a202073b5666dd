/*
 * Exercises the main-thread job queue, its timers and the two drivers that pump it. Most tests
 * install a ManualDriver, whose clock moves only through advance, so due times and firing counts
 * can be compared exactly. The last two use a LoopDriver on real time and therefore check order or
 * bounds. MainQueue::main() is shared by the tests, while drivers and timers are locals that end
 * with their scope.
 */
#include "foundation/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace foundation {
namespace {

TEST(MainQueueManual, JobFromAnotherThreadWaitsForThePumpAndRunsOnIt) {
    ManualDriver driver;
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    std::thread poster([&] {
        MainQueue::main().post([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    // Once the poster has ended the job is certainly queued, so a job that has not run can only be
    // waiting for the pump.
    poster.join();
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(driver.runPending(), 1u);
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(MainQueue::main().isMainThread());
    bool otherIsMain = true;
    std::thread([&] { otherIsMain = MainQueue::main().isMainThread(); }).join();
    EXPECT_FALSE(otherIsMain);
}

TEST(MainQueueManual, DelayedJobRunsExactlyAtItsTime) {
    ManualDriver driver;
    bool ran = false;
    MainQueue::main().postAfter(0.015, [&] { ran = true; });
    driver.advance(0.0149);
    EXPECT_FALSE(ran);
    // 0.0149 s + 0.0001 s reaches 0.015 s, which is 15,000,000 ns on the fake clock; the job is
    // due at that instant, not after it.
    driver.advance(0.0001);
    EXPECT_TRUE(ran);
    EXPECT_EQ(driver.now(), 15'000'000);
}

TEST(MainQueueManual, JobsRunInTimeOrderThenPostingOrder) {
    ManualDriver driver;
    std::string order;
    auto& queue = MainQueue::main();
    // Posted as d, b, a, c with delays of 0.2, 0.1, 0 and 0.1 s: the delay sorts them first, and b
    // stays ahead of c because it was posted earlier.
    queue.postAfter(0.2, [&] { order += 'd'; });
    queue.postAfter(0.1, [&] { order += 'b'; });
    queue.post([&] { order += 'a'; });
    queue.postAfter(0.1, [&] { order += 'c'; });
    driver.advance(1.0);
    EXPECT_EQ(order, "abcd");
}

TEST(MainQueueManual, JobPostedFromAJobRunsOnALaterTurn) {
    ManualDriver driver;
    auto& queue = MainQueue::main();
    std::vector<int> order;
    queue.post([&] {
        order.push_back(1);
        queue.post([&] { order.push_back(3); });
        // A nested pump must not run anything inside this job.
        EXPECT_EQ(queue.runDue(), 0u);
        EXPECT_EQ(driver.runPending(), 0u);
        order.push_back(2);
    });
    // One turn covers only what was queued when it began. The job posted from inside is left for
    // the second runDue, even though it was already due.
    EXPECT_EQ(queue.runDue(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.runDue(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainQueueManual, RepeatingTimerFiresOnScheduleAndStopsForGood) {
    ManualDriver driver;
    std::vector<std::int64_t> firings;
    // 1/15 s is not a whole number of nanoseconds. Adding a step cut to 66,666,666 ns fifteen
    // times would end at 999,999,990, so the exact 1,000,000,000 expected below requires a
    // schedule without accumulated rounding.
    Timer timer = MainQueue::main().startTimer(1.0 / 15.0, [&] { firings.push_back(uptime()); });
    driver.advance(1.0);
    ASSERT_EQ(firings.size(), 15u);
    EXPECT_EQ(firings.back(), 1'000'000'000);
    timer.cancel();
    EXPECT_FALSE(timer.active());
    driver.advance(10.0);
    EXPECT_EQ(firings.size(), 15u);
}

TEST(MainQueueManual, TimerStopsWhenItsHandleGoesOrItCancelsItself) {
    ManualDriver driver;
    int dropped = 0;
    int fireNow = 0;
    int selfCancelled = 0;
    {
        // Fires at 0.1 and 0.2 s, then the handle leaves scope at 0.25 s, so the count stays at 2
        // during the later second.
        Timer gone = MainQueue::main().startTimer(0.1, [&] { ++dropped; });
        driver.advance(0.25);
    }
    // The last argument asks for a first firing without the 0.1 s wait. That one comes with
    // runPending, and the second that follows adds ten more, making 11.
    Timer immediate = MainQueue::main().startTimer(
        0.1, [&] { ++fireNow; }, true);
    // Declared before it is started so that the callback can name the handle it cancels.
    Timer self;
    self = MainQueue::main().startTimer(0.1, [&] {
        if (++selfCancelled == 2) self.cancel();
    });
    driver.runPending();
    EXPECT_EQ(fireNow, 1);
    driver.advance(1.0);
    EXPECT_EQ(dropped, 2);
    EXPECT_EQ(fireNow, 11);
    EXPECT_EQ(selfCancelled, 2);
}

TEST(MainQueueManual, TimerAfterAStallFiresOnceAndKeepsItsSchedule) {
    ManualDriver driver;
    std::vector<std::int64_t> firings;
    Timer timer = MainQueue::main().startTimer(0.1, [&] {
        firings.push_back(uptime());
        // Advancing from inside a job moves the clock but runs no timers, because a nested pump
        // does nothing during a job's turn.
        if (firings.size() == 1) driver.advance(0.45); // the job stalls the main thread until 0.55 s
    });
    driver.advance(1.0);
    // Firings due at 0.2 to 0.5 were missed; the next one keeps the 0.1 s grid.
    EXPECT_EQ(firings, (std::vector<std::int64_t>{100'000'000, 600'000'000, 700'000'000, 800'000'000,
                                                  900'000'000, 1'000'000'000}));
}

// A job that waits in a nested event loop (a modal dialog) for two seconds of the user's time: while
// it holds a NestedLoop the probe timer and a posted job run in that loop's turns and the job's own
// turn goes on afterwards; without one they all wait for the job to end.
TEST(MainQueueManual, NestedLoopLetsTimersAndJobsRunWhileAJobWaits) {
    for (const bool nested : {true, false}) {
        SCOPED_TRACE(nested ? "with a nested loop" : "without");
        ManualDriver driver;
        auto& queue = MainQueue::main();
        std::vector<std::int64_t> probes;
        Timer probe = queue.startTimer(0.25, [&] { probes.push_back(uptime()); });
        std::vector<std::string> order;
        queue.post([&] {
            order.push_back("dialog opens");
            queue.post([&] { order.push_back("posted meanwhile"); });
            {
                std::optional<MainQueue::NestedLoop> loop;
                // The optional makes the loop conditional and ends it with the block, so the job
                // is back in its own turn when inTurn is checked below.
                if (nested) loop.emplace();
                driver.advance(2.0); // the user takes two seconds to answer
                EXPECT_EQ(queue.inTurn(), !nested);
            }
            EXPECT_TRUE(queue.inTurn()) << "the job's own turn goes on";
            order.push_back("dialog answered");
        });
        queue.post([&] { order.push_back("posted before"); });
        driver.runPending();
        if (nested) {
            // 2.0 s / 0.25 s = 8 firings. Without the nested loop the same eight due times shrink
            // to the single late firing expected in the other branch.
            EXPECT_EQ(probes.size(), 8u) << "a probe every 0.25 s while the dialog was open";
            EXPECT_EQ(order, (std::vector<std::string>{"dialog opens", "posted before", "posted meanwhile",
                                                       "dialog answered"}));
        } else {
            EXPECT_EQ(probes.size(), 1u) << "one late firing once the job ended";
            EXPECT_EQ(order, (std::vector<std::string>{"dialog opens", "dialog answered", "posted before",
                                                       "posted meanwhile"}));
        }
        EXPECT_FALSE(queue.inTurn());
    }
}

TEST(MainQueueManual, UptimeFollowsTheFakeClockOnlyWhileInstalled) {
    {
        ManualDriver driver;
        EXPECT_EQ(uptime(), 0);
        driver.advance(2.5);
        EXPECT_EQ(uptime(), 2'500'000'000);
    }
    // With the driver gone the real clock answers again, so only its sign and direction can be
    // checked.
    EXPECT_GT(uptime(), 0);
    const auto a = uptime();
    const auto b = uptime();
    EXPECT_LE(a, b);
}

TEST(MainQueueLoop, RunsJobsPostedFromOtherThreadsUntilQuit) {
    LoopDriver loop;
    std::vector<int> seen;
    std::thread producer([&] {
        // i is captured by value because the loop has moved on by the time the job runs.
        for (int i = 0; i < 100; ++i) MainQueue::main().post([&seen, i] { seen.push_back(i); });
        // Posted last by the same thread, so the loop cannot quit before the hundred jobs ahead of
        // it have run.
        MainQueue::main().post([&] { loop.quit(); });
    });
    loop.run();
    producer.join();
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(MainQueueLoop, RunForFiresTimersOnTheRealClockAndReturns) {
    LoopDriver loop;
    int firings = 0;
    Timer timer = MainQueue::main().startTimer(0.005, [&] { ++firings; });
    const auto start = std::chrono::steady_clock::now();
    loop.runFor(0.1);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(100));
    EXPECT_GE(firings, 1);
    // 0.1 s / 0.005 s gives about 20 firings. The upper bound leaves a little room, while the
    // lower one is just 1 because a busy machine may skip many.
    EXPECT_LE(firings, 22); // about one per 5 ms, never a burst of missed firings
    // The queue outlives this test, so whatever is still waiting is dropped before the locals go.
    MainQueue::main().clear();
}

} // namespace
} // namespace foundation
