#include "texture/Grain.h"

#include <algorithm>
#include <cstring>

#include "dspkit/Tables.h"
#include "texture/SineTables.h"

namespace texture {

namespace {
constexpr float kEndOfGrain = -1.0f;
} // namespace

void Grain::RenderEnvelope(float* envelope, uint64_t n) noexcept {
    float phase = envelopePhase;
    for (uint64_t i = 0; i < n; ++i) {
        // A triangle over the grain, optionally bent towards a raised cosine (smoothness > 0) or
        // steepened into a trapezoid (slope > 1).
        const float x = phase < 1.0f ? phase : 2.0f - phase;
        phase += envelopeIncrement;
        if (phase >= 2.0f) {
            envelope[i] = kEndOfGrain;
            break;
        }
        envelope[i] = envelopeSmoothness != 0.0f
                          ? x + (dspkit::Interpolate(lut_window, x, 4096.0f) - x) * envelopeSmoothness
                          : std::min(1.0f, x * envelopeSlope);
    }
    envelopePhase = phase;
}

namespace {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

inline Float4 Splat(float v) noexcept { return Float4{v, v, v, v}; }

inline Float4 Load(const float* p) noexcept {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Float4 LoadSamples(const int32_t* p) noexcept {
    Int4 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Float4) * Splat(1.0f / 32768.0f);
}

// Frames of one grain handled together: taps are gathered first, then interpolated four frames
// at a time. Each lane runs the reader's arithmetic, so every value is the one it reads.
constexpr uint64_t kGather = 32;

template <GrainQuality kQuality> constexpr int32_t TapCount() noexcept {
    return kQuality == GrainQuality::Hermite ? 4 : 2;
}

// Lane-wise AudioBuffer::ReadHermite / ReadLinear over gathered taps.
template <GrainQuality kQuality>
inline Float4 Interpolate(const int32_t (*taps)[kGather], uint64_t i, Float4 t) noexcept {
    if constexpr (kQuality == GrainQuality::Hermite) {
        const Float4 xm1 = LoadSamples(taps[0] + i);
        const Float4 x0 = LoadSamples(taps[1] + i);
        const Float4 x1 = LoadSamples(taps[2] + i);
        const Float4 x2 = LoadSamples(taps[3] + i);
        const Float4 c = (x1 - xm1) * Splat(0.5f);
        const Float4 v = x0 - x1;
        const Float4 w = c + v;
        const Float4 a = w + v + (x2 - x0) * Splat(0.5f);
        const Float4 b = w + a;
        return ((a * t - b) * t + c) * t + x0;
    } else {
        const Float4 s0 = LoadSamples(taps[0] + i);
        const Float4 s1 = LoadSamples(taps[1] + i);
        return s0 + (s1 - s0) * t;
    }
}

} // namespace

template <int kChannels, GrainQuality kQuality, Resolution kResolution>
void Grain::OverlapAdd(const AudioBuffer<kResolution>* view, float* out, float* envelope,
                       uint64_t n) noexcept {
    static_assert(kChannels == 1 || kChannels == 2);
    if (!active) return;
    if (preDelay > 0) {
        const uint64_t skip = std::min<uint64_t>(n, static_cast<uint64_t>(preDelay));
        out += 2 * skip;
        n -= skip;
        preDelay -= static_cast<int32_t>(skip);
    }
    if (n == 0) return;

    RenderEnvelope(envelope, n);
    // Frames that sound before the end marker (if the grain ends in this block).
    uint64_t sounding = 0;
    while (sounding < n && envelope[sounding] != kEndOfGrain) ++sounding;

    constexpr int32_t kTaps = TapCount<kQuality>();
    for (uint64_t start = 0; start < sounding; start += kGather) {
        const uint64_t count = std::min(kGather, sounding - start);
        const uint64_t padded = (count + 3) & ~uint64_t{3};
        alignas(16) int32_t tapsL[kTaps][kGather];
        alignas(16) int32_t tapsR[kTaps][kGather];
        alignas(16) float fraction[kGather];
        alignas(16) float gains[kGather];
        for (uint64_t i = 0; i < padded; ++i) {
            int32_t raw[kTaps] = {};
            int32_t rawR[kTaps] = {};
            if (i < count) {
                const int32_t index = firstSample + static_cast<int32_t>(grainPhase >> 16);
                view[0].RawTaps(index, kTaps, raw);
                if constexpr (kChannels == 2) view[1].RawTaps(index, kTaps, rawR);
                fraction[i] =
                    static_cast<float>(static_cast<uint16_t>(grainPhase & 0xFFFF)) * (1.0f / 65536.0f);
                gains[i] = envelope[start + i];
                grainPhase += grainIncrement;
            } else {
                fraction[i] = 0.0f;
                gains[i] = 0.0f;
            }
            for (int32_t k = 0; k < kTaps; ++k) {
                tapsL[k][i] = raw[k];
                tapsR[k][i] = rawR[k];
            }
        }
        alignas(16) float addL[kGather];
        alignas(16) float addR[kGather];
        for (uint64_t i = 0; i < padded; i += 4) {
            const Float4 t = Load(fraction + i);
            const Float4 gain = Load(gains + i);
            Float4 sumL, sumR;
            if constexpr (kChannels == 2) {
                const Float4 l = Interpolate<kQuality>(tapsL, i, t) * gain;
                const Float4 r = Interpolate<kQuality>(tapsR, i, t) * gain;
                sumL = l * Splat(gainLeft) + r * Splat(1.0f - gainRight);
                sumR = r * Splat(gainRight) + l * Splat(1.0f - gainLeft);
            } else {
                const Float4 s = Interpolate<kQuality>(tapsL, i, t) * gain;
                sumL = s * Splat(gainLeft);
                sumR = s * Splat(gainRight);
            }
            std::memcpy(addL + i, &sumL, sizeof sumL);
            std::memcpy(addR + i, &sumR, sizeof sumR);
        }
        float* o = out + 2 * start;
        for (uint64_t i = 0; i < count; ++i) {
            o[2 * i] += addL[i];
            o[2 * i + 1] += addR[i];
        }
    }
    if (sounding < n) active = false;
}

#define TEXTURE_GRAIN_OVERLAP_ADD(channels, quality, resolution)                                             \
    template void Grain::OverlapAdd<channels, GrainQuality::quality, Resolution::resolution>(                \
        const AudioBuffer<Resolution::resolution>*, float*, float*, uint64_t) noexcept;
TEXTURE_GRAIN_OVERLAP_ADD(1, Linear, Linear16)
TEXTURE_GRAIN_OVERLAP_ADD(1, Linear, MuLaw8)
TEXTURE_GRAIN_OVERLAP_ADD(1, Hermite, Linear16)
TEXTURE_GRAIN_OVERLAP_ADD(1, Hermite, MuLaw8)
TEXTURE_GRAIN_OVERLAP_ADD(2, Linear, Linear16)
TEXTURE_GRAIN_OVERLAP_ADD(2, Linear, MuLaw8)
TEXTURE_GRAIN_OVERLAP_ADD(2, Hermite, Linear16)
TEXTURE_GRAIN_OVERLAP_ADD(2, Hermite, MuLaw8)
#undef TEXTURE_GRAIN_OVERLAP_ADD

} // namespace texture
