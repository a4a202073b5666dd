#include "reson/FMVoice.h"

#include <algorithm>
#include <cmath>

#include "dspkit/Math.h"
#include "dspkit/Tables.h"
#include "reson/Tables.h"

namespace reson {
namespace {

constexpr float kSampleRate = 48000.0f;
constexpr float kAttack[3] = {0.0033333334f, 0.010540926f, 0.12909944f};
constexpr float kDecay[3] = {0.000745356f, 0.0033333334f, 0.010540926f};

// One-pole follower with separate rising and falling coefficients.
inline void Follow(float& state, float target, float rising, float falling) noexcept {
    state += (target > state ? rising : falling) * (target - state);
}

// Cycles to a 32-bit phase step, wrapping; out-of-range values wrap instead of overflowing.
inline uint32_t ToPhase(float cycles) noexcept {
    return static_cast<uint32_t>(dspkit::TruncateToInt64(static_cast<double>(cycles * 4294967296.0f)));
}

// Sine of phase offset by m cycles, read from the table with linear interpolation.
inline float SineFm(uint32_t phase, float m) noexcept {
    // (m + 4) * 2^29 << 3 is m * 2^32 modulo 2^32; the offset keeps the product positive.
    const uint32_t offset =
        static_cast<uint32_t>(dspkit::TruncateToInt64(static_cast<double>((m + 4.0f) * 536870912.0f)));
    const uint32_t p = phase + (offset << 3);
    const uint32_t index = p >> 20;
    const float fraction = static_cast<float>(p << 12) * (1.0f / 4294967296.0f);
    const float a = lut_sine[index];
    const float b = lut_sine[index + 1];
    return a + (b - a) * fraction;
}

} // namespace

void FMVoice::Init() noexcept { *this = FMVoice{}; }

float FMVoice::FollowExcitation(float x) noexcept {
    x = dspkit::Sanitize(x); // a non-finite excitation must not lock the follower's states at NaN
    const float high = highSplit_.Split(x);
    const float mid = lowSplit_.Split(highSplit_.low);
    const float low = lowSplit_.low;
    const float bands[3] = {low, mid, high};
    for (int b = 0; b < 3; ++b) Follow(detector_[b], std::fabs(bands[b]), kAttack[b], kDecay[b]);
    const float total = detector_[0] + detector_[1] + detector_[2];
    const float centroidTarget = (0.5f * detector_[1] + detector_[2]) / (total + 0.001f);
    Follow(centroid_, centroidTarget, 0.05f, 0.001f);
    return total;
}

void FMVoice::Process(const float* in, float* out, float* aux, std::size_t n) noexcept {
    if (n == 0) return;
    // Near full damping the follower lets go and the voice drones at full level.
    const float envelopeAmount = damping_ < 0.9f ? 1.0f : (1.0f - damping_) * 10.0f;
    const float amplitudeDecay =
        1.0f - std::pow(0.001f, 1.0f / (0.1f * dspkit::SemitonesToRatio(96.0f * damping_) * kSampleRate));
    const float brightnessDecay =
        1.0f - std::pow(0.001f, 1.0f / (0.1f * dspkit::SemitonesToRatio(84.0f * damping_) * kSampleRate));

    const float ratioSemitones = dspkit::Interpolate(lut_fm_ratio_steps, ratio_, 128.0f);
    const float modulatorFrequency = std::min(frequency_ * dspkit::SemitonesToRatio(ratioSemitones), 0.5f);

    const float feedback = (feedback_ - 0.5f) * 2.0f;
    // Below the middle the feedback bends the modulator's phase; above it, its FM index.
    const float phaseFeedback = feedback < 0.0f ? 0.5f * feedback * feedback : 0.0f;

    const float inverseN = 1.0f / static_cast<float>(n);
    const float carrierStep = (frequency_ - previousCarrierIncrement_) * inverseN;
    const float modulatorStep = (modulatorFrequency - previousModulatorIncrement_) * inverseN;
    const float brightnessStep = (brightness_ - previousBrightness_) * inverseN;
    const float feedbackStep = (feedback - previousFeedback_) * inverseN;

    for (std::size_t s = 0; s < n; ++s) {
        previousCarrierIncrement_ += carrierStep;
        previousModulatorIncrement_ += modulatorStep;
        previousBrightness_ += brightnessStep;
        previousFeedback_ += feedbackStep;

        const float total = FollowExcitation(in[s]);
        Follow(amplitudeEnvelope_, total, 0.05f, amplitudeDecay);
        Follow(brightnessEnvelope_, centroid_ * 2.0f * total * (2.0f - total), 0.01f, brightnessDecay);

        const float b = previousBrightness_ * previousBrightness_;
        const float minimum = b < 0.5f ? 0.0f : 2.0f * b - 1.0f;
        const float maximum = b < 0.5f ? 2.0f * b : 1.0f;
        const float envelope = 0.5f + envelopeAmount * (brightnessEnvelope_ - 0.5f);
        const float fmTarget = (minimum + maximum * envelope) * 2.0f;
        const float slew = 0.005f + 0.015f * maximum;
        fmAmount_ += std::clamp(fmTarget - fmAmount_, -slew, slew);

        modulatorPhase_ += ToPhase(previousModulatorIncrement_ * (1.0f + previousSample_ * phaseFeedback));
        carrierPhase_ += ToPhase(previousCarrierIncrement_);

        const float fbr = previousFeedback_ > 0.0f ? previousFeedback_ : 0.0f;
        const float modulator = SineFm(modulatorPhase_, 0.25f * fbr * fbr * previousSample_);
        const float carrier = SineFm(carrierPhase_, fmAmount_ * modulator);

        gain_ +=
            (0.005f + 0.045f * fmAmount_) * (1.0f + envelopeAmount * (amplitudeEnvelope_ - 1.0f) - gain_);

        out[s] = (carrier + 0.5f * modulator) * gain_;
        aux[s] = 0.5f * modulator * gain_;
        previousSample_ += 0.1f * (carrier - previousSample_);
    }
}

} // namespace reson
