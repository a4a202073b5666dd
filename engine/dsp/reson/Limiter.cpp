#include "reson/Limiter.h"

#include <algorithm>
#include <cmath>

namespace reson {
namespace {

constexpr float kAttack = 0.05f;
constexpr float kRelease = 0.00002f;

// x (27 + x^2) / (27 + 9 x^2): unity slope at 0, saturating towards 3.
float SoftClip(float x) noexcept {
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

} // namespace

void Limiter::Process(float* left, float* right, std::size_t n, float preGain) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        const float l = left[i] * preGain;
        const float r = right[i] * preGain;
        const float peak = std::max({std::fabs(l), std::fabs(r), std::fabs(r - l)});
        // A non-finite sample must not become the follower's state: it would silence or poison
        // every later block. It passes through for the owner's output sanitiser.
        if (std::isfinite(peak)) peak_ += (peak > peak_ ? kAttack : kRelease) * (peak - peak_);
        const float gain = peak_ <= 1.0f ? 1.0f : 1.0f / peak_;
        left[i] = SoftClip(l * gain * 0.8f);
        right[i] = SoftClip(r * gain * 0.8f);
    }
}

} // namespace reson
