/*
 * Caps one tick's change in a section's area, using separate laws for opening and closing.
 */
#include "voice/human_airway/SectionSlew.h"

#include "anatomy/geom/Smoothstep.h"

#include <algorithm>
#include <cmath>

namespace vocalith {

double limit_section_slew(double x, double p, double dt, double s) noexcept {
    constexpr double kRate = 40.0; // proportional rate, 1/s
    const double s2 = s * s;
    if (x > p) {
        // The constant term lets a fully closed section, p = 0, start opening.
        const double limit = (kRate * x + 45.0 * s2) * dt;
        return x - p > limit ? p + limit : x;
    }
    const double a0 = 0.03 * s2, a1 = 0.03 * s2, a2 = 0.4 * s2;
    // Both branches give 5·s² at p = a0, so the limit has no jump there.
    const double base = p < a0 ? 5.0 * s2 * std::sqrt(std::max(p, 0.0) / a0)
                               : 5.0 * s2 + 40.0 * s2 * smoothstep((p - a1) / (a2 - a1));
    const double limit = (kRate * p + base) * dt;
    return x - p < -limit ? p - limit : x;
}

} // namespace vocalith
