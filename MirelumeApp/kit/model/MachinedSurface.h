#pragma once
// The machined metal of the knob and fader caps: gradient stop lists for the striations and the
// brushing, and the engraved track's two colours.
#include "model/OvTheme.h"

#include <vector>

namespace MirelumeApp {

struct GradientStop {
    double location = 0.0;
    OvRgb color;
};

namespace MachinedSurface {
// max(count, 4) + 1 stops evenly spaced, `hi` at even and `lo` at odd positions.
std::vector<GradientStop> striationStops(int count, OvRgb hi, OvRgb lo);
} // namespace MachinedSurface

// The cap's brushing: max(count, 8) + 1 stops evenly spaced, dark at odd positions, light at even.
std::vector<GradientStop> brushStops(int count);

namespace KnobGrooveMetrics {
inline constexpr OvRgb grooveColor = OvTheme::scopeBg;
inline constexpr OvRgb shadowColor{4, 4, 5};
} // namespace KnobGrooveMetrics

} // namespace MirelumeApp
