/*
 * Runs the main queue on whichever thread calls pump(), with due_ holding the time before which a
 * call has nothing to do. wake() sets it to 0, so the next pump() passes the time check; after a
 * turn, pump() lowers it to the queue's next due time.
 */
#include "iplug_vst3/HostCallDriver.h"

#include <chrono>
#include <limits>
#include <mutex>

namespace iplug {

namespace {
constexpr std::int64_t kNothingDue = std::numeric_limits<std::int64_t>::max();
}

HostCallDriver& HostCallDriver::installed() {
    static std::shared_ptr<HostCallDriver> driver;
    static std::once_flag once;
    std::call_once(once, [] {
        driver = std::make_shared<HostCallDriver>();
        foundation::MainQueue::main().installDriver(driver);
    });
    return *driver;
}

std::int64_t HostCallDriver::now() const noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void HostCallDriver::wake() noexcept { due_.store(0, std::memory_order_release); }

void HostCallDriver::pump() {
    // The flag is taken only once the time check has passed, so a call that returns early never
    // leaves it set.
    if (now() < due_.load(std::memory_order_acquire) || pumping_.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    // Cleared before the turn, so a wake during it (a job posting another) is not lost.
    due_.store(kNothingDue, std::memory_order_release);
    foundation::MainQueue& queue = foundation::MainQueue::main();
    queue.runDue();
    const std::int64_t next = queue.nextDue().value_or(kNothingDue);
    // due_ is only ever lowered here. If it still holds kNothingDue, a next job at 500 replaces
    // it; if a wake during the turn left 0, then 500 < 0 fails and the 0 stays for the next call.
    std::int64_t seen = due_.load(std::memory_order_acquire);
    while (next < seen && !due_.compare_exchange_weak(seen, next, std::memory_order_acq_rel)) {
    }
    pumping_.store(false, std::memory_order_release);
}

} // namespace iplug
