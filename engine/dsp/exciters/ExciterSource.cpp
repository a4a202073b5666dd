/*
 * Fills blocks of samples for one slot, with Render choosing a generator by the slot's kind. The
 * control setters only store values, which the generators read at the next block, so a change
 * takes effect on block boundaries. The sines, the morph and the sample-and-hold share one phase,
 * while the struck and blown models keep their state inside exciter_. Start must have activated
 * the slot before anything but silence comes out, and a model strikes only if a rising edge was
 * requested after its kind was selected.
 */
#include "exciters/ExciterSource.h"

#include <algorithm>
#include <cmath>

#include "dspkit/Math.h"
#include "dspkit/Random.h"
#include "exciters/ExciterTables.h"
#include "exciters/SampleRate.h"

namespace Orvane {
namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kOutputScale = 0.25f;
constexpr float kFixedSineHz = 220.0f;

// Slot notes are in the resonator library's 48 kHz framing, so this is right at any host rate.
float NoteIncrement(float note) noexcept { return std::exp2((note - 69.0f) / 12.0f) * 440.0f / 48000.0f; }

float UnitControl(float value, float neutral) noexcept {
    return std::isfinite(value) ? dspkit::Clamp(value, 0.0f, 1.0f) : neutral;
}

// Polynomial band-limited step: smooths the jump of a discontinuity at phase 0 over one sample
// on either side, for a phase t advancing by d per sample.
float Blep(float t, float d) noexcept {
    // Just after the wrap the correction climbs from -1 at t = 0 to 0 at t = d. With d = 0 neither
    // branch is taken, so nothing divides by zero.
    if (t < d) {
        const float x = t / d;
        return 2.0f * x - x * x - 1.0f;
    }
    // Just before the wrap it climbs from 0 at t = 1 - d towards +1.
    if (t > 1.0f - d) {
        const float x = (t - 1.0f) / d;
        return x * x + 2.0f * x + 1.0f;
    }
    return 0.0f;
}

// Uniform in [-1, 1) from the resonator library's shared generator.
float RandomBipolar() noexcept { return dspkit::Random::GetFloat() * 2.0f - 1.0f; }

} // namespace

void ExciterSource::SetSampleRate(float sampleRate) noexcept {
    sampleRate_ = static_cast<float>(UsableSampleRate(sampleRate));
    phase_ = 0.0f;
    sampleHoldStarted_ = false;
}

// Kinds 5 to 9 map to models 0 to 4. Selecting one discards a pending rising edge, so
// RequestRisingEdge has to follow this call, not precede it.
void ExciterSource::SetKind(int32_t kind) noexcept {
    if (kind == kind_) return;
    kind_ = kind;
    sampleHoldStarted_ = false;
    if (kind >= kSlotMallet && kind <= kSlotNoise) {
        if (!exciterReady_) {
            exciter_.Init();
            exciterReady_ = true;
        }
        exciter_.SetModel(kind - kSlotMallet);
        risingEdgePending_ = false;
    }
}

// The phase is not rewound, so a retriggered oscillator carries on from where it stopped; only the
// sample-and-hold begins afresh. No rising edge is requested here either.
void ExciterSource::Start(float note, float velocity) noexcept {
    // A non-finite pitch would turn every oscillator phase into NaN; the slot keeps its default.
    note_ = std::isfinite(note) ? note : 60.0f;
    velocity_ = velocity;
    active_ = true;
    sampleHoldStarted_ = false;
}

void ExciterSource::SetWave(float wave) noexcept { wave_ = UnitControl(wave, 0.0f); }
void ExciterSource::SetPulseWidth(float pulseWidth) noexcept { pulseWidth_ = UnitControl(pulseWidth, 1.0f); }
void ExciterSource::SetRate(float rate) noexcept { rate_ = UnitControl(rate, 0.0f); }
void ExciterSource::SetStepSmoothing(float stepSmoothing) noexcept {
    stepSmoothing_ = UnitControl(stepSmoothing, 0.0f);
}

void ExciterSource::Render(float* out, std::size_t n) noexcept {
    if (n == 0) return;
    if (!active_ || kind_ == kSlotOff) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    switch (kind_) {
        case kSlotFixedSine:
            // Divides by the host rate, unlike NoteIncrement: at 48 kHz the step is 220 / 48000,
            // about 0.00458 cycles per sample.
            phaseIncrement_ = kFixedSineHz / sampleRate_;
            RenderSine(out, n);
            break;
        case kSlotNoteSine:
            phaseIncrement_ = NoteIncrement(note_);
            RenderSine(out, n);
            break;
        case kSlotMorph:
            RenderMorph(out, n);
            break;
        case kSlotSampleHold:
            RenderSampleHold(out, n);
            break;
        case kSlotMallet:
        case kSlotPlectrum:
        case kSlotParticles:
        case kSlotFlow:
        case kSlotNoise:
            RenderModalExciter(out, n);
            break;
        case kSlotExternalVoice:
            RenderExternal(out, n);
            break;
        // SetKind stores any integer, so unknown kinds end up here as silence.
        default:
            phaseIncrement_ = 0.0f;
            std::fill(out, out + n, 0.0f);
            break;
    }
}

void ExciterSource::AdvancePhase() noexcept {
    phase_ += phaseIncrement_;
    if (phase_ >= 1.0f) {
        phase_ -= 1.0f;
        // Only notes far above the audible range step more than a cycle per sample.
        if (phase_ >= 1.0f) phase_ -= std::floor(phase_);
    }
}

void ExciterSource::RenderSine(float* out, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = kOutputScale * std::sin(kTwoPi * phase_);
        AdvancePhase();
    }
}

void ExciterSource::RenderMorph(float* out, std::size_t n) noexcept {
    phaseIncrement_ = NoteIncrement(note_);
    // The wave control sweeps sine -> triangle -> saw -> pulse, the last quarter narrowing the pulse
    // and then widening it back to square.
    const float shape = wave_ * 4.0f;
    const int32_t segment = static_cast<int32_t>(shape);
    // At wave 1 the shape is 4 and the segment 4; capping it at 3 gives f = 1 and a width of 0.5.
    // Without the cap f would be 0 and the width would jump back to 0.1. A wave of 0.625 gives
    // segment 2 with f = 0.5: half saw, half pulse, width 0.3.
    const float f = shape - static_cast<float>(std::min(segment, 3));
    float sine = 0.0f, triangle = 0.0f, saw = 0.0f, pulse = 0.0f, width = 0.5f;
    switch (segment) {
        case 0:
            sine = 1.0f - f;
            triangle = f;
            break;
        case 1:
            triangle = 1.0f - f;
            saw = f;
            break;
        case 2:
            saw = 1.0f - f;
            pulse = f;
            width = 0.5f - 0.4f * f;
            break;
        default:
            pulse = 1.0f;
            width = 0.1f + 0.4f * f;
            break;
    }
    // The floor keeps a narrow pulse from vanishing when the pulse width control is near 0.
    width = std::max(0.02f, width * pulseWidth_);
    const float d = phaseIncrement_;
    for (std::size_t i = 0; i < n; ++i) {
        const float p = phase_;
        float sum = 0.0f;
        if (sine != 0.0f) sum += sine * std::sin(kTwoPi * p);
        // A triangle has corners but no jumps, so it needs no Blep.
        if (triangle != 0.0f) sum += triangle * (2.0f * std::fabs(2.0f * p - 1.0f) - 1.0f);
        // The naive saw falls from +1 to -1 at the wrap; subtracting Blep brings both sides of the
        // jump to 0.
        if (saw != 0.0f) sum += saw * (2.0f * p - 1.0f - Blep(p, d));
        if (pulse != 0.0f) {
            // Phase measured from the rising edge at width, wrapped into 0..1: p = 0.1 with width
            // 0.5 gives 0.6. The square falls at phase 0 and rises at width, hence the opposite
            // signs of the two corrections.
            float shifted = p - width;
            if (shifted < 0.0f) shifted += 1.0f;
            const float square = (p < width ? -1.0f : 1.0f) - Blep(p, d) + Blep(shifted, d);
            sum += pulse * square;
        }
        out[i] = kOutputScale * sum;
        AdvancePhase();
    }
}

void ExciterSource::RenderSampleHold(float* out, std::size_t n) noexcept {
    const float f0 = NoteIncrement(note_);
    const float r = rate_;
    float increment;
    if (r <= 0.75f) {
        // At r = 0.75 the exponent is 4, giving 16 times the note's increment, which is exactly
        // where the upper branch takes over.
        increment = std::min(1.0f, std::exp2(5.3333335f * r) * f0);
    } else {
        // The top quarter of the rate bends the step rate up to one new value per sample.
        const float top = 16.0f * f0;
        // The exponent runs from 1 at r = 0.75 to 0 at r = 1. For note 69, top is about 0.147, so
        // r = 0.875 gives its square root, about 0.383. A top of 1 or more is capped, as its
        // powers would exceed one step per sample.
        increment = top >= 1.0f ? 1.0f : std::pow(top, (r - 0.75f) * -4.0f + 1.0f);
    }
    phaseIncrement_ = increment;
    // Smoothing 0 gives a coefficient of 1, so the output jumps straight to each new value;
    // smoothing 1 gives the increment itself, so the glide stretches with the step length.
    const float smoothing = std::pow(increment, stepSmoothing_);
    if (!sampleHoldStarted_) {
        phase_ = 0.0f;
        // Both values start equal, so the first sound does not glide in from a value left by an
        // earlier note.
        heldValue_ = smoothedValue_ = RandomBipolar();
        sampleHoldStarted_ = true;
    }
    for (std::size_t i = 0; i < n; ++i) {
        phase_ += increment;
        // With an increment of 0.25 every fourth sample draws a new value; with 1 every sample
        // does.
        if (phase_ >= 1.0f) {
            phase_ -= std::floor(phase_);
            heldValue_ = RandomBipolar();
        }
        smoothedValue_ += smoothing * (heldValue_ - smoothedValue_);
        out[i] = kOutputScale * smoothedValue_;
    }
}

void ExciterSource::RenderModalExciter(float* out, std::size_t n) noexcept {
    if (!exciterReady_) {
        exciter_.Init();
        exciter_.SetModel(kind_ - kSlotMallet);
        exciterReady_ = true;
    }
    // Maps the wave control onto 0.3..1, so the timbre never drops to 0.
    exciter_.SetTimbre(wave_ * 0.7f + 0.3f);
    exciter_.SetParameter(pulseWidth_);
    exciter_.SetSignature(0.0f);
    uint8_t flags = reson::Exciter::kGate;
    // The edge is sent for one block and then cleared, otherwise the model would strike again on
    // each block. An empty or inactive Render returns earlier and leaves it pending.
    if (risingEdgePending_) {
        flags |= reson::Exciter::kRisingEdge;
        risingEdgePending_ = false;
    }
    const std::size_t m = std::min(n, kMaxBlock);
    exciter_.Process(flags, out, m);
    const float gain = kModalModelGain[static_cast<std::size_t>(kind_ - kSlotMallet)];
    for (std::size_t i = 0; i < m; ++i) out[i] *= gain;
    std::fill(out + m, out + n, 0.0f);
}

// Copies from the start of the buffer on each call and applies no gain, so the caller has to
// supply fresh samples per block and keep them alive until then. With 16 samples for n = 24, the
// last 8 are zeros.
void ExciterSource::RenderExternal(float* out, std::size_t n) noexcept {
    phaseIncrement_ = 0.0f;
    const std::size_t count = externalSamples_ != nullptr ? std::min(externalCount_, n) : 0;
    if (count > 0) std::copy(externalSamples_, externalSamples_ + count, out);
    std::fill(out + count, out + n, 0.0f);
}

} // namespace Orvane
