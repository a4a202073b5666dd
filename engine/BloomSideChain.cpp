#include "BloomSideChain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvane {

void BloomSideChain::Filter::Design(double cutoffHz, double sampleRate) noexcept {
    const double g = std::tan(cutoffHz * std::numbers::pi / sampleRate);
    a1 = 1.0 / (1.0 + g * (g + 1.0)); // damping k = 1
    a2 = g * a1;
    a3 = g * a2;
}

void BloomSideChain::Prepare(double sampleRate) noexcept {
    rate = std::max(sampleRate, 1.0);
    const double f = std::max(0.495 * rate, 1.0);
    ResetState();
    enabled = true;
    drive = 0.4;
    lowCornerHz = 8000.0;
    highCornerHz = 40.0;
    lowPass.Design(std::min(f, lowCornerHz), rate);
    highPass.Design(std::min(f, highCornerHz), rate);
    lowPassGain = 1.0;
    highPassK = 1.0;
}

void BloomSideChain::ResetState() noexcept {
    for (int c = 0; c < 2; ++c) {
        lowState[c] = State{};
        highState[c] = State{};
    }
}

namespace {
struct StepResult {
    double band, low;
};
inline StepResult step(const BloomSideChain::Filter& f, BloomSideChain::State& s, double v) noexcept {
    const double d = v - s.ic2;
    const double band = f.a1 * s.ic1 + f.a2 * d;
    const double low = s.ic2 + f.a2 * s.ic1 + f.a3 * d;
    s.ic1 = 2.0 * band - s.ic1;
    s.ic2 = 2.0 * low - s.ic2;
    return {band, low};
}
} // namespace

double BloomSideChain::shape(double x, int channel) noexcept {
    double y = x;
    if (enabled) {
        const double lp = step(lowPass, lowState[channel], x).low * lowPassGain;
        const StepResult hp = step(highPass, highState[channel], lp);
        y = lp - highPassK * hp.band - hp.low;
    }
    if (drive > 0.001) y = std::tanh(y * (1.0 + 15.0 * drive));
    if (!std::isfinite(y)) {
        ResetState();
        return 0.0;
    }
    return std::clamp(y, -0.85, 0.85);
}

void BloomSideChain::Analyze(const float* left, const float* right, int32_t n, float& meanLeft,
                             float& meanRight) noexcept {
    double sumL = 0.0, sumR = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        sumL += shape(static_cast<double>(left[i]), 0);
        sumR += shape(static_cast<double>(right[i]), 1);
    }
    meanLeft = static_cast<float>(std::clamp(sumL / n, -0.85, 0.85));
    meanRight = static_cast<float>(std::clamp(sumR / n, -0.85, 0.85));
}

} // namespace Orvane
