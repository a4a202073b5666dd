#include "texture/Grain.h"
#include "dspkit/WideClones.h"

#include <algorithm>
#include <cstring>

#include "dspkit/Tables.h"
#include "texture/SineTables.h"

namespace texture {

namespace {
constexpr float kEndOfGrain = -1.0f;
} // namespace

[[gnu::always_inline]] inline uint64_t Grain::RenderEnvelope(float* envelope, uint64_t n) noexcept {
    // A triangle over the grain, optionally bent towards a raised cosine (smoothness > 0) or
    // steepened into a trapezoid (slope > 1). The shape is chosen once per call, not per frame.
    float phase = envelopePhase;
    const float increment = envelopeIncrement;
    uint64_t i = 0;
    if (envelopeSmoothness != 0.0f) {
        const float smoothness = envelopeSmoothness;
        for (; i < n; ++i) {
            const float x = phase < 1.0f ? phase : 2.0f - phase;
            phase += increment;
            if (phase >= 2.0f) break;
            envelope[i] = x + (dspkit::Interpolate(lut_window, x, 4096.0f) - x) * smoothness;
        }
    } else {
        const float slope = envelopeSlope;
        for (; i < n; ++i) {
            const float x = phase < 1.0f ? phase : 2.0f - phase;
            phase += increment;
            if (phase >= 2.0f) break;
            envelope[i] = std::min(1.0f, x * slope);
        }
    }
    if (i < n) envelope[i] = kEndOfGrain;
    envelopePhase = phase;
    return i;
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

// Lane-wise AudioBuffer::ReadHermite / ReadLinear over four frames' taps (xm1, x0, x1, x2 for the
// Hermite read; s0, s1 in the first two for the linear one), in the readers' order of operations.
template <GrainQuality kQuality>
inline Float4 InterpolateColumns(Float4 xm1, Float4 x0, Float4 x1, Float4 x2, Float4 t) noexcept {
    if constexpr (kQuality == GrainQuality::Hermite) {
        const Float4 c = (x1 - xm1) * Splat(0.5f);
        const Float4 v = x0 - x1;
        const Float4 w = c + v;
        const Float4 a = w + v + (x2 - x0) * Splat(0.5f);
        const Float4 b = w + a;
        return ((a * t - b) * t + c) * t + x0;
    } else {
        (void)x1;
        (void)x2;
        return xm1 + (x0 - xm1) * t;
    }
}

// The same over gathered taps.
template <GrainQuality kQuality>
inline Float4 Interpolate(const int32_t (*taps)[kGather], uint64_t i, Float4 t) noexcept {
    if constexpr (kQuality == GrainQuality::Hermite) {
        return InterpolateColumns<kQuality>(LoadSamples(taps[0] + i), LoadSamples(taps[1] + i),
                                            LoadSamples(taps[2] + i), LoadSamples(taps[3] + i), t);
    } else {
        const Float4 none{};
        return InterpolateColumns<kQuality>(LoadSamples(taps[0] + i), LoadSamples(taps[1] + i), none, none,
                                            t);
    }
}

using Short8 = int16_t __attribute__((vector_size(16)));

// The four stored 16-bit samples from `index` on, as floats not yet scaled as the readers scale
// them: scaling by a power of two is exact and moves every rounding of the interpolation with it
// (the values stay far from the smallest normal floats), so it is applied once to the interpolated
// column. One load takes eight samples (an index inside the ring leaves them all inside its
// interpolation tail); the first four are widened by doubling each into both halves of a 32-bit
// word and shifting the low copy out, which keeps its sign (two instructions where a plain
// conversion takes seven).
inline Float4 FourSamples(const int16_t* samples, int32_t index) noexcept {
    static_assert(kInterpolationTail >= 8);
    Short8 raw;
    std::memcpy(&raw, samples + index, sizeof raw);
    const Int4 wide = reinterpret_cast<Int4>(__builtin_shufflevector(raw, raw, 0, 0, 1, 1, 2, 2, 3, 3)) >> 16;
    return __builtin_convertvector(wide, Float4);
}

using Unsigned4 = uint32_t __attribute__((vector_size(16)));

// The fractions of four frames read from phase on, as the readers take them from the phase's low
// 16 bits (the increments' sums kept modulo 2^32 leave those bits as the 64-bit phase has them).
inline Float4 FourFractions(int64_t phase, int32_t increment) noexcept {
    const auto step = static_cast<uint32_t>(increment);
    const Unsigned4 phases = static_cast<uint32_t>(phase) + Unsigned4{0u, step, 2u * step, 3u * step};
    const Int4 low = reinterpret_cast<Int4>(phases & 0xFFFFu);
    return __builtin_convertvector(low, Float4) * Splat(1.0f / 65536.0f);
}

// Rows of four frames' taps into columns of one tap for four frames.
inline void Transpose(Float4& r0, Float4& r1, Float4& r2, Float4& r3) noexcept {
    const Float4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
    const Float4 t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
    const Float4 t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
    const Float4 t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
    r0 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    r1 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    r2 = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    r3 = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

// The grain's frames that read wholly inside a 16-bit ring: each frame's taps are consecutive
// samples at its index, so one load per channel brings them all, with no wrap to apply. The values,
// their interpolation and the sums are those of the gathering path, lane by lane.
template <int kChannels, GrainQuality kQuality> struct InsideRing {
    const int16_t* left;
    const int16_t* right;
    int32_t firstSample;
    int32_t increment;
    float gainLeft;
    float gainRight;

    [[gnu::always_inline]] void Add(int64_t& grainPhase, const float* gains, float* out,
                                    uint64_t count) const noexcept {
        // The read position in a local: the output stores could otherwise alias it.
        int64_t phase = grainPhase;
        uint64_t g = 0;
        for (; g + 4 <= count; g += 4) {
            Float4 l0, l1, l2, l3, r0{}, r1{}, r2{}, r3{};
            const Float4 fraction = FourFractions(phase, increment);
            Row(phase, l0, r0);
            Row(phase, l1, r1);
            Row(phase, l2, r2);
            Row(phase, l3, r3);
            Float4 sumL, sumR;
            Mix(l0, l1, l2, l3, r0, r1, r2, r3, fraction, Load(gains + g), sumL, sumR);
            float* o = out + 2 * g;
            const Float4 low = Load(o) + __builtin_shufflevector(sumL, sumR, 0, 4, 1, 5);
            const Float4 high = Load(o + 4) + __builtin_shufflevector(sumL, sumR, 2, 6, 3, 7);
            std::memcpy(o, &low, sizeof low);
            std::memcpy(o + 4, &high, sizeof high);
        }
        if (g == count) {
            grainPhase = phase;
            return;
        }
        // The last frames: the lanes past them carry zeros and are not added.
        Float4 l[4] = {};
        Float4 r[4] = {};
        alignas(16) float fraction[4] = {};
        alignas(16) float gain[4] = {};
        const uint64_t lanes = count - g;
        for (uint64_t k = 0; k < lanes; ++k) {
            fraction[k] = static_cast<float>(static_cast<uint16_t>(phase & 0xFFFF)) * (1.0f / 65536.0f);
            Row(phase, l[k], r[k]);
            gain[k] = gains[g + k];
        }
        Float4 sumL, sumR;
        Mix(l[0], l[1], l[2], l[3], r[0], r[1], r[2], r[3], Load(fraction), Load(gain), sumL, sumR);
        float* o = out + 2 * g;
        for (uint64_t k = 0; k < lanes; ++k) {
            o[2 * k] += sumL[k];
            o[2 * k + 1] += sumR[k];
        }
        grainPhase = phase;
    }

private:
    // One frame's taps on both channels (not yet scaled); the read moves on by one frame.
    [[gnu::always_inline]] void Row(int64_t& phase, Float4& l, Float4& r) const noexcept {
        const int32_t index = firstSample + static_cast<int32_t>(phase >> 16);
        l = FourSamples(left, index);
        if constexpr (kChannels == 2) r = FourSamples(right, index);
        phase += increment;
    }

    // Four frames' rows interpolated, scaled, enveloped and panned into the two sides.
    [[gnu::always_inline]] void Mix(Float4 l0, Float4 l1, Float4 l2, Float4 l3, Float4 r0, Float4 r1,
                                    Float4 r2, Float4 r3, Float4 t, Float4 envelope, Float4& sumL,
                                    Float4& sumR) const noexcept {
        Transpose(l0, l1, l2, l3);
        if constexpr (kChannels == 2) {
            Transpose(r0, r1, r2, r3);
            const Float4 a =
                InterpolateColumns<kQuality>(l0, l1, l2, l3, t) * Splat(1.0f / 32768.0f) * envelope;
            const Float4 b =
                InterpolateColumns<kQuality>(r0, r1, r2, r3, t) * Splat(1.0f / 32768.0f) * envelope;
            sumL = a * Splat(gainLeft) + b * Splat(1.0f - gainRight);
            sumR = b * Splat(gainRight) + a * Splat(1.0f - gainLeft);
        } else {
            (void)r0;
            (void)r1;
            (void)r2;
            (void)r3;
            const Float4 s =
                InterpolateColumns<kQuality>(l0, l1, l2, l3, t) * Splat(1.0f / 32768.0f) * envelope;
            sumL = s * Splat(gainLeft);
            sumR = s * Splat(gainRight);
        }
    }
};

} // namespace

template <int kChannels, GrainQuality kQuality, Resolution kResolution>
DSPKIT_WIDE_CLONES void Grain::OverlapAdd(const AudioBuffer<kResolution>* view, float* out, float* envelope,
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

    // Frames that sound before the grain ends (if it ends in this block).
    const uint64_t sounding = RenderEnvelope(envelope, n);

    constexpr int32_t kTaps = TapCount<kQuality>();
    for (uint64_t start = 0; start < sounding; start += kGather) {
        const uint64_t count = std::min(kGather, sounding - start);
        if constexpr (kResolution == Resolution::Linear16) {
            int32_t shift = 0;
            if (ReadsInsideRing<kChannels>(view, count, shift)) {
                const InsideRing<kChannels, kQuality> inside{view[0].samples(),
                                                             kChannels == 2 ? view[1].samples() : nullptr,
                                                             firstSample - shift,
                                                             grainIncrement,
                                                             gainLeft,
                                                             gainRight};
                inside.Add(grainPhase, envelope + start, out + 2 * start, count);
                continue;
            }
        }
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

template <int kChannels, Resolution kResolution>
bool Grain::ReadsInsideRing(const AudioBuffer<kResolution>* view, uint64_t count,
                            int32_t& shift) const noexcept {
    // The read index only grows with a non-negative increment, so the first and last frames
    // bound every frame's. A grain that started near the ring's end reads on past it, where the
    // readers take index - size; all of a chunk on one side of the end reads without a wrap, and
    // its taps reach at most into the interpolation tail.
    if (grainIncrement < 0 || firstSample < 0 || count == 0) return false;
    const int64_t size = view[0].size();
    if (kChannels == 2 && view[1].size() != size) return false;
    const int64_t first = int64_t{firstSample} + (grainPhase >> 16);
    const int64_t last = int64_t{firstSample} +
                         ((grainPhase + int64_t{grainIncrement} * static_cast<int64_t>(count - 1)) >> 16);
    if (first < 0) return false;
    if (last < size) {
        shift = 0;
        return true;
    }
    if (first >= size && last < 2 * size) {
        shift = static_cast<int32_t>(size);
        return true;
    }
    return false;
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
