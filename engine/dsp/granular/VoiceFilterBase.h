#pragma once
// The resonant low-pass behind each output channel of the granular voice. Models sit behind this
// interface and are made by number, so the voice can swap the model without knowing its type.
#include <memory>

namespace Daradazadod {

class VoiceFilterBase {
public:
    // The model number of `TrapezoidalSvf`, the one model the granular voice uses.
    static constexpr int kTrapezoidalSvf = 9;

    virtual ~VoiceFilterBase() = default;

    // Filters `count` samples in place; no allocation, fixed work per sample.
    virtual void Process(float* samples, unsigned count) noexcept = 0;
    // Both setters store their value and recompute the coefficients from the stored pair.
    virtual void SetResonance(float resonance) noexcept = 0;
    virtual void SetCutoff(float hz) noexcept = 0;
    // Clears the filter memory; the coefficients stay.
    virtual void Reset() noexcept = 0;

protected:
    explicit VoiceFilterBase(float sampleRateHz) noexcept;

    float cutoff = 1000.0f;
    float resonance = 0.1f;
    float sampleRate;
};

// Builds the model `kind` for `sampleRateHz` with a 1000 Hz cutoff, resonance 0.1 and clear
// memory. Returns null for a kind that has no model. Allocates: control thread only.
std::unique_ptr<VoiceFilterBase> CreateVoiceFilter(int kind, float sampleRateHz);

} // namespace Daradazadod
