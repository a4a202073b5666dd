#pragma once
// Fixed oscilloscope ring the audio thread writes and the editor copies out.
// Points are relaxed atomics so a concurrent copy is a well-defined (if torn) read.
#include <atomic>
#include <cstdint>

#include "dspkit/SampleChecks.h"

namespace Orvane {

template <int Channels> struct ScopeRing {
    static constexpr uint32_t kFrames = 2048;
    std::atomic<float> points[kFrames][Channels];
    std::atomic<uint32_t> counter{0}; // frames ever written
    // Audio thread only: how many of the most recent frames are known to hold +0 in every
    // channel, up to kFrames. A ring that is all +0 takes more +0 frames without any store.
    uint32_t zeroRun = kFrames;

    ScopeRing() noexcept { Clear(); }

    void Clear() noexcept {
        for (auto& frame : points)
            for (auto& p : frame) p.store(0.0f, std::memory_order_relaxed);
        zeroRun = kFrames;
        counter.store(0, std::memory_order_relaxed);
    }

    // Frame i goes to slot (counter + i) mod 2048; pass right = nullptr for mono rings.
    void Write(const float* left, const float* right, int32_t n) noexcept {
        if (n <= 0) return;
        const bool zeros =
            dspkit::AllPositiveZero(left, n) && (Channels == 1 || dspkit::AllPositiveZero(right, n));
        if (!(zeros && zeroRun >= kFrames)) {
            const uint32_t start = counter.load(std::memory_order_relaxed);
            for (int32_t i = 0; i < n; ++i) {
                auto& frame = points[(start + static_cast<uint32_t>(i)) % kFrames];
                frame[0].store(left[i], std::memory_order_relaxed);
                if constexpr (Channels > 1) frame[1].store(right[i], std::memory_order_relaxed);
            }
        }
        Advance(zeros, n);
    }

    void WriteZeros(int32_t n) noexcept {
        if (n <= 0) return;
        if (zeroRun < kFrames) {
            const uint32_t start = counter.load(std::memory_order_relaxed);
            for (int32_t i = 0; i < n; ++i)
                for (auto& p : points[(start + static_cast<uint32_t>(i)) % kFrames])
                    p.store(0.0f, std::memory_order_relaxed);
        }
        Advance(true, n);
    }

    float Read(uint32_t slot, int channel) const noexcept {
        return points[slot % kFrames][channel].load(std::memory_order_relaxed);
    }

private:
    void Advance(bool zeros, int32_t n) noexcept {
        const auto count = static_cast<uint32_t>(n);
        zeroRun = zeros ? (count < kFrames - zeroRun ? zeroRun + count : kFrames) : 0;
        counter.store(counter.load(std::memory_order_relaxed) + count, std::memory_order_release);
    }
};

using MonoScopeRing = ScopeRing<1>;
using StereoScopeRing = ScopeRing<2>;

} // namespace Orvane
