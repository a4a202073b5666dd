#include "TuningLadder.h"

#include "dspkit/Math.h"

#include <algorithm>
#include <cmath>

namespace Orvane {

const float* TuningLadder::Set(const float* rungs, int n) noexcept {
    const int m = std::clamp(n, 0, kMaxRungs);
    const int target = 1 - active_.load(std::memory_order_relaxed);
    float* buffer = buffers_[target];
    if (m == 0 || !rungs) {
        std::fill_n(buffer, kMaxRungs, 0.0f);
    } else {
        std::copy_n(rungs, m, buffer);
        std::fill(buffer + m, buffer + kMaxRungs, rungs[m - 1]);
    }
    counts_[target] = rungs ? m : 0;
    active_.store(target, std::memory_order_release);
    return buffer;
}

float TuningLadder::Snap(float x) const noexcept {
    const int32_t index = active_.load(std::memory_order_acquire);
    const int count = counts_[index];
    if (count <= 0 || !std::isfinite(x)) return x;
    const float r = dspkit::RoundHalfAway(x);
    const float* rungs = buffers_[index];
    float best = rungs[0];
    for (int i = 1; i < count; ++i)
        if (std::fabs(rungs[i] - r) < std::fabs(best - r)) best = rungs[i];
    return x - r + best;
}

} // namespace Orvane
