#pragma once
// The visualizer's copy of the patch: the one editor object read across threads. The facade
// replaces it on the main thread; the visualizer's render path reads it; both under the lock.
#include "visualizers/VizFrameInput.h"

#include <mutex>

namespace MirelumeApp {

class QvPatchSnapshotBox {
public:
    VizPatchState read() const {
        std::lock_guard lock(mutex_);
        return state_;
    }
    void replace(VizPatchState next) {
        std::lock_guard lock(mutex_);
        state_ = std::move(next);
    }

private:
    mutable std::mutex mutex_;
    VizPatchState state_ = VizPatchState::neutral;
};

} // namespace MirelumeApp
