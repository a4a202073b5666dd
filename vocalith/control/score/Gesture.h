#pragma once
// One timed, weighted request that pushes some control slots towards targets, with a
// raised-cosine rise before its onset and fall after its release point.
#include "control/articulators/ControlVector.h"
#include "control/score/Label.h"

#include <array>
#include <limits>
#include <optional>

namespace vocalith {

struct Gesture {
    std::optional<double> rate;   // speed factor while active; absent or 0 = none
    std::optional<double> linger; // seconds after end during which the rate still applies
    std::optional<double> group;  // release group, matched exactly
    double onset = 0.0;           // full strength reached
    double releaseAt = 0.0;       // falling ramp begins
    double attack = 0.0;          // length of the rising ramp, s
    double release = 0.0;         // length of the falling ramp, s
    double weight = 0.0;
    // NaN = slot left alone.
    std::array<double, kSlotCount> targets = filled_with_nan();
    std::optional<Label> label;

    double start() const noexcept { return onset - attack; }
    double end() const noexcept { return releaseAt + release; }
    double keep_until() const noexcept { return end() + linger.value_or(0.0); }
    bool is_rate_gesture() const noexcept { return rate.has_value() && *rate != 0.0; }

private:
    static constexpr std::array<double, kSlotCount> filled_with_nan() noexcept {
        std::array<double, kSlotCount> a{};
        for (double& v : a) v = std::numeric_limits<double>::quiet_NaN();
        return a;
    }
};

// Ramps shorter than this are treated as this long, so zero-length ramps never divide by 0.
inline constexpr double kMinimumRamp = 1e-6;

// Strength of the gesture at `now`, 0..1.
double envelope(const Gesture& g, double now) noexcept;

} // namespace vocalith
