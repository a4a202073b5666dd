#include "reson/Plucker.h"

#include <algorithm>
#include <cmath>

#include "dspkit/Math.h"
#include "dspkit/Random.h"
#include "dspkit/Tangent.h"

namespace reson {
namespace {

// The comb must fit in its line with one sample to spare for the interpolation.
constexpr float kLongestComb = 255.0f;
// A burst longer than this (about 6 hours at 48 kHz) can only come from a nonsense frequency.
constexpr float kLongestBurst = 1.0e9f;

} // namespace

void Plucker::Trigger(float frequency, float cutoff, float position) noexcept {
    quiet_ = false;
    const float p = dspkit::Clamp(position, 0.0f, 1.0f);
    float period = (1.0f / frequency) * (0.9f * p + 0.05f);
    // A zero, negative or non-finite frequency gives no burst and a tiny one a bounded burst, so
    // that neither the size conversion nor the octave folding below can misbehave.
    if (!(period > 0.0f) || !std::isfinite(period)) period = 0.0f;
    period = std::min(period, kLongestBurst);

    remainingSamples_ = static_cast<std::size_t>(period);
    // Long periods are folded down by octaves so the comb fits its line; the pitch class is kept.
    float comb = period;
    while (comb >= kLongestComb) comb *= 0.5f;
    combPeriod_ = comb;
    combGain_ = (1.0f - p) * 0.8f;
    filter_.SetGR(dspkit::TanFast(dspkit::Clamp(cutoff, 0.0f, 0.499f)), 1.0f);
}

void Plucker::Process(float* out, std::size_t n) noexcept {
    Excite(out, n);
    filter_.ProcessLowPass(out, n);
}

void Plucker::Excite(float* out, std::size_t n) noexcept {
    const std::size_t whole = static_cast<std::size_t>(combPeriod_);
    const float fraction = combPeriod_ - static_cast<float>(whole);
    for (std::size_t i = 0; i < n; ++i) {
        float noise = 0.0f;
        if (remainingSamples_ > 0) {
            noise = 2.0f * dspkit::Random::GetFloat() - 1.0f;
            --remainingSamples_;
        }
        const float a = comb_[(writeIndex_ + whole) % kCombLength];
        const float b = comb_[(writeIndex_ + whole + 1) % kCombLength];
        const float y = noise + combGain_ * (a + (b - a) * fraction);
        comb_[writeIndex_] = y;
        writeIndex_ = (writeIndex_ + kCombLength - 1) % kCombLength;
        out[i] = y;
    }
}

} // namespace reson
