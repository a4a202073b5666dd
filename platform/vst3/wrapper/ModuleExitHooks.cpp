#include "wrapper/ModuleExitHooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vst3 {
namespace {

std::mutex gMutex;

std::vector<void (*)()>& Hooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}

} // namespace

void addModuleExitHook(void (*hook)()) {
    if (hook == nullptr) {
        return;
    }
    std::lock_guard lock(gMutex);
    auto& hooks = Hooks();
    if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) {
        hooks.push_back(hook);
    }
}

void runModuleExitHooks() {
    std::vector<void (*)()> hooks;
    {
        std::lock_guard lock(gMutex);
        hooks = Hooks();
    }
    // A hook may register again (or another one) for the next entry; that does not run now.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        (*it)();
    }
}

} // namespace vst3
