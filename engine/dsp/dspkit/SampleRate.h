#pragma once
// The sample rate a processor accepts. Hosts hand over whatever they have, and the rate feeds
// buffer sizes and float-to-integer sample counts, so it is made finite and bounded first.
#include <cmath>

namespace dspkit {

inline constexpr double kDefaultSampleRate = 48000.0;
// Far above any real host rate; keeps every derived sample count well inside int32.
inline constexpr double kMaxSampleRate = 1.0e6;

// Zero, negative or non-finite rates fall back to 48 kHz; huge ones are held at the ceiling.
inline double UsableSampleRate(double sampleRate, double ceiling = kMaxSampleRate) noexcept {
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return kDefaultSampleRate;
    return sampleRate < ceiling ? sampleRate : ceiling;
}

} // namespace dspkit
