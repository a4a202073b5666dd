#pragma once
// The resonator voice's own "classic" excitation: a bowed-friction noise that swells while a note
// is held, and a hardness-dependent impact burst on each note-on. Both draw from the voice's own
// linear congruential noise generator, so they never disturb the library-wide random sequence.
#include <cstddef>
#include <cstdint>

namespace Orvane {

class ClassicExciters {
public:
    // Amounts at or below this count as off.
    static constexpr float kOffThreshold = 0.0001f;

    // Generator back to its first state, every envelope and filter to 0; amounts are kept.
    void Reset() noexcept;

    // 0..1. Turning an exciter off also silences what it still had ringing.
    void SetFriction(float amount) noexcept;
    void SetImpactHardness(float hardness) noexcept;
    float friction() const noexcept { return friction_; }
    float impactHardness() const noexcept { return impactHardness_; }

    // White noise in [-1, 1).
    float NextWhiteNoiseSample() noexcept;
    // The same noise through the friction exciter's one-pole low-pass; returns the filtered value.
    float NextNoiseSample(float coefficient) noexcept;

    // A note-on of velocity 0.2..1. frictionAllowed: the voice may use its internal excitation.
    void Strike(float velocity, bool frictionAllowed) noexcept;
    // The bow leaves the string at once (note-off of the sounding note, or friction disabled).
    void StopFriction() noexcept { frictionPressure_ = frictionTransient_ = 0.0f; }
    // Everything still sounding stops (another exciter mode took over).
    void Silence() noexcept {
        StopFriction();
        impactEnvelope_ = 0.0f;
    }

    bool FrictionEnabled(bool internalExciter) const noexcept {
        return internalExciter && friction_ > kOffThreshold;
    }
    // The bow is still audible (or about to be) although the note may be released.
    bool FrictionStillDecaying() const noexcept { return frictionTransient_ > 0.0005f; }

    // Each adds n samples into out. brightness and position are the patch values of this step.
    void RenderFriction(bool internalExciter, bool gate, float brightness, float position, float* out,
                        std::size_t n) noexcept;
    void RenderImpact(float* out, std::size_t n) noexcept;

    uint32_t noiseState() const noexcept { return noiseState_; }
    float frictionPressure() const noexcept { return frictionPressure_; }
    float frictionTransient() const noexcept { return frictionTransient_; }
    float impactEnvelope() const noexcept { return impactEnvelope_; }

private:
    float friction_ = 0.0f;
    float impactHardness_ = 0.0f;
    uint32_t noiseState_ = 1;
    float frictionNoise_ = 0.0f;
    float frictionPressure_ = 0.0f;
    float frictionTransient_ = 0.0f;
    float impactNoise_ = 0.0f;
    float impactEnvelope_ = 0.0f;
};

} // namespace Orvane
