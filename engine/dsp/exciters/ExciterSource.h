#pragma once
// One source slot of an exciter front end: a test tone, a morphing oscillator, sample-and-hold
// noise, one of the struck and blown exciter models, or the resonator voice's own input.
#include <cstddef>
#include <cstdint>

#include "reson/Exciter.h"

namespace Orvane {

// Slot kinds. The editor offers kOff and kMorph..kExternalVoice; the two sines are test tones.
enum ExciterSlotKind : int32_t {
    kSlotOff = 0,
    kSlotFixedSine = 1, // 220 Hz at the host rate
    kSlotNoteSine = 2,  // sine at the slot's note
    kSlotMorph = 3,
    kSlotSampleHold = 4,
    kSlotMallet = 5,
    kSlotPlectrum = 6,
    kSlotParticles = 7,
    kSlotFlow = 8,
    kSlotNoise = 9,
    kSlotExternalVoice = 10,
};

class ExciterSource {
public:
    static constexpr std::size_t kMaxBlock = 24;

    // Stores the rate (48 kHz when not usable), rewinds the phase and the sample-and-hold.
    void SetSampleRate(float sampleRate) noexcept;
    // Changes the kind (nothing when it is the same); a resonator-exciter kind sets up its model.
    void SetKind(int32_t kind) noexcept;
    // Tunes the slot (MIDI note in the resonator library's 48 kHz framing) and activates it.
    void Start(float note, float velocity) noexcept;
    void Deactivate() noexcept { active_ = false; }

    // Controls in 0..1; a non-finite value stores the neutral 0 (pulse width: 1).
    void SetWave(float wave) noexcept;
    void SetPulseWidth(float pulseWidth) noexcept;
    void SetRate(float rate) noexcept;
    void SetStepSmoothing(float stepSmoothing) noexcept;

    // The samples the external-voice kind copies; valid until cleared with (nullptr, 0).
    void SetExternal(const float* samples, std::size_t count) noexcept {
        externalSamples_ = samples;
        externalCount_ = count;
    }
    // The next render of a resonator-exciter kind strikes (sends a rising edge).
    void RequestRisingEdge() noexcept { risingEdgePending_ = true; }

    // Overwrites out with n samples (silence when inactive or off). The resonator-exciter kinds fill
    // at most kMaxBlock samples and zero the rest.
    void Render(float* out, std::size_t n) noexcept;

    int32_t kind() const noexcept { return kind_; }
    bool active() const noexcept { return active_; }
    float note() const noexcept { return note_; }
    float velocity() const noexcept { return velocity_; }
    float phase() const noexcept { return phase_; }
    float phaseIncrement() const noexcept { return phaseIncrement_; }
    float wave() const noexcept { return wave_; }
    float pulseWidth() const noexcept { return pulseWidth_; }
    float rate() const noexcept { return rate_; }
    float stepSmoothing() const noexcept { return stepSmoothing_; }
    float heldValue() const noexcept { return heldValue_; }
    bool sampleHoldStarted() const noexcept { return sampleHoldStarted_; }
    bool risingEdgePending() const noexcept { return risingEdgePending_; }
    bool exciterReady() const noexcept { return exciterReady_; }
    float sampleRate() const noexcept { return sampleRate_; }

private:
    void RenderSine(float* out, std::size_t n) noexcept;
    void RenderMorph(float* out, std::size_t n) noexcept;
    void RenderSampleHold(float* out, std::size_t n) noexcept;
    void RenderModalExciter(float* out, std::size_t n) noexcept;
    void RenderExternal(float* out, std::size_t n) noexcept;
    void AdvancePhase() noexcept;

    float sampleRate_ = 48000.0f;
    int32_t kind_ = kSlotOff;
    float phase_ = 0.0f;
    float phaseIncrement_ = 0.0f;
    float note_ = 60.0f;
    float velocity_ = 1.0f;
    bool active_ = false;
    float wave_ = 0.0f;
    float pulseWidth_ = 1.0f;
    float rate_ = 0.0f;
    float stepSmoothing_ = 0.0f;
    float heldValue_ = 0.0f;
    float smoothedValue_ = 0.0f;
    bool sampleHoldStarted_ = false;
    reson::Exciter exciter_{};
    bool exciterReady_ = false;
    bool risingEdgePending_ = false;
    const float* externalSamples_ = nullptr;
    std::size_t externalCount_ = 0;
};

} // namespace Orvane
