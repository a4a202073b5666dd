#pragma once
// Drives the process's main queue from the calls a plug-in host makes on its UI thread, for
// hosts that give us no run loop (Ardour's host context has no IRunLoop) and while no editor
// view is attached. Each call costs one atomic check unless something is due.
#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/MainQueue.h"

namespace iplug {

class HostCallDriver final : public foundation::MainQueueDriver {
public:
    // The driver of MainQueue::main(), installed at the first call.
    static HostCallDriver& installed();

    std::int64_t now() const noexcept override;
    void wake() noexcept override;

    // Runs the main queue's due jobs on the calling thread when anything is due. One thread at a
    // time; a call that finds another thread pumping returns at once.
    void pump();

private:
    std::atomic<std::int64_t> due_{0};
    std::atomic<bool> pumping_{false};
};

} // namespace iplug
