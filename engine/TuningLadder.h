#pragma once
// Up to 64 semitone offsets the resonators' transposition snaps to. Double-buffered:
// the writer fills the inactive buffer and flips. Rungs are relaxed atomics, so a reader
// on another thread never sees undefined data; the audio thread takes its own copy.
#include <atomic>
#include <cstdint>

namespace Orvane {

class TuningLadder {
public:
    static constexpr int kMaxRungs = 64;

    // Control thread.
    void Set(const float* rungs, int n) noexcept;
    // x moved so that its integer part lands on the nearest rung; the fraction is kept.
    float Snap(float x) const noexcept;
    // Copies the active rungs (all 64) and returns their count.
    int CopyActive(float* out) const noexcept;
    int Count() const noexcept { return counts_[active_.load(std::memory_order_acquire)].load(); }
    // Changes with every Set, so a reader can tell when to copy again.
    uint32_t Generation() const noexcept { return generation_.load(std::memory_order_acquire); }

private:
    std::atomic<float> buffers_[2][kMaxRungs] = {};
    std::atomic<int32_t> counts_[2] = {0, 0};
    std::atomic<int32_t> active_{0};
    std::atomic<uint32_t> generation_{0};
};

} // namespace Orvane
