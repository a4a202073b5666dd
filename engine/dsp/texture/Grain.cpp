#include "texture/Grain.h"

#include <algorithm>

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
    auto read = [this](const AudioBuffer<kResolution>& channel) {
        const int32_t index = firstSample + static_cast<int32_t>(grainPhase >> 16);
        const auto fraction = static_cast<uint16_t>(grainPhase & 0xFFFF);
        if constexpr (kQuality == GrainQuality::Hermite) {
            return channel.ReadHermite(index, fraction);
        } else {
            return channel.ReadLinear(index, fraction);
        }
    };
    for (uint64_t i = 0; i < n; ++i) {
        const float gain = envelope[i];
        if (gain == kEndOfGrain) {
            active = false;
            break;
        }
        if constexpr (kChannels == 2) {
            const float l = read(view[0]) * gain;
            const float r = read(view[1]) * gain;
            out[2 * i] += l * gainLeft + r * (1.0f - gainRight);
            out[2 * i + 1] += r * gainRight + l * (1.0f - gainLeft);
        } else {
            const float s = read(view[0]) * gain;
            out[2 * i] += s * gainLeft;
            out[2 * i + 1] += s * gainRight;
        }
        grainPhase += grainIncrement;
    }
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
