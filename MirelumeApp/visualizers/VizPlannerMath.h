#pragma once
// Small arithmetic the skin planners share, one definition each, so every planner rounds the
// same way.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "OrvaneKit/Simulations/OKLabColor.h"

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

inline constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Into 0 … 1; a NaN passes through.
inline float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

inline bool finite(float v) { return std::isfinite(v); }

inline float fract(float x) { return x - std::floor(x); }

// An RGB colour with full alpha.
inline std::array<float, 4> opaque(const std::array<float, 3>& c) { return {c[0], c[1], c[2], 1.0f}; }

// An OKLab colour as the four floats a uniform carries, the last unused.
inline std::array<float, 4> lab(const OrvaneKit::OKLabColor& c) { return {c.l, c.a, c.b, 0.0f}; }

// The frame's clock in single precision; zero when it is not finite.
inline float frameTime(const VizFrameInput& frame) {
    const float t = static_cast<float>(frame.time);
    return std::isfinite(t) ? t : 0.0f;
}

} // namespace MirelumeApp
