#pragma once
// Normalised modulation bases of the time-like exciter controls: 0 below a millisecond,
// else the position of the time on a log scale from 1 ms to its ceiling.
#include <algorithm>
#include <cmath>

namespace Orvane {

inline float TimeBase(float seconds, float ceiling) noexcept {
    if (!(seconds >= 0.001f)) return 0.0f; // also NaN
    return std::log(std::min(seconds, ceiling) / 0.001f) / std::log(ceiling / 0.001f);
}

} // namespace Orvane
