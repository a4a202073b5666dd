#include "PeakHold.h"

#include <algorithm>

namespace MirelumeFX {

float PeakHold::update(float level, double now) {
    if (level >= value_) {
        value_ = level;
        heldAt_ = now;
    } else if (now - heldAt_ > kHoldSeconds) {
        // The hold time is not re-armed: every later update keeps falling.
        value_ = std::max(level, value_ - kDecayPerUpdate);
    }
    return value_;
}

float InputMeterLayout::clampLevel(float level) {
    // A NaN fails both tests below and would paint nothing sensible: it reads as silence.
    if (!(level > 0.0f)) return 0.0f;
    return level > 1.0f ? 1.0f : level;
}

InputMeterLayout InputMeterLayout::of(float level, float peak, float width) {
    InputMeterLayout layout;
    layout.barWidth = clampLevel(level) * width;
    layout.tickShown = peak > kTickMinimumPeak;
    layout.tickX = std::max(0.0f, peak * width - kTickWidth / 2.0f);
    return layout;
}

} // namespace MirelumeFX
