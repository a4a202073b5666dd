#include "voice/human_voice/LungDrive.h"

#include <algorithm>
#include <cmath>

namespace vocalith {

void LungDrive::tick(const std::optional<LungDriveRequest>& request, double gate, double pressure, double dt,
                     double block_samples) noexcept {
    const double v = request ? request->value : 0.0;
    const double m = request ? request->weight : 0.0;
    const double requested = v * m;
    // An undefined gate would poison the smoothed drive for good; it counts as closed.
    const double g = std::isfinite(gate) ? gate : 0.0;
    // Breathing in overrides the gate; otherwise the stronger of gate and gesture wins.
    const double target = requested < 0.0 ? requested : std::max(g, requested);
    hold = m > 0.0 ? kHoldSeconds : std::max(hold - dt, 0.0);
    const double tau = target > drive ? kRiseTau : (hold > 0.0 ? kHeldFallTau : kFallTau);
    drive += (1.0 - std::exp(-dt / tau)) * (target - drive);
    const double p = drive * pressure * kCmH2O;
    // Likewise an undefined pressure setting must not leave the ramp undefined after it is fixed.
    if (!std::isfinite(subglottal)) subglottal = 0.0;
    step = (p - subglottal) / block_samples;
    if (!std::isfinite(step)) step = 0.0;
}

} // namespace vocalith
