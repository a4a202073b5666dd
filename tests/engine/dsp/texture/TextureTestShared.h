#pragma once
// Sizes and small helpers the spectral and grain tests share.
#include <cstdint>
#include <numbers>

namespace texture_test {

// The spectral stages' transform length and hop, and the latency they give.
inline constexpr int32_t kFft = 4096;
inline constexpr int32_t kHop = 1024;
inline constexpr int32_t kLatency = kFft + kHop;

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// One step of the tests' linear congruential generator.
inline uint32_t NextLcg(uint32_t state) { return state * 1664525u + 1013904223u; }

} // namespace texture_test
