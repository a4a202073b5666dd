#pragma once
// Up to 64 semitone offsets the resonators' transposition snaps to. Double-buffered:
// the writer fills the inactive buffer and flips, so a reader holding the previous
// buffer keeps valid data until the write after next.
#include <atomic>
#include <cstdint>

namespace Orvane {

class TuningLadder {
public:
    static constexpr int kMaxRungs = 64;

    // Main thread. Returns the buffer now active, for handing to the voices.
    const float* Set(const float* rungs, int n) noexcept;
    // x moved so that its integer part lands on the nearest rung; the fraction is kept.
    float Snap(float x) const noexcept;

    const float* Active() const noexcept { return buffers_[active_.load(std::memory_order_acquire)]; }
    int Count() const noexcept { return counts_[active_.load(std::memory_order_acquire)]; }

private:
    float buffers_[2][kMaxRungs] = {};
    int32_t counts_[2] = {0, 0};
    std::atomic<int32_t> active_{0};
};

} // namespace Orvane
