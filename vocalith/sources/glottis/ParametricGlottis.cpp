#include "sources/glottis/ParametricGlottis.h"

#include "numeric/FiniteOr.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vocalith {
namespace {

constexpr int kControlPeriod = 32; // samples between drift/vibrato updates
constexpr double kFallbackRate = 48000.0;

// Smoothstep on [0, 1].
double smooth(double y) { return (3.0 - 2.0 * y) * y * y; }

// One glottal pulse over a period of unit length, open for `width` of it: a raised-cosine
// opening for the first `q` of the open phase, then a closing flank blended between raised
// cosine and the steeper quarter cosine.
double pulse(double z, double width, double q, double closing_shape) {
    if (z >= width) return 0.0;
    const double w = z / width;
    if (w < q) return 0.5 - 0.5 * std::cos(std::numbers::pi * w / q);
    const double y = (w - q) / (1.0 - q);
    const double n = 0.5 + 0.5 * std::cos(std::numbers::pi * y);
    return n + closing_shape * (std::cos(std::numbers::pi * y / 2.0) - n);
}

// One-pole smoothing that cannot be left undefined by an overflowing target.
void approach(double& state, double target, double k) {
    state += (target - state) * k;
    if (!std::isfinite(state)) state = 0.0;
}

} // namespace

struct ParametricGlottis::Params {
    double f0, amplitude, rest_area, leak, open_quotient, speed_quotient, closing_shape, tension, jitter,
        shimmer, vibrato_depth, vibrato_rate, drift, creak, diplophonia, closure, chaos;
};

ParametricGlottis::ParametricGlottis(double sample_rate, double threshold, std::uint32_t drift_seed,
                                     std::uint32_t period_seed)
    : sample_rate_(std::isfinite(sample_rate) && sample_rate > 0.0 ? sample_rate : kFallbackRate),
      threshold_(finite_or(threshold, kHumanThreshold)) {
    const double sr = sample_rate_;
    const double pole_hz[3] = {0.3, 0.9, 2.7};
    for (int i = 0; i < 3; ++i)
        drift_pole_[i] = std::exp(-2.0 * std::numbers::pi * pole_hz[i] * kControlPeriod / sr);
    drift_rng_.state = drift_seed;
    period_rng_.state = period_seed;
    pressure_coeff_ = 1.0 - std::exp(-2.0 * std::numbers::pi * 30.0 / sr);
    voicing_coeff_ = 1.0 - std::exp(-2.0 * std::numbers::pi * 25.0 / sr);
    param_coeff_ = 1.0 - std::exp(-1.0 / (0.004 * sr));
}

ParametricGlottis::Params ParametricGlottis::read_params() const {
    return Params{
        finite_or(f0, 110.0),          finite_or(amplitude, 0.16),     finite_or(rest_area, 0.0),
        finite_or(leak, 0.006),        finite_or(open_quotient, 0.62), finite_or(speed_quotient, 0.62),
        finite_or(closing_shape, 0.6), finite_or(tension, 0.7),        finite_or(jitter, 0.004),
        finite_or(shimmer, 0.03),      finite_or(vibrato_depth, 0.0),  finite_or(vibrato_rate, 6.0),
        finite_or(drift, 6.0),         finite_or(creak, 0.0),          finite_or(diplophonia, 0.0),
        finite_or(closure, 0.0),       finite_or(chaos, 0.0)};
}

// Slow pitch drift (three unit-variance AR(1) processes of rising speed) and vibrato; the
// transcendental work happens here, once per control period, rather than per sample.
void ParametricGlottis::control_update(const Params& p) {
    for (int i = 0; i < 3; ++i) {
        const double a = drift_pole_[i];
        drift_state_[i] = drift_rng_.gaussian() * std::sqrt(1.0 - a * a) + a * drift_state_[i];
    }
    drift_sum_ = (drift_state_[2] / 3.0 + drift_state_[0] + 0.5 * drift_state_[1]) / 1.4;
    vibrato_phase_ += p.vibrato_rate * kControlPeriod / sample_rate_ * (1.0 + 0.04 * drift_sum_);
    if (vibrato_phase_ > 1.0) vibrato_phase_ -= 1.0;
    // A wild vibrato rate could push the phase far outside one cycle; fold it back so the sine
    // keeps its precision.
    if (!(vibrato_phase_ >= 0.0 && vibrato_phase_ <= 1.0)) {
        vibrato_phase_ -= std::floor(vibrato_phase_);
        if (!std::isfinite(vibrato_phase_)) vibrato_phase_ = 0.0;
    }
    const double cents =
        p.drift * drift_sum_ + p.vibrato_depth * std::sin(2.0 * std::numbers::pi * vibrato_phase_);
    pitch_multiplier_ = std::exp2(cents / 1200.0);
    if (!std::isfinite(pitch_multiplier_)) pitch_multiplier_ = 1.0;
}

// New period: draw its length and strength.
void ParametricGlottis::start_period(const Params& p) {
    const bool even = (period_count_ % 2u) == 0u;
    ++period_count_;
    double period_chaos = 0.0;
    double amplitude_chaos = 0.0;
    if (p.chaos > 0.0) {
        const double r = p.chaos > 1.0 ? 4.0 : 2.9 + 1.1 * p.chaos;
        logistic_ = r * logistic_ * (1.0 - logistic_);
        if (!(logistic_ > 0.0 && logistic_ < 1.0)) logistic_ = 0.37;
        const double c = logistic_ - 0.5;
        period_chaos = 0.45 * p.chaos * c;
        amplitude_chaos = 1.1 * p.chaos * c;
    }
    const double alternation = 0.08 * p.diplophonia;
    const double period =
        period_chaos + p.jitter * period_rng_.gaussian() + 1.0 + (even ? alternation : -alternation);
    period_factor_ = std::clamp(period, 0.55, 1.8);
    const double weaken = even ? 0.35 * p.diplophonia : 0.0;
    amplitude_factor_ = std::max(0.12, amplitude_chaos + p.shimmer * period_rng_.gaussian() + 1.0 - weaken);
    if (!std::isfinite(amplitude_factor_)) amplitude_factor_ = 1.0;
}

double ParametricGlottis::next(double pressure_drop) {
    const Params p = read_params();
    const double sr = sample_rate_;

    if (std::isfinite(pressure_drop)) approach(pressure_, pressure_drop, pressure_coeff_);

    if (--countdown_ <= 0) {
        countdown_ = kControlPeriod;
        control_update(p);
    }

    double f = p.f0 * pitch_multiplier_;
    if (p.creak > 0.0) f = p.creak * std::min(f, 48.0) + (1.0 - p.creak) * f;
    // A negative or undefined fundamental has no meaning; it stops the pulse train instead.
    if (!(f > 0.0) || !std::isfinite(f)) f = 0.0;
    frequency_ = f;

    // Voicing needs enough pressure drop, folds that are not held apart, and no adduction.
    const double t = threshold_;
    const double e = std::clamp((pressure_ - 0.8 * t) / (1.6 * t - 0.8 * t), 0.0, 1.0);
    const double b = std::clamp((abduction_ - p.leak - 0.08) / 0.14, 0.0, 1.0);
    const double target = smooth(e) * (1.0 - smooth(b)) * (1.0 - closure_);
    approach(voicing_, target, voicing_coeff_);

    phase_ += f / sr / period_factor_;
    if (!std::isfinite(phase_)) phase_ = 0.0;
    if (phase_ >= 1.0) {
        phase_ -= 1.0;
        // Only a fundamental above the sample rate gets here; keep the phase within one cycle.
        if (phase_ >= 1.0) phase_ -= std::floor(phase_);
        start_period(p);
    }

    double q_open = std::clamp(p.open_quotient - 0.18 * (p.tension - 0.5), 0.25, 0.98);
    if (p.creak > 0.0) q_open = 0.28 * p.creak + (1.0 - p.creak) * q_open;
    const double q_speed = std::clamp(p.speed_quotient, 0.3, 0.9);
    double value = pulse(phase_, q_open, q_speed, p.closing_shape);
    // Creaky voice closes twice per period: a weaker second pulse follows the main one.
    if (p.creak > 0.3 && phase_ - 0.38 > 0.0) {
        const double l = std::clamp(2.0 * (p.creak - 0.3), 0.0, 1.0);
        value += 0.55 * smooth(l) * pulse(phase_ - 0.38, 0.8 * q_open, q_speed, p.closing_shape);
    }

    approach(energy_, p.amplitude * (0.75 * p.tension + 0.45), param_coeff_);
    approach(closure_, p.closure, param_coeff_);
    approach(abduction_, p.rest_area + p.leak, param_coeff_);

    double area = (1.0 - 0.92 * closure_) * abduction_ + energy_ * amplitude_factor_ * voicing_ * value;
    if (!std::isfinite(area)) area = 0.0;
    last_area_ = std::max(area, 0.0);
    return last_area_;
}

} // namespace vocalith
