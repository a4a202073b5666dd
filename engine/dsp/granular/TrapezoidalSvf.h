#pragma once
// Two-pole state-variable low-pass integrated with the trapezoidal rule: linear, stable for any
// cutoff below Nyquist, and cheap to retune between blocks.
#include "granular/VoiceFilterBase.h"

namespace Daradazadod {

class TrapezoidalSvf final : public VoiceFilterBase {
public:
    // Cutoff 1000 Hz, resonance 0.1, clear memory.
    explicit TrapezoidalSvf(float sampleRateHz) noexcept;

    void Process(float* samples, unsigned count) noexcept override;
    void SetResonance(float r) noexcept override;
    void SetCutoff(float hz) noexcept override;
    void Reset() noexcept override;

    // The damping k = 2 e^(-3.6889 r) (2 without resonance) and the cutoff the coefficients use,
    // after limiting it to 20 Hz .. 0.49 x sample rate.
    float Damping() const noexcept { return k_; }
    float EffectiveCutoff() const noexcept { return effectiveCutoff_; }

private:
    void UpdateCoefficients() noexcept;

    float ic1eq_ = 0.0f;
    float ic2eq_ = 0.0f;
    float a1_ = 0.0f;
    float a2_ = 0.0f;
    float a3_ = 0.0f;
    float k_ = 0.0f;
    float effectiveCutoff_ = 0.0f;
};

} // namespace Daradazadod
