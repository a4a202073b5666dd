#include "control/score/Gesture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vocalith {

double envelope(const Gesture& g, double now) noexcept {
    // Written as "not strictly inside" so that a NaN time also counts as inactive.
    if (!(now > g.start() && now < g.end())) return 0.0;
    if (now < g.onset) {
        const double a = std::max(g.attack, kMinimumRamp);
        return 0.5 - 0.5 * std::cos(std::numbers::pi * (now - g.start()) / a);
    }
    if (now <= g.releaseAt) return 1.0;
    const double r = std::max(g.release, kMinimumRamp);
    return 0.5 + 0.5 * std::cos(std::numbers::pi * (now - g.releaseAt) / r);
}

} // namespace vocalith
