#pragma once
// Output safety: non-finite samples become silence, and anything above 0.85 in
// magnitude bends through a tanh knee so the output never exceeds 1.0.
#include <cmath>

namespace Orvane {

inline constexpr float kLimiterThreshold = 0.85f;
// 1 - 0.85 in single precision (0.14999998): the knee then lands exactly on 1.0f.
inline constexpr float kLimiterHeadroom = 1.0f - kLimiterThreshold;

inline float SanitizeAndLimit(float x) noexcept {
    if (!std::isfinite(x)) return 0.0f;
    const float magnitude = std::fabs(x);
    if (magnitude <= kLimiterThreshold) return x;
    const float bent =
        kLimiterThreshold + kLimiterHeadroom * std::tanh((magnitude - kLimiterThreshold) / kLimiterHeadroom);
    return x < 0.0f ? -bent : bent;
}

// The sung-voice bus bends above 0.8 and stays within 0.98, so it never drives the
// resonators at full scale.
inline float VoiceBusLimit(float x) noexcept {
    const float magnitude = std::fabs(x);
    if (magnitude <= 0.8f) return x;
    return std::copysign(0.8f + 0.18f * std::tanh((magnitude - 0.8f) / 0.18f), x);
}

} // namespace Orvane
