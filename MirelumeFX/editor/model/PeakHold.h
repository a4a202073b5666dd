#pragma once
// The input meter's held peak: a new maximum (or an equal level) is taken and held for 1.5 s;
// after that the held value falls by 0.05 per update until the live level meets it. The fall
// counts updates, not time, so at 20 updates a second it drops a full scale per second. No Qt.
#include <limits>

namespace MirelumeFX {

class PeakHold {
public:
    static constexpr double kHoldSeconds = 1.5;
    static constexpr float kDecayPerUpdate = 0.05f;

    // `now` in seconds on any clock that only moves forward; returns the peak to draw.
    float update(float level, double now);

    float value() const { return value_; }

private:
    float value_ = 0.0f;
    // Long before any real update, so the first one may decay at once.
    double heldAt_ = -std::numeric_limits<double>::infinity();
};

// Where the meter's parts go in a meter `width` wide: the bar's width and the tick's left edge,
// none while the peak is too small to show. Levels are clamped to 0..1.
struct InputMeterLayout {
    static constexpr float kTickWidth = 1.5f;
    static constexpr float kTickMinimumPeak = 0.01f;

    float barWidth = 0.0f;
    bool tickShown = false;
    float tickX = 0.0f;

    static float clampLevel(float level);
    static InputMeterLayout of(float level, float peak, float width);
};

} // namespace MirelumeFX
