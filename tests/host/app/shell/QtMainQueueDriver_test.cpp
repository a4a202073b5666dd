// The main queue's jobs and timers run on the Qt event loop, also when posted from other threads.
#include "QtTestApp.h"
#include "QtMainQueueDriver.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A worker posts one job while this thread adds a 50 ms delayed job and a 10 ms timer. Pumping Qt
// events here then has to run them all, and each job compares its thread id with this one's.
TEST(QtMainQueueDriver, RunsPostedJobsAndTimersOnTheQtThread) {
    app_testing::EnsureQtApp();
    foundation::MainQueue& queue = foundation::MainQueue::main();
    mirelume::app::InstallQtMainQueueDriver(queue);

    const auto qtThread = std::this_thread::get_id();
    std::atomic<int> fromWorker{0}, delayed{0}, ticks{0};
    bool allOnQtThread = true;
    std::thread worker([&] {
        queue.post([&] {
            allOnQtThread = allOnQtThread && std::this_thread::get_id() == qtThread;
            ++fromWorker;
        });
    });
    worker.join();
    queue.postAfter(0.05, [&] {
        allOnQtThread = allOnQtThread && std::this_thread::get_id() == qtThread;
        ++delayed;
    });
    foundation::Timer timer = queue.startTimer(0.01, [&] { ++ticks; });

    QElapsedTimer clock;
    clock.start();
    // Ends once both jobs and three ticks have run; after 2000 ms it gives up, so a stalled queue
    // fails the expectations instead of hanging.
    while (clock.elapsed() < 2000 && (fromWorker == 0 || delayed == 0 || ticks < 3))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // The callback refers to `ticks` in this stack frame, so it must stop before the test returns.
    timer.cancel();
    queue.installDriver(nullptr);

    EXPECT_EQ(fromWorker, 1);
    EXPECT_EQ(delayed, 1);
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(allOnQtThread);
}

} // namespace
