#include "effects/OrvaneDelay.h"

#include "dspkit/SampleRate.h"

#include <algorithm>
#include <cmath>

#include "dspkit/Math.h"
#include "effects/DelaySyncDefs.h"
#include "effects/FastTanh.h"

namespace {

constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kTwoPi = 6.28318530717958647692;
constexpr float kMinTimeMs = 5.0f;
constexpr float kMaxTimeMs = 8000.0f;
constexpr double kLineSeconds = 8.3; // a little above the longest time, for the interpolator's taps
constexpr float kGlidePerSample = 0.0005f;
constexpr float kMaxFeedback = 1.25f;
constexpr int32_t kGuardBefore = 1;
constexpr int32_t kGuardAfter = 2;
// Frames whose feedback is shaped together; bounded further by the shortest delay in use.
constexpr int32_t kMaxChunk = 32;

} // namespace

void OrvaneDelay::init(double sampleRate) {
    // A rate the lines cannot be sized from falls back to the default, not to an absurd allocation.
    sampleRate_ = dspkit::UsableSampleRate(sampleRate);
    const auto length = static_cast<size_t>(sampleRate_ * kLineSeconds) + 4;
    lineLength_ = static_cast<int32_t>(length);
    bufferL_.assign(length + kGuardBefore + kGuardAfter, 0.0f);
    bufferR_.assign(length + kGuardBefore + kGuardAfter, 0.0f);
    silentRun_ = lineLength_;

    writeIndex_ = 0;
    const float d = msToSamples(timeMs_);
    currentDelaySamples_ = targetDelaySamples_ = fadeFromSamples_ = fadeToSamples_ = d;
    primed_ = false;
    fading_ = false;
    fadeCounter_ = 0;
    toneState_[0] = toneState_[1] = 0.0f;
    setTone(tone_);
}

void OrvaneDelay::setTimeChangeMode(int32_t mode) noexcept {
    if (mode != kTimeChangeTape && mode != kTimeChangeFade) return;
    pendingTimeChangeMode_.store(mode, std::memory_order_release);
}

void OrvaneDelay::setTone(float tone) noexcept {
    tone_ = tone;
    const float amount = std::fabs(tone);
    if (amount < 0.0001f) {
        toneMode_ = 0;
        return;
    }
    // -1 is a 700 Hz low-pass, +1 a 2200 Hz high-pass; near 0 both open up to nothing.
    toneMode_ = tone < 0.0f ? -1 : 1;
    const double cutoff = tone < 0.0f ? 18000.0 - 17300.0 * amount : 20.0 + 2180.0 * amount;
    toneCoef_ = static_cast<float>(1.0 - std::exp(-kTwoPi * cutoff / sampleRate_));
}

float OrvaneDelay::msToSamples(float ms) const noexcept {
    return static_cast<float>(static_cast<double>(ms) * 0.001 * sampleRate_);
}

// Returns NaN when the settings give no usable time; the caller then keeps the previous one.
float OrvaneDelay::delayTimeMs(const BlockSettings& settings) const noexcept {
    const float position = settings.timePosition;
    double ms;
    if (settings.sync) {
        const int32_t row = dspkit::Clamp(dspkit::RoundToInt32(position * 15.0f, 0), 0,
                                          DelaySyncDefs::kSyncDivisionCount - 1);
        const double tempo = settings.tempoBpm > 20.0f ? settings.tempoBpm : 20.0; // NaN counts as 20
        ms = 60000.0 / tempo * DelaySyncDefs::kSyncDivisions[static_cast<size_t>(row)].beats;
    } else if (std::isnan(position)) {
        return position;
    } else if (position < 0.0f) {
        ms = kMinTimeMs;
    } else {
        // Exponential sweep: 0 -> 5 ms, 0.5 -> 116.8 ms, 1 -> 2730 ms.
        ms = 5.0 * std::pow(546.0, static_cast<double>(position < 1.0f ? position : 1.0f));
    }
    return static_cast<float>(ms);
}

bool OrvaneDelay::updateBlock(const BlockSettings& settings) noexcept {
    const int32_t mode = pendingTimeChangeMode_.exchange(kNoPendingMode, std::memory_order_acquire);
    if (mode != kNoPendingMode) {
        timeChangeMode_ = mode;
        fading_ = false;
        fadeCounter_ = 0;
    }

    mix_ = dspkit::Clamp(settings.mix, 0.0f, 1.0f);
    feedback_ = dspkit::Clamp(settings.feedback, 0.0f, kMaxFeedback);
    pingPong_ = settings.pingPong;

    const float tone = dspkit::Clamp(settings.tone, -1.0f, 1.0f);
    if (tone != tone_) setTone(tone);

    const float ms = delayTimeMs(settings);
    if (!std::isnan(ms)) timeMs_ = dspkit::Clamp(ms, kMinTimeMs, kMaxTimeMs);
    const float d = msToSamples(timeMs_);

    if (!primed_) {
        currentDelaySamples_ = targetDelaySamples_ = d;
        primed_ = true;
    } else {
        if (timeChangeMode_ == kTimeChangeFade && !fading_) {
            if (std::fabs(d - currentDelaySamples_) > static_cast<float>(0.001 * sampleRate_)) {
                fadeFromSamples_ = currentDelaySamples_;
                fadeToSamples_ = d;
                fading_ = true;
                fadeCounter_ = 0;
            } else {
                currentDelaySamples_ = d;
            }
        }
        targetDelaySamples_ = d;
    }
    return isAudible(settings.mix);
}

// `line` is the stored line including its guards; index i of the line is line[i + 1].
float OrvaneDelay::read(const float* line, int32_t writeIndex, float delay) const noexcept {
    const auto length = static_cast<float>(lineLength_);
    float p = static_cast<float>(writeIndex) - delay;
    // Delays stay inside one turn of the line, so one wrap each way suffices; whatever is still
    // outside (only a corrupted delay could be) reads at 0 rather than outside the line.
    p = p < 0.0f ? p + length : p;
    p = p >= length ? p - length : p;
    p = (p >= 0.0f && p < length) ? p : 0.0f;
    const auto i = static_cast<int32_t>(p);
    const float f = p - static_cast<float>(i);
    const float* taps = line + i; // taps[0..3] = line samples i - 1 .. i + 2, guards included
    const float ym1 = taps[0];
    const float y0 = taps[1];
    const float y1 = taps[2];
    const float y2 = taps[3];
    const float a = y2 - y1 - ym1 + y0;
    const float b = ym1 - y0 - a;
    const float c = y1 - ym1;
    return ((a * f + b) * f + c) * f + y0;
}

void OrvaneDelay::write(float* line, int32_t index, float value) const noexcept {
    line[index + kGuardBefore] = value;
    if (index == lineLength_ - 1) line[0] = value;
    if (index < kGuardAfter) line[lineLength_ + kGuardBefore + index] = value;
}

// How many frames may be read before any of them is written: every read of the chunk must lie
// behind the chunk's first write. The interpolator reaches two samples past the read position.
int32_t OrvaneDelay::safeChunk() const noexcept {
    const float shortest = std::min(std::min(currentDelaySamples_, targetDelaySamples_),
                                    std::min(fadeFromSamples_, fadeToSamples_));
    if (!(shortest >= static_cast<float>(kMaxChunk + 2))) {
        return shortest >= 3.0f ? static_cast<int32_t>(shortest) - 2 : 1;
    }
    return kMaxChunk;
}

void OrvaneDelay::process(float* left, float* right, int32_t frames) noexcept {
    if (bufferL_.empty() || frames < 1 || left == nullptr || right == nullptr) return;

    const double angle = static_cast<double>(mix_) * kHalfPi;
    const auto wet = static_cast<float>(std::sin(angle));
    const auto dry = static_cast<float>(std::cos(angle));
    auto fadeFrames = static_cast<int32_t>(0.01 * sampleRate_);
    if (fadeFrames < 2) fadeFrames = 1;
    const auto oneMs = static_cast<float>(0.001 * sampleRate_);
    const int32_t n = lineLength_;
    float* lineL = bufferL_.data();
    float* lineR = bufferR_.data();
    int32_t w = writeIndex_;

    if (SilentBlock(left, right, frames)) {
        // Silent lines read zeros, the tone filter at rest stays at zero and silence is written
        // back: only the write position, the delay time and the output's dry part move.
        for (int32_t k = 0; k < frames; ++k) {
            if (timeChangeMode_ == kTimeChangeFade) {
                currentDelaySamples_ = targetDelaySamples_;
            } else {
                currentDelaySamples_ += (targetDelaySamples_ - currentDelaySamples_) * kGlidePerSample;
            }
            left[k] = left[k] * dry + 0.0f * wet;
            right[k] = right[k] * dry + 0.0f * wet;
        }
        toneState_[0] = toneState_[1] = 0.0f;
        writeIndex_ = static_cast<int32_t>((static_cast<int64_t>(w) + frames) % n);
        return;
    }

    for (int32_t start = 0; start < frames;) {
        // The reads of a chunk come first, the shaped feedback of all its frames next, the writes
        // last; the chunk is short enough that no read looks at a sample the chunk writes.
        const int32_t count = std::min(safeChunk(), frames - start);
        float echoL[kMaxChunk];
        float echoR[kMaxChunk];
        float shaped[2 * kMaxChunk];
        int32_t r = w;
        for (int32_t k = 0; k < count; ++k) {
            float dL, dR;
            if (timeChangeMode_ == kTimeChangeFade && fading_) {
                ++fadeCounter_;
                const float u = static_cast<float>(fadeCounter_) / static_cast<float>(fadeFrames);
                const double theta = u >= 1.0f ? kHalfPi : static_cast<double>(u) * kHalfPi;
                const auto s = static_cast<float>(std::sin(theta));
                const auto c = static_cast<float>(std::cos(theta));
                dL = read(lineL, r, fadeFromSamples_) * c + read(lineL, r, fadeToSamples_) * s;
                dR = read(lineR, r, fadeFromSamples_) * c + read(lineR, r, fadeToSamples_) * s;
                if (u >= 1.0f) {
                    currentDelaySamples_ = fadeToSamples_;
                    fading_ = false;
                    // Time changes made during the fade were only remembered; chase the latest one now.
                    if (std::fabs(targetDelaySamples_ - fadeToSamples_) > oneMs) {
                        fadeFromSamples_ = fadeToSamples_;
                        fadeToSamples_ = targetDelaySamples_;
                        fading_ = true;
                        fadeCounter_ = 0;
                    }
                }
            } else {
                if (timeChangeMode_ == kTimeChangeFade) {
                    currentDelaySamples_ = targetDelaySamples_;
                } else {
                    currentDelaySamples_ += (targetDelaySamples_ - currentDelaySamples_) * kGlidePerSample;
                }
                dL = read(lineL, r, currentDelaySamples_);
                dR = read(lineR, r, currentDelaySamples_);
            }

            // Ping-pong swaps which echo feeds which line, so each line feeds the other.
            float lane0 = pingPong_ ? dR : dL;
            float lane1 = pingPong_ ? dL : dR;
            if (toneMode_ != 0) {
                toneState_[0] += toneCoef_ * (lane0 - toneState_[0]);
                toneState_[1] += toneCoef_ * (lane1 - toneState_[1]);
                lane0 = toneMode_ < 0 ? toneState_[0] : lane0 - toneState_[0];
                lane1 = toneMode_ < 0 ? toneState_[1] : lane1 - toneState_[1];
            }
            echoL[k] = dL;
            echoR[k] = dR;
            shaped[2 * k] = feedback_ * lane0;
            shaped[2 * k + 1] = feedback_ * lane1;
            if (++r == n) r = 0;
        }

        Orvane::FastTanhInPlace(shaped, 2 * count);

        bool silentWrites = true;
        for (int32_t k = 0; k < count; ++k) {
            const float xL = left[start + k];
            const float xR = right[start + k];
            // A non-finite sample would circulate in the feedback loop and the tone filter for good;
            // it enters the lines as silence (the dry path still carries it to the output sanitiser).
            const float inL = dspkit::Sanitize(xL);
            const float inR = dspkit::Sanitize(xR);
            if (pingPong_) {
                // The input enters the left line only, as a mono sum.
                write(lineL, w, (inL + inR) * 0.5f + shaped[2 * k]);
                write(lineR, w, shaped[2 * k + 1]);
            } else {
                write(lineL, w, inL + shaped[2 * k]);
                write(lineR, w, inR + shaped[2 * k + 1]);
            }
            silentWrites = silentWrites && lineL[w + kGuardBefore] == 0.0f && lineR[w + kGuardBefore] == 0.0f;
            left[start + k] = xL * dry + echoL[k] * wet;
            right[start + k] = xR * dry + echoR[k] * wet;
            if (++w == n) w = 0;
        }
        silentRun_ = silentWrites ? std::min(silentRun_ + count, lineLength_) : 0;
        start += count;
    }
    writeIndex_ = w;
}

// Every sample of both lines is 0 (the last line length of writes were all 0), the tone filter
// holds 0, no crossfade runs and the block's input is exactly 0 (which also rules out NaN).
bool OrvaneDelay::SilentBlock(const float* left, const float* right, int32_t frames) const noexcept {
    if (!skipSilence_ || silentRun_ < lineLength_ || toneState_[0] != 0.0f || toneState_[1] != 0.0f)
        return false;
    if (timeChangeMode_ == kTimeChangeFade && fading_) return false;
    bool silent = true;
    for (int32_t k = 0; k < frames; ++k) silent = silent && left[k] == 0.0f && right[k] == 0.0f;
    return silent;
}
