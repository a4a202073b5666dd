#pragma once
// The sample rate the exciters accept: hosts hand over whatever they have, and the rate feeds buffer
// sizes and float-to-integer sample counts, so it is made finite and bounded before anything uses it.
#include <cmath>

namespace Orvane {

inline constexpr double kDefaultSampleRate = 48000.0;
// Far above any real host rate; keeps every derived sample count well inside int32.
inline constexpr double kMaxSampleRate = 1.0e6;

// Zero, negative or non-finite rates fall back to 48 kHz; huge ones are held at kMaxSampleRate.
inline double UsableSampleRate(double sampleRate) noexcept {
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return kDefaultSampleRate;
    return sampleRate < kMaxSampleRate ? sampleRate : kMaxSampleRate;
}

} // namespace Orvane
