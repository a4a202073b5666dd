/*
 * Publishes rungs by filling the inactive buffer and then flipping an index, which the readers
 * load once per call so that one flip midway does not mix two tables.
 */
#include "TuningLadder.h"

#include "dspkit/Math.h"

#include <algorithm>
#include <cmath>

namespace Orvane {

void TuningLadder::Set(const float* rungs, int n) noexcept {
    const int m = rungs ? std::clamp(n, 0, kMaxRungs) : 0;
    const int target = 1 - active_.load(std::memory_order_relaxed);
    // Unused entries repeat the last rung, so readers can always take all 64.
    const float fill = m > 0 ? rungs[m - 1] : 0.0f;
    for (int i = 0; i < kMaxRungs; ++i)
        buffers_[target][i].store(i < m ? rungs[i] : fill, std::memory_order_relaxed);
    counts_[target].store(m, std::memory_order_relaxed);
    active_.store(target, std::memory_order_release);
    // Raised after the flip, so a reader that sees the new number also finds the new index.
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

int TuningLadder::CopyActive(float* out) const noexcept {
    const int32_t index = active_.load(std::memory_order_acquire);
    for (int i = 0; i < kMaxRungs; ++i) out[i] = buffers_[index][i].load(std::memory_order_relaxed);
    return counts_[index].load(std::memory_order_relaxed);
}

float TuningLadder::Snap(float x) const noexcept {
    const int32_t index = active_.load(std::memory_order_acquire);
    const int count = counts_[index].load(std::memory_order_relaxed);
    if (count <= 0 || !std::isfinite(x)) return x;
    const float r = dspkit::RoundHalfAway(x);
    float best = buffers_[index][0].load(std::memory_order_relaxed);
    for (int i = 1; i < count; ++i) {
        const float rung = buffers_[index][i].load(std::memory_order_relaxed);
        // At equal distance the earlier rung stays.
        if (std::fabs(rung - r) < std::fabs(best - r)) best = rung;
    }
    // x - r is the signed remainder of the rounding: with rungs 0, 7 and 12, x = 5.3 gives r = 5,
    // best = 7 and a result of 7.3.
    return x - r + best;
}

} // namespace Orvane
