#pragma once
// The renderers' one source of variety: fract(sin(x) × 43758.547) in single precision, the same
// hash their shaders compute, so a replayed frame stream draws the same picture.
#include <cmath>

namespace MirelumeApp {

inline float vizSineHash(float x) {
    const float v = std::sin(x) * 43758.547f;
    return v - std::floor(v);
}

// A frame step the skins can trust: negative or non-finite steps count as none, long ones are cut.
inline float vizBoundedStep(float dt, float longest) {
    if (!std::isfinite(dt) || dt < 0.0f) return 0.0f;
    return dt < longest ? dt : longest;
}

// A telemetry value that may be broken: non-finite counts as 0.
inline float vizFiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

// max(width, 1) / max(height, 1) of a drawable size, in double, as the shaders receive it.
inline float vizAspect(double width, double height) {
    const double w = std::isfinite(width) && width > 1.0 ? width : 1.0;
    const double h = std::isfinite(height) && height > 1.0 ? height : 1.0;
    return static_cast<float>(w / h);
}

} // namespace MirelumeApp
