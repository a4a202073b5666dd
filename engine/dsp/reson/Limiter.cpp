#include "reson/Limiter.h"
#include "dspkit/WideClones.h"
#include "dspkit/FourSamples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace reson {
namespace {

constexpr float kLimiterAttack = 0.05f;
constexpr float kLimiterRelease = 0.00002f;

// x (27 + x^2) / (27 + 9 x^2): unity slope at 0, saturating towards 3.
float SoftClip(float x) noexcept {
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

using Lanes = float __attribute__((vector_size(16)));
using Bits = uint32_t __attribute__((vector_size(16)));

using dspkit::Abs;
using dspkit::LoadFour;
using dspkit::StoreFour;
// std::max({a, b, c}) lane by lane: the first of the largest, so a NaN keeps or loses its place as
// the comparisons leave it.
Lanes Max3(Lanes a, Lanes b, Lanes c) noexcept {
    const Lanes ab = a < b ? b : a;
    return ab < c ? c : ab;
}
Lanes SoftClipLanes(Lanes x) noexcept {
    const Lanes x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// The frames' peaks (the follower's input), four frames at a time where they can be.
void Peaks(const float* left, const float* right, std::size_t n, float preGain, float* peaks) noexcept {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Lanes l = LoadFour(left + i) * preGain;
        const Lanes r = LoadFour(right + i) * preGain;
        StoreFour(peaks + i, Max3(Abs(l), Abs(r), Abs(r - l)));
    }
    for (; i < n; ++i) {
        const float l = left[i] * preGain;
        const float r = right[i] * preGain;
        peaks[i] = std::max({std::fabs(l), std::fabs(r), std::fabs(r - l)});
    }
}

} // namespace

// The peak follower is the only chain from frame to frame: it runs alone over a chunk, and the
// measuring and clipping around it go four frames at a time. Every frame gets the operations of the
// plain per-frame loop, in its order.
DSPKIT_WIDE_CLONES void Limiter::Process(float* left, float* right, std::size_t n, float preGain) noexcept {
    constexpr std::size_t kChunk = 64;
    alignas(16) float peaks[kChunk];
    alignas(16) float gains[kChunk];
    float follower = peak_;
    for (std::size_t start = 0; start < n; start += kChunk) {
        const std::size_t count = std::min(kChunk, n - start);
        float* l = left + start;
        float* r = right + start;
        Peaks(l, r, count, preGain, peaks);
        for (std::size_t i = 0; i < count; ++i) {
            const float peak = peaks[i];
            // A non-finite sample must not become the follower's state: it would silence or poison
            // every later block. It passes through for the owner's output sanitiser.
            if (std::isfinite(peak))
                follower += (peak > follower ? kLimiterAttack : kLimiterRelease) * (peak - follower);
            gains[i] = follower <= 1.0f ? 1.0f : 1.0f / follower;
        }
        std::size_t i = 0;
        for (; i + 4 <= count; i += 4) {
            const Lanes gain = LoadFour(gains + i);
            StoreFour(l + i, SoftClipLanes(LoadFour(l + i) * preGain * gain * 0.8f));
            StoreFour(r + i, SoftClipLanes(LoadFour(r + i) * preGain * gain * 0.8f));
        }
        for (; i < count; ++i) {
            l[i] = SoftClip(l[i] * preGain * gains[i] * 0.8f);
            r[i] = SoftClip(r[i] * preGain * gains[i] * 0.8f);
        }
    }
    peak_ = follower;
}

} // namespace reson
