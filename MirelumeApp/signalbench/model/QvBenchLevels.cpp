/*
 * Measures sample windows and gives the results meter behaviour over time. Measured levels are
 * linear; the peak ballistics convert them to dB before applying their fall and hold, while the
 * rms smoother works on power and converts when read. Both keep state between ticks and need the
 * elapsed seconds of each.
 */
#include "signalbench/model/QvBenchLevels.h"

#include "signalbench/model/QvBenchSmoothers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MirelumeApp {

QvStageLevel QvBenchMeters::measure(std::span<const float> left, std::span<const float> right) {
    const std::size_t n = left.size() + right.size();
    if (n == 0) return {};
    float peak = 0.0f;
    double sum = 0.0;
    for (std::span<const float> run : {left, right}) {
        for (float x : run) {
            const float a = std::fabs(x);
            // A NaN sample fails this comparison and leaves the peak alone, but it makes the rms
            // NaN, which QvRmsSmoother::update counts as 0.
            if (a > peak) peak = a;
            sum += static_cast<double>(x) * x;
        }
    }
    return {peak, static_cast<float>(std::sqrt(sum / static_cast<double>(n)))};
}

float benchDb(float linear) {
    return linear > kBenchSilence ? 20.0f * std::log10(linear) : -std::numeric_limits<float>::infinity();
}

void QvPeakBallistics::update(float peak, double dt) {
    const float p = benchDb(peak);
    // A step that is not finite, or absurdly long, lets the display fall all the way.
    const double fall = !std::isfinite(dt) || dt > 1'000'000.0 ? 12'000'000.0 : kFallDbPerSecond * dt;
    const double shown =
        std::isfinite(displayDb) ? static_cast<double>(displayDb) : -std::numeric_limits<double>::infinity();
    // A louder peak shows at once; otherwise the display sinks by 12 dB a second, 0.2 dB for a
    // step of 1/60 s, and stops at the current peak.
    displayDb = static_cast<float>(std::max(shown - fall, static_cast<double>(p)));
    // An equal peak also restarts the hold time.
    if (p >= holdDb) {
        holdDb = p;
        holdAge = 0.0;
        return;
    }
    holdAge += std::isfinite(dt) ? dt : 1'000'000'000.0;
    if (holdAge > kHoldSeconds) {
        // The hold drops straight to the current peak rather than falling.
        holdDb = p;
        holdAge = 0.0;
    }
}

void QvRmsSmoother::update(float rms, double dt) {
    const float g = std::isfinite(rms) && rms > 0.0f ? rms : 0.0f;
    power += static_cast<float>((static_cast<double>(g) * g - power) * smoothingShare(dt, kTau));
    // This power is an rms of 0.000001, already under the silence threshold, so the cut ends the
    // decay without a visible jump.
    if (power < 1e-12f) power = 0.0f;
}

float QvRmsSmoother::db() const { return benchDb(std::sqrt(power)); }

} // namespace MirelumeApp
