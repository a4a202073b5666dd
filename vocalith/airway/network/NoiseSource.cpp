/*
 * Turns a noise spec into filter coefficients, shapes white noise through a high-pass and two
 * low-pass stages, and derives strength from area and flow. Filter state carries over between
 * calls, so samples must arrive in order.
 */
#include "airway/network/NoiseSource.h"

#include "airway/network/AirConstants.h"

#include <cmath>

namespace vocalith {
namespace {

double finite_or_zero(double x) { return std::isfinite(x) ? x : 0.0; }

} // namespace

NoiseSource NoiseSource::from_spec(const NoiseSpec& spec, double sample_rate) {
    NoiseSource n;
    n.branch = spec.branch;
    n.forward = spec.forward;
    n.backward = spec.backward;
    n.gain = finite_or_zero(spec.gain);
    const double w = 2.0 * air::kPi / sample_rate;
    n.lowpass_coeff = 1.0 - std::exp(-w * finite_or_zero(spec.lowpass_hz));
    // A cutoff of 0 gives a pole of 1, which bypasses the high-pass; a low-pass cutoff of 0 mutes
    // the output.
    n.highpass_pole = std::exp(-w * finite_or_zero(spec.highpass_hz));
    return n;
}

double NoiseSource::filter(double white) {
    highpass_state += (white - highpass_state) * (1.0 - highpass_pole);
    const double y = white - highpass_state;
    lowpass1 += (y - lowpass1) * lowpass_coeff;
    lowpass2 += (lowpass1 - lowpass2) * lowpass_coeff;
    return lowpass2;
}

double NoiseSource::amplitude(double area, double flow, double sample_rate) const {
    // The negated test also rejects a NaN area.
    if (!(area > air::kClosureArea)) return 0.0;
    // Mean velocity times the diameter of a circle of this area.
    const double re = 2.0 * std::abs(flow) / (std::sqrt(air::kPi * area) * air::kReynoldsDivisor);
    if (!(re > air::kCriticalReynolds)) return 0.0;
    const double x = re * re - air::kCriticalReynolds * air::kCriticalReynolds;
    // Levels off for large x: x equal to kNoiseSaturation yields half that limit.
    const double h =
        std::sqrt(air::kNoiseReferenceRate / sample_rate) * gain * x / (x / air::kNoiseSaturation + 1.0);
    // An absurd flow can overflow Re²; a silent source is the safe answer.
    return std::isfinite(h) ? h : 0.0;
}

} // namespace vocalith
