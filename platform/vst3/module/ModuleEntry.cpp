// The module entry points a Linux host calls around everything else. Entry and exit nest:
// a host (or two hosts' scanners in one process) may enter several times.
#include <atomic>

#include "wrapper/ModuleExitHooks.h"

namespace {
std::atomic<int> gEntries{0};
}

extern "C" {

__attribute__((visibility("default"))) bool ModuleEntry(void*) {
    gEntries.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

__attribute__((visibility("default"))) bool ModuleExit() {
    int n = gEntries.load(std::memory_order_acquire);
    while (n > 0) {
        if (gEntries.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) {
            if (n == 1) {
                vst3::runModuleExitHooks();
            }
            return true;
        }
    }
    return false;
}
}
