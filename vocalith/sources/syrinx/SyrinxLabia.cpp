#include "sources/syrinx/SyrinxLabia.h"

#include "sources/syrinx/SyrinxOscillator.h"

#include <algorithm>
#include <cmath>

namespace vocalith {

namespace {

// Largest model time per substep; bounds the integration error at high pitch.
constexpr double kMaxModelStep = 0.06;
constexpr double kRunawayLimit = 10.0;
constexpr double kRestartX = 0.2;
constexpr double kGainSmoothing = 0.002;

double unit_control(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

} // namespace

SyrinxLabia::SyrinxLabia(const SyrinxTable& table_, double x_, double y_, double sample_rate)
    : table(table_), x(x_), y(y_), sample_rate_(sample_rate) {}

SyrinxLabia::Output SyrinxLabia::next() {
    const double alpha = 0.09 + 0.51 * unit_control(pressure);
    const double beta = 0.2 + 1.1 * unit_control(tension);

    // Model time covered by this sample: one table period per period of f0. A pitch or rate that
    // is not finite or would run the oscillator backwards leaves it where it is.
    const double span = bilinear(table, table.T, alpha, beta) * f0 / sample_rate_;
    if (std::isfinite(span) && span > 0.0) {
        const double wanted = std::ceil(span / kMaxModelStep);
        const int steps = wanted < 1.0 ? 1 : wanted > kMaxSubsteps ? kMaxSubsteps : static_cast<int>(wanted);
        const double h = span / steps;
        SyrinxState s{x, y};
        for (int n = 0; n < steps; ++n) s = syrinx_rk4_step(s, alpha, beta, h);
        x = s.x;
        y = s.y;
    }
    // A runaway (or a non-finite state written by the owner) restarts the oscillator.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kRunawayLimit) {
        x = kRestartX;
        y = 0.0;
    }

    const double lo = bilinear(table, table.lo, alpha, beta);
    const double hi = bilinear(table, table.hi, alpha, beta);
    const double range = std::max(hi - lo, 0.001);
    const double opening = std::clamp((x - lo) / range, 0.0, 1.0);

    const double smoothed = smoothed_gain_ + (gain - smoothed_gain_) * kGainSmoothing;
    if (std::isfinite(smoothed)) smoothed_gain_ = smoothed;
    last_output_ = opening * opening * smoothed_gain_;
    return {last_output_, smoothed_gain_};
}

} // namespace vocalith
