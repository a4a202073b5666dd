#pragma once
// The tape length the texture benchmarks record and play: sixteen seconds at 48 kHz.
#include <cstdint>

inline constexpr int32_t kTapeSize = 16 * 48000;
