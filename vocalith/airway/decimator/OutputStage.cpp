/*
 * Levels each voice sample through gain, DC removal, peak scaling and soft clipping, carrying
 * state between calls in the blocker, the peak follower and the power sum. The follower measures
 * the signal before it is scaled, so its own reduction never feeds back into it. Power is summed
 * after the clipper, so take_rms reports the level that was really output.
 */
#include "airway/decimator/OutputStage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vocalith {
namespace {

constexpr double kNormaliseAbove = 0.75;
constexpr double kClipKnee = 0.85;
constexpr double kClipRange = 0.15; // headroom between the knee and full scale

} // namespace

OutputStage::Settings OutputStage::settings_for(double output_rate, double gain) {
    Settings s;
    s.gain = gain;
    s.dc_pole = std::exp(-2.0 * std::numbers::pi * 25.0 / output_rate);
    const double hold = std::floor(0.025 * output_rate + 0.5);
    // Guard the conversion: a nonsensical rate must not turn into an undefined integer.
    s.hold_samples = std::isfinite(hold) ? static_cast<std::int64_t>(std::clamp(hold, 0.0, 1e15)) : 0;
    s.decay = std::exp(-1.0 / (0.2 * output_rate));
    return s;
}

OutputStage::OutputStage(const Settings& settings) : settings_(settings) {}

double OutputStage::soft_clip(double y) {
    const double a = std::abs(y);
    // The negated test also hands NaN back unchanged. As an example, 1.0 becomes 0.85 +
    // 0.15·tanh(1), about 0.964.
    if (!(a > kClipKnee)) return y;
    return std::copysign(kClipKnee + kClipRange * std::tanh((a - kClipKnee) / kClipRange), y);
}

float OutputStage::process(double raw) {
    double x = raw * settings_.gain;
    if (!std::isfinite(x)) x = 0.0;

    double y = x - x1_ + settings_.dc_pole * y1_;
    if (!std::isfinite(y)) {
        // Only reachable through overflow; restart the blocker rather than carry inf/NaN on.
        x = 0.0;
        y = 0.0;
        y1_ = 0.0;
    }
    x1_ = x;
    y1_ = y;

    const double a = std::abs(y);
    // Equality counts as a new peak, so a steady level keeps renewing its hold.
    if (a >= peak_) {
        peak_ = a;
        hold_ = settings_.hold_samples;
    } else if (hold_ > 0) {
        --hold_;
    } else {
        peak_ *= settings_.decay;
    }

    // A peak of 1.5 halves the signal, which puts that peak at 0.75, below the clipper's knee.
    if (peak_ > kNormaliseAbove) y *= kNormaliseAbove / peak_;
    y = soft_clip(y);

    sum_squares_ += y * y;
    ++count_;
    return static_cast<float>(y);
}

double OutputStage::take_rms() {
    const double rms = std::sqrt(sum_squares_ / static_cast<double>(std::max<std::uint64_t>(1, count_)));
    sum_squares_ = 0.0;
    count_ = 0;
    return rms;
}

} // namespace vocalith
