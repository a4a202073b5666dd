#pragma once
// Maps a knob value to the synced value whose key is nearest (up to 24 pairs). Readers
// never block: a writer takes a mutex, waits for readers inside to leave, rewrites the
// inactive buffers and flips.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace Orvane {

class SyncSnapTable {
public:
    static constexpr int kMaxPairs = 24;

    // Control thread.
    void Set(const float* keys, const float* values, int n);
    // Any thread, lock-free: the value paired with the key nearest to x, or x when empty.
    float Lookup(float x) const noexcept;
    int Count() const noexcept {
        return counts_[active_.load(std::memory_order_acquire)].load(std::memory_order_acquire);
    }

private:
    float keys_[2][kMaxPairs] = {};
    float values_[2][kMaxPairs] = {};
    std::atomic<int32_t> counts_[2] = {0, 0};
    std::atomic<int32_t> active_{0};
    mutable std::atomic<int32_t> readers_{0};
    std::mutex writer_;
};

} // namespace Orvane
