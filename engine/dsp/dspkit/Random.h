#pragma once
// The one process-wide pseudo-random generator of the resonator, texture and dspkit code:
// a 32-bit linear congruential generator, state = state * 1664525 + 1013904223 (mod 2^32).
#include <atomic>
#include <cstdint>

namespace dspkit {

class Random {
public:
    static constexpr uint32_t kInitialState = 33;

    // Atomic (relaxed load and store, not a locked read-modify-write) so that engines on different
    // host threads share one process-wide sequence without a data race and without any lock.
    static inline std::atomic<uint32_t> rngState{kInitialState};

    static void Seed(uint32_t state) noexcept { rngState.store(state, std::memory_order_relaxed); }
    static uint32_t State() noexcept { return rngState.load(std::memory_order_relaxed); }

    // Advances the state and returns the new state.
    static uint32_t GetWord() noexcept {
        const uint32_t next = rngState.load(std::memory_order_relaxed) * 1664525u + 1013904223u;
        rngState.store(next, std::memory_order_relaxed);
        return next;
    }

    // Advances the state and returns it scaled by 2^-32, in [0, 1).
    static float GetFloat() noexcept { return WordToFloat(GetWord()); }

    // The float nearest to word * 2^-32 would be 1.0 for the top 128 words; those give the
    // largest float below 1 so that the range stays half-open.
    static float WordToFloat(uint32_t word) noexcept {
        const float value = static_cast<float>(word) * (1.0f / 4294967296.0f);
        return value < 1.0f ? value : 0x1.fffffep-1f;
    }
};

} // namespace dspkit
