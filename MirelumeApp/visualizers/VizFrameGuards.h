#pragma once
// Frame values made safe before they steer a skin's state: a step that is negative or not finite
// advances nothing (no state runs backwards or turns NaN for good), a value that is not finite
// counts as 0, and the aspect every shader gets from the drawable's size.
#include <algorithm>
#include <cmath>

#include "visualizers/VizFrameInput.h"

namespace MirelumeApp {

inline float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

inline float safeStep(float dt) { return std::isfinite(dt) && dt > 0.0f ? dt : 0.0f; }

inline float drawableAspect(VizSize size) {
    const double w = std::isfinite(size.width) ? std::max(size.width, 1.0) : 1.0;
    const double h = std::isfinite(size.height) ? std::max(size.height, 1.0) : 1.0;
    return static_cast<float>(w / h);
}

} // namespace MirelumeApp
