#include "reson/String.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "dspkit/Math.h"
#include "dspkit/Random.h"
#include "dspkit/Tables.h"
#include "dspkit/Tangent.h"
#include "reson/Rates.h"
#include "reson/StringTuning.h"

namespace reson {
namespace {

constexpr float kLongestDelay = 2044.0f; // leaves room for the Hermite read's extra taps

} // namespace

template <std::size_t N> float BackwardDelayLine<N>::ReadLinear(float delay) const noexcept {
    const float t = dspkit::Clamp(delay, -kStringDelayGuard, kStringDelayGuard);
    const int i = static_cast<int>(t);
    const float f = t - static_cast<float>(i);
    const float a = At(i);
    const float b = At(i + 1);
    return a + (b - a) * f;
}

template <std::size_t N> float BackwardDelayLine<N>::ReadHermite(float delay) const noexcept {
    const float t = dspkit::Clamp(delay, -kStringDelayGuard, kStringDelayGuard);
    const int i = static_cast<int>(t);
    const float f = t - static_cast<float>(i);
    const float xm = At(i - 1);
    const float x0 = At(i);
    const float x1 = At(i + 1);
    const float x2 = At(i + 2);
    const float c = (x1 - xm) * 0.5f;
    const float v = x0 - x1;
    const float wv = c + v;
    const float a = wv + v + (x2 - x0) * 0.5f;
    const float b = wv + a;
    return ((a * f - b) * f + c) * f + x0;
}

template struct BackwardDelayLine<String::kStringLength>;
template struct BackwardDelayLine<String::kStretchLength>;

void String::Init(bool enableDispersion) noexcept {
    *this = String{};
    enableDispersion_ = enableDispersion;
}

void String::SetFrequency(float target, float k) noexcept {
    const float next = frequency_ + k * (target - frequency_);
    // A non-finite pitch would poison the loop's tuning for good; keep the last sound one instead.
    if (std::isfinite(next)) frequency_ = next;
}

bool String::RunsAtOutputRate() const noexcept {
    const float delayTarget = dspkit::Clamp(1.0f / frequency_, kStringShortestDelay, kLongestDelay);
    return std::max(delayTarget * frequency_, 0.0f) >= 0.9999f;
}

String::LoopTargets String::PrepareCall(std::size_t n) noexcept {
    // The loop's coefficients follow from the pitch, damping, brightness and dispersion alone; a held
    // note asks for the same ones call after call, so they are kept with the settings they came from.
    const Settings settings{std::bit_cast<uint32_t>(frequency_), std::bit_cast<uint32_t>(damping_),
                            std::bit_cast<uint32_t>(brightness_), std::bit_cast<uint32_t>(dispersion_)};
    if (!loopCoefficientsValid_ || !(settings == loopSettings_)) {
        loopCoefficients_ = ComputeLoopCoefficients();
        loopSettings_ = settings;
        loopCoefficientsValid_ = true;
    }
    const LoopCoefficients& c = loopCoefficients_;

    float srcRatio = c.srcRatio;
    if (srcRatio >= 0.9999f) {
        srcPhase_ = 1.0f;
        srcRatio = 1.0f;
    }
    const float positionTarget = 0.5f - 0.98f * std::fabs(position_ - 0.5f);

    if (n > 0) {
        firDampingStep_ = (c.dampingCoefficient - firDamping_) / static_cast<float>(n);
        firBrightnessStep_ = (c.firBrightness - firBrightness_) / static_cast<float>(n);
    } else {
        firDamping_ = c.dampingCoefficient;
        firBrightness_ = c.firBrightness;
        firDampingStep_ = firBrightnessStep_ = 0.0f;
    }
    iirDamping_.SetGRH(c.g, 2.0f, c.h);

    return LoopTargets{srcRatio, c.delayTarget, positionTarget, c.compensation, c.noiseFilter, c.dispersion};
}

String::LoopCoefficients String::ComputeLoopCoefficients() const noexcept {
    const float delayTarget = dspkit::Clamp(1.0f / frequency_, kStringShortestDelay, kLongestDelay);
    // Below about 11.7 Hz the loop cannot get longer, so it runs slower than the output instead.
    const float rawRatio = std::max(delayTarget * frequency_, 0.0f);
    const float srcRatio = rawRatio >= 0.9999f ? 1.0f : rawRatio;

    // Loop losses from the decay time: rt60 grows 8 octaves over the damping range.
    const float losses = damping_ * (2.0f - damping_);
    const float rt60 = 0.07f * dspkit::SemitonesToRatio(96.0f * losses) * kFrameRate;
    const float decaySemitones = std::max(-120.0f * delayTarget / srcRatio / rt60, -127.0f);
    float dampingCoefficient = dspkit::SemitonesToRatio(decaySemitones);
    float firBrightness = brightness_ * brightness_;
    const float noiseFilter = dspkit::SemitonesToRatio((brightness_ - 1.0f) * 48.0f);
    float cutoffSemitones =
        std::min(24.0f + 48.0f * damping_ * damping_ + 24.0f * brightness_ * brightness_, 84.0f);
    float dampingCutoff = std::min(frequency_ * dspkit::SemitonesToRatio(cutoffSemitones), 0.499f);

    // Near full damping the loop fades toward lossless: infinite sustain at damping 1.
    if (damping_ >= 0.95f) {
        const float toInfinite = (damping_ - 0.95f) * 20.0f;
        dampingCoefficient += toInfinite * (1.0f - dampingCoefficient);
        firBrightness += toInfinite * (1.0f - firBrightness);
        dampingCutoff += toInfinite * (0.4999f - dampingCutoff);
        cutoffSemitones += toInfinite * (128.0f - cutoffSemitones);
    }

    const float g = dspkit::TanAccurate(dampingCutoff);
    // Every stage of the loop delays the fundamental; the line is shortened by what they take, so
    // the lowest partial sounds at the pitch whatever the filters and the stretch section do.
    // The previous settings' stretch length is the likely one when only a little changed.
    const LoopTuning tuning = TuneLoop({delayTarget, g, enableDispersion_ ? dispersion_ : 0.0f, noiseFilter,
                                        loopCoefficientsValid_ ? loopCoefficients_.stretchLength : 0});
    const float compensation = (tuning.lineDelay + 1.0f) / delayTarget;
    return LoopCoefficients{rawRatio,
                            delayTarget,
                            dampingCoefficient,
                            firBrightness,
                            noiseFilter,
                            g,
                            1.0f / (1.0f + 2.0f * g + g * g),
                            compensation,
                            enableDispersion_ ? tuning.dispersion : dispersion_,
                            tuning.stretchLength};
}

bool String::Silent(const float* in, std::size_t n) noexcept {
    // The words or-ed together, four at a time.
    using Words = uint32_t __attribute__((vector_size(16)));
    Words any4{};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Words w;
        std::memcpy(&w, in + i, sizeof w);
        any4 |= w;
    }
    uint32_t any = any4[0] | any4[1] | any4[2] | any4[3];
    for (; i < n; ++i) any |= std::bit_cast<uint32_t>(in[i]);
    return any == 0;
}

void String::Process(const float* in, float* out, float* aux, std::size_t n) noexcept {
    if (resting_) {
        if (Silent(in, n)) {
            Rest(n);
            // The loop would add its zeros; adding them keeps a negative zero in out turning positive.
            for (std::size_t s = 0; s < n; ++s) {
                out[s] += 0.0f;
                aux[s] += 0.0f;
            }
            return;
        }
        resting_ = false;
    }
    const LoopTargets targets = PrepareCall(n);
    if (enableDispersion_) {
        ProcessLoop<true>(in, out, aux, n, targets);
    } else {
        ProcessLoop<false>(in, out, aux, n, targets);
    }
}

template <bool kDispersive>
void String::ProcessLoop(const float* in, float* out, float* aux, std::size_t n,
                         const LoopTargets& targets) noexcept {
    Ramp delay, position, dispersion, compensation;
    delay.Start(delay_, targets.delay, n);
    position.Start(clampedPosition_, targets.position, n);
    dispersion.Start(previousDispersion_, targets.dispersion, n);
    compensation.Start(previousDampingCompensation_, targets.compensation, n);
    const float srcRatio = targets.srcRatio;

    for (std::size_t s = 0; s < n; ++s) {
        srcPhase_ += srcRatio;
        if (srcPhase_ > 1.0f) {
            srcPhase_ -= 1.0f;
            const float loopDelay = delay.Advance();
            const float pickup = position.Advance();
            const float x = dispersion.Advance();
            const float d = loopDelay * compensation.Advance() - 1.0f;
            const float combDelay = loopDelay * pickup;

            float sample;
            if constexpr (kDispersive) {
                sample = Disperse(d, x, targets.noiseFilter);
            } else {
                sample = stringLine_.ReadHermite(d);
                // The loop's share of its AC blocker: no zero-frequency mode rings on.
                const float blocked = sample - acBlockerX_ + kStringAcBlockerPole * acBlockerY_;
                acBlockerX_ = sample;
                acBlockerY_ = blocked;
                sample += (blocked - sample) * LoopBlockerBlend(0.0f);
            }
            sample += in[s];

            const float fir = firDamping_ * ((1.0f + firBrightness_) * 0.5f * firX1_ +
                                             (1.0f - firBrightness_) * 0.25f * (sample + firX2_));
            firX2_ = firX1_;
            firX1_ = sample;
            firDamping_ += firDampingStep_;
            firBrightness_ += firBrightnessStep_;

            const float written = iirDamping_.LowPass(fir);
            stringLine_.Write(written);

            outSample_[1] = outSample_[0];
            outSample_[0] = written;
            auxSample_[1] = auxSample_[0];
            auxSample_[0] = stringLine_.ReadLinear(combDelay);
        }
        out[s] += outSample_[1] + (outSample_[0] - outSample_[1]) * srcPhase_;
        aux[s] += auxSample_[1] + (auxSample_[0] - auxSample_[1]) * srcPhase_;
    }

    delay_ = delay.value;
    clampedPosition_ = position.value;
    previousDispersion_ = dispersion.value;
    previousDampingCompensation_ = compensation.value;
}

// The jitter noise's next value from a random draw: white noise through a one-pole low-pass.
[[gnu::always_inline]] inline float String::NextJitter(float noise, float noiseFilter, float draw) noexcept {
    const float white = (2.0f * draw - 1.0f) * (1.0f / (0.2f + noiseFilter));
    return noise + noiseFilter * (white - noise);
}

// One loop read of the dispersive variant at delay d with dispersion x (-1..1): an all-pass stretch
// for x > 0 (inharmonic, piano-like partials), a noise-jittered length above 0.75, and a curved
// bridge (amplitude-dependent length) below 0.
float String::Disperse(float d, float x, float noiseFilter) noexcept {
    dispersionNoise_ = NextJitter(dispersionNoise_, noiseFilter, dspkit::Random::GetFloat());

    const float stretchPoint = x > 0.0f ? x * (2.0f - x) * 0.475f : 0.0f;
    float noiseAmount = 0.0f;
    if (x > 0.75f) {
        const float excess = 4.0f * (x - 0.75f);
        noiseAmount = excess * excess * 0.025f;
    }
    const float bridgeCurving = x < 0.0f ? -x : 0.0f;
    const float apGain = -0.618f * x / (0.15f + std::fabs(x));

    d *= 1.0f + dispersionNoise_ * noiseAmount - curvedBridge_ * 0.01f * bridgeCurving * bridgeCurving;
    const float apDelay = d * stretchPoint;
    const float mainDelay = d - apDelay;

    float s;
    if (apDelay >= kStringShortestDelay && mainDelay >= kStringShortestDelay) {
        s = stringLine_.ReadHermite(mainDelay);
        const float v = stretchLine_.At(static_cast<int>(dspkit::Clamp(apDelay, 0.0f, kStringDelayGuard)));
        const float w = s + apGain * v;
        stretchLine_.Write(w);
        s = v - apGain * w;
    } else {
        s = stringLine_.ReadHermite(d);
    }

    const float blocked = s - acBlockerX_ + kStringAcBlockerPole * acBlockerY_;
    acBlockerX_ = s;
    acBlockerY_ = blocked;
    s += (blocked - s) * LoopBlockerBlend(bridgeCurving);

    const float a = std::fabs(s) - 0.025f;
    curvedBridge_ = (std::fabs(a) + a) * (s > 0.0f ? 1.0f : -1.5f);
    return s;
}

void String::Rest(std::size_t n) noexcept {
    // Every read of the silent lines gives zero, so the loop's filters, pickups and blocker stay at
    // zero and every write is a zero: only what moves whatever the samples moves here, in the order
    // and with the arithmetic of ProcessLoop and Disperse. Where the writes stand in the lines is
    // not heard while they hold only zeros (every read is relative to the write position), so the
    // dispersive read's split between the line and the stretch section is left out.
    const LoopTargets targets = PrepareCall(n);
    Ramp delay, position, dispersion, compensation;
    delay.Start(delay_, targets.delay, n);
    position.Start(clampedPosition_, targets.position, n);
    dispersion.Start(previousDispersion_, targets.dispersion, n);
    compensation.Start(previousDampingCompensation_, targets.compensation, n);
    const float srcRatio = targets.srcRatio;
    float srcPhase = srcPhase_;
    float firDamping = firDamping_;
    float firBrightness = firBrightness_;
    float jitter = dispersionNoise_;
    std::size_t steps = 0;
    // The same words GetFloat gives, kept in a register (nothing else draws during the call).
    dspkit::Random::Run random;

    for (std::size_t s = 0; s < n; ++s) {
        srcPhase += srcRatio;
        if (!(srcPhase > 1.0f)) continue;
        srcPhase -= 1.0f;
        ++steps;
        delay.Advance();
        position.Advance();
        dispersion.Advance();
        compensation.Advance();
        if (enableDispersion_) jitter = NextJitter(jitter, targets.noiseFilter, random.NextFloat());
        firDamping += firDampingStep_;
        firBrightness += firBrightnessStep_;
    }

    srcPhase_ = srcPhase;
    firDamping_ = firDamping;
    firBrightness_ = firBrightness;
    dispersionNoise_ = jitter;
    stringLine_.writeIndex =
        (stringLine_.writeIndex - static_cast<int>(steps)) & BackwardDelayLine<kStringLength>::kMask;
    if (enableDispersion_ && steps > 0) {
        // The bridge as Disperse leaves it after a zero sample.
        const float sample = 0.0f;
        const float a = std::fabs(sample) - 0.025f;
        curvedBridge_ = (std::fabs(a) + a) * (sample > 0.0f ? 1.0f : -1.5f);
    }
    delay_ = delay.value;
    clampedPosition_ = position.value;
    previousDispersion_ = dispersion.value;
    previousDampingCompensation_ = compensation.value;
}

} // namespace reson
