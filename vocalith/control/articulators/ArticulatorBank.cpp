#include "control/articulators/ArticulatorBank.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vocalith {
namespace {

// The bank's own estimate of jaw rotation (radians) from the jaw opening.
constexpr double kJawOpeningPerRadian = -9.84;
// The tip point on the lower jaw and the jaw's pivot, in tract coordinates (cm).
constexpr double kTipOnJawX = 8.95;
constexpr double kTipOnJawY = -3.15;
constexpr double kPivotX = -2.5;
constexpr double kPivotY = 10.5;
// How far the tip is dragged along by the tongue body's displacement.
constexpr double kTipFollowsBodyX = 0.3;
constexpr double kTipFollowsBodyY = 0.35;

// The semi-implicit update of a critically damped follower diverges once F·dt exceeds
// 2·sqrt(2) - 2 (about 0.83); huge rate factors are held just below that so they stay fast
// but can never make an articulator ring up without bound.
constexpr double kMaxFrequencyTimesDt = 0.8;

double clamp_to_range(std::size_t slot, double v) noexcept {
    const ArticulatorLimits& lim = kArticulatorLimits[slot];
    if (v < lim.minimum) return lim.minimum;
    if (v > lim.maximum) return lim.maximum;
    return v;
}

} // namespace

ArticulatorBank::TipPoint ArticulatorBank::jaw_coupled_tip(double jaw, double tbX, double tbY) noexcept {
    const double g = jaw / kJawOpeningPerRadian;
    const double c = std::cos(g);
    const double s = std::sin(g);
    return {kTipOnJawX * c - kTipOnJawY * s + kPivotX +
                kTipFollowsBodyX * (tbX - kArticulatorNeutral[Slot::tbX]),
            kTipOnJawX * s + kTipOnJawY * c + kPivotY +
                kTipFollowsBodyY * (tbY - kArticulatorNeutral[Slot::tbY])};
}

ArticulatorBank::ArticulatorBank() noexcept {
    for (std::size_t m = 0; m < kArticulatorCount; ++m) {
        position[m] = kArticulatorNeutral[m];
        restTarget[m] = kArticulatorNeutral[m];
        naturalFrequency[m] = 2.0 * std::numbers::pi * kArticulatorLimits[m].rate;
    }
    const TipPoint tip = jaw_coupled_tip(kArticulatorNeutral[Slot::jaw], kArticulatorNeutral[Slot::tbX],
                                         kArticulatorNeutral[Slot::tbY]);
    position[Slot::ttX] = restTarget[Slot::ttX] = tip.x;
    position[Slot::ttY] = restTarget[Slot::ttY] = tip.y;
}

void ArticulatorBank::set_rest_target(std::size_t slot, double value) noexcept {
    if (slot >= kArticulatorCount || !std::isfinite(value)) return;
    restTarget[slot] = clamp_to_range(slot, value);
}

void ArticulatorBank::step(const SlotOutput* input, double dt, double priorWeight) noexcept {
    // A broken clock must not corrupt the state; such a tick simply does not happen.
    if (!(dt > 0.0) || !std::isfinite(dt)) return;

    if (jawCoupling) {
        const TipPoint tip = jaw_coupled_tip(position[Slot::jaw], position[Slot::tbX], position[Slot::tbY]);
        // Only finite points replace the previous targets, so a corrupted position cannot spread.
        if (std::isfinite(tip.x) && std::isfinite(tip.y)) {
            restTarget[Slot::ttX] = tip.x;
            restTarget[Slot::ttY] = tip.y;
        }
    }

    for (std::size_t m = 0; m < kArticulatorCount; ++m) {
        double u = restTarget[m];
        double f = 1.0;
        if (input != nullptr && input[m].weight > 0.0) {
            const double w = input[m].weight;
            const double v = input[m].value;
            double blended;
            if (m == Slot::velum) {
                // The velum moves linearly towards the gesture, all the way once the weight reaches 2,
                // so a nasal gesture really opens the port instead of being diluted by the rest target.
                blended = u + std::min(w * 0.5, 1.0) * (v - u);
            } else {
                blended = (priorWeight * u + w * v) / (priorWeight + w);
            }
            // A NaN request leaves the rest target in charge; infinities are caught by the clamp.
            if (!std::isnan(blended)) u = blended;
            const double r = input[m].rate;
            if (std::isfinite(r) && r > 0.0) f = r;
        }
        u = clamp_to_range(m, u);

        const double F = std::min(naturalFrequency[m] * f, kMaxFrequencyTimesDt / dt);
        const double newVelocity = velocity[m] + dt * (F * F * (u - position[m]) - 2.0 * F * velocity[m]);
        const double newPosition = position[m] + dt * newVelocity;
        if (std::isfinite(newVelocity) && std::isfinite(newPosition)) {
            velocity[m] = newVelocity;
            position[m] = newPosition;
        } else {
            // Overflow (absurd rate or tick length): settle on the target rather than poison the tract.
            velocity[m] = 0.0;
            position[m] = u;
        }
    }
}

} // namespace vocalith
