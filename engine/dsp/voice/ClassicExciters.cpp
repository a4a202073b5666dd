/*
 * Generates two noise excitations, a sustained friction and a short impact, and adds them to a
 * caller's buffer. Strike charges the friction transient and the impact envelope, and the render
 * calls then spend them sample by sample, so it has to come before the block that should sound.
 * Both renderers draw from one random generator, so running one shifts the noise the other gets.
 * Levels carry over between blocks until they decay, Reset clears them, or a setting at the off
 * threshold stops them.
 */
#include "voice/ClassicExciters.h"

#include <algorithm>

#include "dspkit/Math.h"

namespace Orvane {

// The fixed seed makes the noise repeat exactly after each reset. The friction and hardness
// settings are kept.
void ClassicExciters::Reset() noexcept {
    noiseState_ = 1;
    frictionNoise_ = frictionPressure_ = frictionTransient_ = 0.0f;
    impactNoise_ = impactEnvelope_ = 0.0f;
}

void ClassicExciters::SetFriction(float amount) noexcept {
    friction_ = dspkit::Clamp(amount, 0.0f, 1.0f);
    if (friction_ <= kOffThreshold) StopFriction();
}

void ClassicExciters::SetImpactHardness(float hardness) noexcept {
    impactHardness_ = dspkit::Clamp(hardness, 0.0f, 1.0f);
    // Turning the hardness off also cuts an impact that is still sounding.
    if (impactHardness_ <= kOffThreshold) impactEnvelope_ = 0.0f;
}

float ClassicExciters::NextWhiteNoiseSample() noexcept {
    // Relies on unsigned arithmetic wrapping at 32 bits.
    noiseState_ = noiseState_ * 1664525u + 1013904223u;
    // The top 23 bits scaled to [0, 2), shifted to [-1, 1).
    return static_cast<float>(noiseState_ >> 9) * (1.0f / 4194304.0f) - 1.0f;
}

float ClassicExciters::NextNoiseSample(float coefficient) noexcept {
    const float noise = NextWhiteNoiseSample();
    frictionNoise_ += coefficient * (noise - frictionNoise_);
    return frictionNoise_;
}

void ClassicExciters::Strike(float velocity, bool frictionAllowed) noexcept {
    if (FrictionEnabled(frictionAllowed)) frictionTransient_ = std::max(frictionTransient_, velocity);
    const float h = impactHardness_;
    if (h > kOffThreshold)
        impactEnvelope_ = std::max(impactEnvelope_, (h * 0.45f + 0.55f) * velocity + 0.25f);
}

void ClassicExciters::RenderFriction(bool internalExciter, bool gate, float brightness, float position,
                                     float* out, std::size_t n) noexcept {
    if (!FrictionEnabled(internalExciter)) {
        StopFriction();
        return;
    }
    // Brighter patches hear a wider noise band; a held note pushes the bow pressure up slowly and
    // lets the strike transient fade slowly, a released one lets both go faster.
    const float noiseCoefficient = dspkit::Clamp(brightness * 0.22f + 0.05f, 0.05f, 0.36f);
    const float pressureCoefficient = gate ? 0.0075f : 0.0025f;
    const float pressureTarget = gate ? friction_ : 0.0f;
    const float transientDecay = gate ? 0.0105f : 0.018f;
    const float transientGain = position * 0.06f + 0.16f;
    const float pressureGain = brightness * 0.14f + 0.09f;
    for (std::size_t i = 0; i < n; ++i) {
        const float noise = NextNoiseSample(noiseCoefficient);
        // The pressure glides towards its target each sample, so a gate change makes no jump.
        frictionPressure_ += pressureCoefficient * (pressureTarget - frictionPressure_);
        frictionTransient_ -= transientDecay * frictionTransient_;
        out[i] += (transientGain * frictionTransient_ + pressureGain * frictionPressure_) * noise;
    }
}

void ClassicExciters::RenderImpact(float* out, std::size_t n) noexcept {
    const float h = impactHardness_;
    // The envelope is tested once per block, and a tail that has sunk to the threshold is set to
    // exactly zero.
    if (!(h > kOffThreshold && impactEnvelope_ > kOffThreshold)) {
        impactEnvelope_ = 0.0f;
        return;
    }
    // Harder strikes: a brighter noise (less low-passed body, more of the high residue), a louder
    // burst and a slightly quicker decay.
    const float coefficient = dspkit::Clamp(0.12f - 0.085f * h, 0.018f, 0.12f);
    const float bodyGain = 0.75f - 0.65f * h;
    const float edgeGain = 1.9f * h + 0.3f;
    const float level = 0.16f * h + 0.012f;
    const float decay = 0.9925f - 0.0015f * h;
    for (std::size_t i = 0; i < n; ++i) {
        const float noise = NextWhiteNoiseSample();
        impactNoise_ += coefficient * (noise - impactNoise_);
        out[i] += (impactNoise_ * bodyGain + (noise - impactNoise_) * edgeGain) * impactEnvelope_ * level;
        impactEnvelope_ *= decay;
    }
}

} // namespace Orvane
