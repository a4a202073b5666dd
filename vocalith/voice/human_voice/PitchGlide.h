#pragma once
// Exponential glide of the sung fundamental in log frequency, once per control tick.

namespace vocalith {

inline constexpr double kOverrideGlide = 0.03; // s, glide towards a pitch gesture's target
inline constexpr double kMinimumGlide = 0.002; // s

// The fundamental after `dt` seconds of gliding from `current` towards `target` with time
// constant `tau`. A target or result that is not a positive finite frequency leaves `current`.
double glide_fundamental(double current, double target, double tau, double dt) noexcept;

} // namespace vocalith
