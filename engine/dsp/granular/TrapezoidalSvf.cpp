#include "granular/TrapezoidalSvf.h"

#include <cmath>

#include "dspkit/Math.h"

namespace Daradazadod {

namespace {
constexpr float kPi = 3.1415927f;
} // namespace

TrapezoidalSvf::TrapezoidalSvf(float sampleRateHz) noexcept : VoiceFilterBase(sampleRateHz) {
    UpdateCoefficients();
}

void TrapezoidalSvf::SetResonance(float r) noexcept {
    resonance = r;
    UpdateCoefficients();
}

void TrapezoidalSvf::SetCutoff(float hz) noexcept {
    cutoff = hz;
    UpdateCoefficients();
}

void TrapezoidalSvf::Reset() noexcept { ic1eq_ = ic2eq_ = 0.0f; }

void TrapezoidalSvf::UpdateCoefficients() noexcept {
    // A NaN cutoff takes the ceiling and a NaN resonance counts as none, so a bad setting can
    // never turn the coefficients (and from them the filter memory) into NaN.
    effectiveCutoff_ = dspkit::Clamp(cutoff, 20.0f, 0.49f * sampleRate);
    const float r = std::isnan(resonance) ? 0.0f : resonance;
    const float g = std::tan(effectiveCutoff_ * kPi / sampleRate);
    k_ = 1.0f / (0.5f * std::exp(3.6889f * r));
    a1_ = 1.0f / (1.0f + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
}

void TrapezoidalSvf::Process(float* samples, unsigned count) noexcept {
    float ic1 = ic1eq_;
    float ic2 = ic2eq_;
    for (unsigned i = 0; i < count; ++i) {
        const float d = samples[i] - ic2;
        const float band = a1_ * ic1 + a2_ * d;
        const float low = ic2 + a2_ * ic1 + a3_ * d;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        samples[i] = low;
    }
    ic1eq_ = ic1;
    ic2eq_ = ic2;
}

} // namespace Daradazadod
