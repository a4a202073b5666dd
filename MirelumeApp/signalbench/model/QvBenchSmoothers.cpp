/*
 * Moves display values toward their targets by exponential decay, so with a steady target two
 * short frames travel as far as one long frame of the same total, and paces the numeric readouts.
 */
#include "signalbench/model/QvBenchSmoothers.h"

#include <cmath>

namespace MirelumeApp {

double smoothingShare(double dt, double tau) {
    const double step = sanitisedDt(dt);
    if (step == 0.0) return 0.0;
    if (!(tau > 0.0)) return 1.0;
    // When dt equals tau the share is about 0.63; it approaches 1 for long steps.
    return 1.0 - std::exp(-step / tau);
}

void QvOnePole::update(std::optional<float> target, double dt, double tau) {
    if (!target || !std::isfinite(*target)) return;
    if (!seeded) {
        value = *target;
        seeded = true;
        return;
    }
    value += static_cast<float>((*target - value) * smoothingShare(dt, tau));
}

void QvAsymPole::update(float target, double dt, double riseTau, double fallTau) {
    if (!std::isfinite(target)) return;
    if (!seeded) {
        value = target;
        seeded = true;
        return;
    }
    const double tau = target > value ? riseTau : fallTau;
    value += static_cast<float>((target - value) * smoothingShare(dt, tau));
}

void QvScaleFollower::update(float peak, double dt) {
    const float p = std::isfinite(peak) && peak >= 0.0f ? peak : 0.0f;
    float next = p;
    if (value > p) {
        const double step = sanitisedDt(dt);
        // With no positive release, any real step drops straight to the peak, while a zero step
        // holds the value.
        const double decay = release > 0.0 ? std::exp(-step / release) : (step > 0.0 ? 0.0 : 1.0);
        next = static_cast<float>(p + (value - p) * decay);
    }
    value = next > floor ? next : floor;
}

bool QvReadoutClock::advance(double dt) {
    elapsed += sanitisedDt(dt);
    if (!primed) {
        primed = true;
        elapsed = 0.0;
        return true;
    }
    if (elapsed < kPeriod) return false;
    // Subtracting the period keeps the remainder: 0.135 leaves 0.010 toward the next latch, so
    // uneven frames do not slow the average rate.
    elapsed -= kPeriod;
    // A long step latches once; it does not leave latches owing.
    if (elapsed >= kPeriod) elapsed = 0.0;
    return true;
}

} // namespace MirelumeApp
