// A job posted from another thread and run on the main queue: the round trip from the post to the
// job running on the thread that pumps the queue with the loop driver (condition-variable wake-up).
#include "foundation/MainQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

void BM_MainQueuePostFromOtherThread(benchmark::State& state) {
    foundation::LoopDriver loop;
    std::atomic<std::int64_t> requested{0};
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        std::int64_t served = 0;
        while (!stop.load(std::memory_order_acquire)) {
            if (requested.load(std::memory_order_acquire) == served) {
                std::this_thread::yield();
                continue;
            }
            ++served;
            foundation::MainQueue::main().post([&loop] { loop.quit(); });
        }
    });
    std::int64_t round = 0;
    for (auto _ : state) {
        requested.store(++round, std::memory_order_release);
        loop.run(); // returns when the posted job has run here
    }
    stop.store(true, std::memory_order_release);
    poster.join();
    foundation::MainQueue::main().clear();
}
BENCHMARK(BM_MainQueuePostFromOtherThread)->UseRealTime();

// The queue's own cost per job, without a thread hand-over: post then one turn.
void BM_MainQueuePostAndRun(benchmark::State& state) {
    foundation::ManualDriver driver;
    auto& queue = foundation::MainQueue::main();
    int ran = 0;
    for (auto _ : state) {
        queue.post([&ran] { ++ran; });
        queue.runDue();
    }
    benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_MainQueuePostAndRun);

} // namespace
