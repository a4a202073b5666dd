#pragma once
// Normalised modulation bases of the time-like exciter controls: 0 below a millisecond,
// else the position of the time on a log scale from 1 ms to its ceiling.
#include <algorithm>
#include <cmath>

namespace Orvane {

// The normalised base a setter records: clamped to 0..1, but a NaN stays NaN so that
// the bank ignores it instead of the clamp turning it into full scale.
inline float UnitBase(float x) noexcept { return x != x ? x : std::clamp(x, 0.0f, 1.0f); }

inline float TimeBase(float seconds, float ceiling) noexcept {
    if (!(seconds >= 0.001f)) return 0.0f; // also NaN
    return std::log(std::min(seconds, ceiling) / 0.001f) / std::log(ceiling / 0.001f);
}

} // namespace Orvane
