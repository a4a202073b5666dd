/*
 * Fills the spare one of two pair buffers and flips to it, while lookups count themselves in
 * readers_ so that a writer starts copying only once it has seen none inside.
 */
#include "SyncSnapTable.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace Orvane {

void SyncSnapTable::Set(const float* keys, const float* values, int n) {
    if (n > 0 && (!keys || !values)) return;
    std::lock_guard<std::mutex> lock(writer_);
    while (readers_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    const int m = std::clamp(n, 0, kMaxPairs);
    const int target = 1 - active_.load(std::memory_order_relaxed);
    std::copy_n(keys ? keys : keys_[target], m, keys_[target]);
    std::copy_n(values ? values : values_[target], m, values_[target]);
    counts_[target].store(m, std::memory_order_release);
    // Flipped last, so a lookup that finds the new index also finds its pairs and count in place.
    active_.exchange(target, std::memory_order_acq_rel);
}

float SyncSnapTable::Lookup(float x) const noexcept {
    readers_.fetch_add(1, std::memory_order_acq_rel);
    const int32_t index = active_.load(std::memory_order_acquire);
    const int count = counts_[index].load(std::memory_order_acquire);
    float result = x;
    if (count > 0) {
        int best = 0;
        // The strict comparison keeps the earlier pair on a tie: with keys 0 and 1, x = 0.5 gives
        // the first value.
        for (int i = 1; i < count; ++i)
            if (std::fabs(keys_[index][i] - x) < std::fabs(keys_[index][best] - x)) best = i;
        result = values_[index][best];
    }
    readers_.fetch_sub(1, std::memory_order_acq_rel);
    return result;
}

} // namespace Orvane
