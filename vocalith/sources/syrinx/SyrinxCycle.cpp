#include "sources/syrinx/SyrinxCycle.h"

#include "sources/syrinx/SyrinxOscillator.h"

#include <algorithm>
#include <cmath>

namespace vocalith {

namespace {

// A step of 0.02 keeps period and extremes within 1e-4 of a four times finer integration, well
// inside the three decimals that matter, while the whole grid builds in about a tenth of a second.
constexpr double kStep = 0.02;
// Long enough for the slowest cycles near the rest point (periods near 17 units) to settle.
constexpr double kSettleTime = 600.0;
constexpr double kMeasureTime = 120.0;
// Below this swing of x the system is treated as resting.
constexpr double kRestSwing = 1e-3;

} // namespace

std::optional<SyrinxCycle> measure_syrinx_cycle(double alpha, double beta) {
    SyrinxState s{0.2, 0.0};
    const int settle_steps = static_cast<int>(kSettleTime / kStep);
    for (int n = 0; n < settle_steps; ++n) s = syrinx_rk4_step(s, alpha, beta, kStep);

    // Period from the upward zero crossings of y (the minima of x), each located by linear
    // interpolation between steps; extremes from every step of the measured window.
    const int measure_steps = static_cast<int>(kMeasureTime / kStep);
    double lo = s.x;
    double hi = s.x;
    double first_crossing = 0.0;
    double last_crossing = 0.0;
    int crossings = 0;
    for (int n = 0; n < measure_steps; ++n) {
        const SyrinxState next = syrinx_rk4_step(s, alpha, beta, kStep);
        if (s.y < 0.0 && next.y >= 0.0) {
            const double t = (n + s.y / (s.y - next.y)) * kStep;
            if (crossings == 0) first_crossing = t;
            last_crossing = t;
            ++crossings;
        }
        s = next;
        lo = std::min(lo, s.x);
        hi = std::max(hi, s.x);
    }
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi - lo < kRestSwing || crossings < 2)
        return std::nullopt;
    return SyrinxCycle{(last_crossing - first_crossing) / (crossings - 1), lo, hi};
}

} // namespace vocalith
