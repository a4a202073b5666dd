#include "voice/human_voice/PitchGlide.h"

#include <algorithm>
#include <cmath>

namespace vocalith {

double glide_fundamental(double current, double target, double tau, double dt) noexcept {
    const double t = std::max(tau, kMinimumGlide);
    const double next = current * std::pow(target / current, 1.0 - std::exp(-dt / t));
    // A zero, negative or undefined frequency would stick forever once reached.
    return std::isfinite(next) && next > 0.0 ? next : current;
}

} // namespace vocalith
