#pragma once
// Small numeric helpers shared by the whole engine.
#include <cmath>
#include <cstdint>
#include <numbers>

namespace dspkit {

// Clamp with the engine's NaN rule: a NaN input yields the upper bound, because
// `min(hi, NaN)` picks `hi` and then `max(lo, hi)` keeps it. Stored settings rely on this.
template <typename T> constexpr T Clamp(T x, T lo, T hi) noexcept {
    const T upper = (x < hi) ? x : hi; // std::min(hi, x): NaN compares false -> hi
    return (lo < upper) ? upper : lo;  // std::max(lo, upper)
}

// Rounds half away from zero (2.5 -> 3, -2.5 -> -3), like C's `round`.
inline double RoundHalfAway(double x) noexcept { return std::round(x); }
inline float RoundHalfAway(float x) noexcept { return std::round(x); }

// Rounds half away from zero to an integer, saturating at the range of int32 and
// sending NaN to `nanValue`: a float from outside never reaches an unchecked conversion.
inline int32_t RoundToInt32(double x, int32_t nanValue = 0) noexcept {
    if (std::isnan(x)) return nanValue;
    const double r = std::round(x);
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Saturating truncation toward zero, NaN -> nanValue.
inline int64_t TruncateToInt64(double x, int64_t nanValue = 0) noexcept {
    if (std::isnan(x)) return nanValue;
    if (x >= 9.2233720368547748e18) return INT64_MAX;
    if (x <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<int64_t>(x);
}

// A phase stepped past the end of its unit cycle, brought back in (the step is below one cycle).
inline float WrapPhase(float phase) noexcept { return phase >= 1.0f ? phase - 1.0f : phase; }

inline constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

// Non-finite samples become zero.
inline float Sanitize(float x) noexcept { return std::isfinite(x) ? x : 0.0f; }

} // namespace dspkit
