/*
 * Gives the tract area at a position and averages it into equal sections. Positions up to the
 * larynx length use a piecewise profile that blends into the first sample; beyond it, the samples
 * are interpolated. Each section combines eight evaluations with the samples lying inside it, and
 * a single closed value shuts the whole section.
 */
#include "anatomy/human/Resample.h"

#include <algorithm>
#include <cmath>

namespace vocalith {
namespace {

constexpr double kClosedArea = 1e-5;

// Holds the end areas outside the sampled range and needs at least one sample, which the caller
// checks. `hint` carries the last pair between calls and is valid for ordered positions.
double sample_interpolate(const std::vector<GridSample>& sm, double x, std::size_t* hint) {
    const std::size_t n = sm.size();
    if (x <= sm[0].position) return sm[0].area;
    if (x >= sm[n - 1].position) return sm[n - 1].area;
    std::size_t lo = 0, hi = n - 1;
    if (hint != nullptr && n >= 2 && !std::isnan(x)) {
        // Ordered positions and evaluation points that come in order: walk on from the last
        // pair. It finds the one pair with pos[lo] <= x < pos[lo + 1], as bisection does.
        lo = *hint < n - 1 ? *hint : n - 2;
        while (lo > 0 && sm[lo].position > x) --lo;
        while (lo + 2 < n && sm[lo + 1].position <= x) ++lo;
        hi = lo + 1;
        *hint = lo;
    } else {
        while (hi - lo > 1) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (sm[mid].position <= x)
                lo = mid;
            else
                hi = mid;
        }
    }
    // The floor keeps two samples at the same position from dividing by zero.
    const double span = std::max(sm[hi].position - sm[lo].position, 1e-9);
    const double f = (x - sm[lo].position) / span;
    return sm[lo].area + f * (sm[hi].area - sm[lo].area);
}

bool positions_in_order(const std::vector<GridSample>& sm) {
    // Written as a negated <= so that a NaN position also counts as out of order and selects
    // bisection.
    for (std::size_t i = 1; i < sm.size(); ++i)
        if (!(sm[i - 1].position <= sm[i].position)) return false;
    return true;
}

double area_at_hinted(const HumanFrame& frame, const LarynxData& lx, double x, std::size_t* hint) {
    const auto& sm = frame.samples;
    const double ll = lx.length;
    if (x > ll) return sm.empty() ? 0.0 : sample_interpolate(sm, x, hint);
    const double profile = larynx_profile(x / ll, lx.epilarynx, lx.ventricular) * lx.s * lx.s;
    if (x <= 0.9 * ll || sm.empty()) return profile;
    // With ll = 2 and x = 1.9, f = 0.1 / 0.2 = 0.5, halfway between profile and first sample; at x
    // = ll the sample's area is reached, so the curve has no jump there.
    const double f = (x - 0.9 * ll) / (0.1 * ll);
    return profile + f * (sm[0].area - profile);
}

} // namespace

double larynx_profile(double tau, double epilarynx, double ventricular) {
    const double v = 0.95 * (1.0 - 0.75 * std::clamp(ventricular, 0.0, 1.0));
    // g runs from 0.7 down to -0.85, so the tube's end at tau = 1 goes from 1.9 to 0.35: a
    // widening tube becomes a narrowing one.
    const double g = 0.7 - 1.55 * std::clamp(epilarynx, 0.0, 1.0);
    if (tau <= 0.27) return 1.3;
    if (tau <= 0.33) return 1.3 + (v - 1.3) * (tau - 0.27) / 0.06;
    if (tau <= 0.47) return v; // ventricular folds
    if (tau < 0.53) return v + (1.2 + 0.06 * g - v) * (tau - 0.47) / 0.06;
    return 1.2 + 2.0 * g * (tau - 0.5); // epilarynx tube
}

double area_at(const HumanFrame& frame, const LarynxData& lx, double x) {
    return area_at_hinted(frame, lx, x, nullptr);
}

void resample(const HumanFrame& frame, double a, double b, std::size_t n, const LarynxData& larynx,
              std::span<double> areas, std::span<double> open_areas) {
    const std::size_t count = std::min({n, areas.size(), open_areas.size()});
    if (count == 0) return;
    const auto& sm = frame.samples;
    // Divides by n, not `count`: short output spans receive the first sections at their normal
    // width.
    const double step = (b - a) / static_cast<double>(n);
    std::size_t walk = 0;
    std::size_t* hint = positions_in_order(sm) ? &walk : nullptr;
    std::size_t first = 0; // first sample not before the current section
    for (std::size_t j = 0; j < count; ++j) {
        const double lo = a + static_cast<double>(j) * step;
        double hi = a + static_cast<double>(j + 1) * step;
        // Widens the last section slightly so that rounding cannot drop a sample sitting at b.
        if (j + 1 == n) hi += 1e-6;

        bool closed = false;
        double inv_sum = 0.0;
        double smallest = 0.0;
        for (int l = 0; l < 8 && !closed; ++l) {
            const double x = a + (static_cast<double>(j) + (l + 0.5) / 8.0) * step;
            const double v = area_at_hinted(frame, larynx, x, hint);
            if (v <= kClosedArea) closed = true;
            inv_sum += 1.0 / v;
            smallest = l == 0 ? v : std::min(smallest, v);
        }
        // Samples inside the section count too, so a narrow closure between evaluation points
        // is not missed; one on a boundary counts for both neighbours.
        while (first < sm.size() && sm[first].position < lo) ++first;
        for (std::size_t i = first; i < sm.size() && sm[i].position <= hi; ++i) {
            if (sm[i].area <= kClosedArea) closed = true;
            smallest = std::min(smallest, sm[i].area);
        }
        if (closed) {
            areas[j] = 0.0;
            open_areas[j] = 0.0;
        } else {
            // Seven areas of 4 and one of 1 give 8 / 2.75, about 2.91, while the open area is held
            // to the smallest value, 1.
            const double harmonic = 8.0 / inv_sum;
            areas[j] = harmonic;
            open_areas[j] = std::min(harmonic, smallest);
        }
    }
}

} // namespace vocalith
