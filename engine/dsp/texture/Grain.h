#pragma once
// One grain of the granular player: a short, windowed read of the tape at a pitch of its own,
// added into the player's output by overlap-add.
#include <cstdint>

#include "texture/AudioBuffer.h"

namespace texture {

// Tape interpolation: dense clouds fall back to the cheaper linear read.
enum class GrainQuality : int32_t { Linear = 1, Hermite = 2 };

struct Grain {
    int32_t firstSample = 0;     // ring index where the grain starts reading
    int32_t width = 0;           // length in output frames (even)
    int64_t grainPhase = 0;      // 16.16 tape offset from firstSample
    int32_t grainIncrement = 0;  // 16.16 tape samples per output frame
    int32_t preDelay = 0;        // output frames to wait before starting
    int32_t grainBufferSize = 0; // ring size when scheduled (0 = never scheduled)
    float envelopeSmoothness = 0.0f;
    float envelopeSlope = 0.0f;
    float envelopePhase = 2.0f; // 0..2 over the grain; 2 when idle
    float envelopeIncrement = 0.0f;
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    bool active = false;
    GrainQuality quality = GrainQuality::Linear;

    // Back to idle, as after a player reset.
    void Reset() noexcept { *this = Grain{}; }

    // Adds up to n stereo frames into `out` (interleaved); `envelope` is scratch for n floats.
    // `view` is the left view of the tape pair; with two channels the right view follows it. The
    // grain turns idle when its envelope ends.
    template <int kChannels, GrainQuality kQuality, Resolution kResolution>
    void OverlapAdd(const AudioBuffer<kResolution>* view, float* out, float* envelope, uint64_t n) noexcept;

private:
    // True when the next `count` frames all read at ring index (index - shift), shift being 0 or
    // the ring size, exactly where the readers' wrap would take them.
    template <int kChannels, Resolution kResolution>
    bool ReadsInsideRing(const AudioBuffer<kResolution>* view, uint64_t count, int32_t& shift) const noexcept;

    // Fills envelope[0..n), stopping early at the end marker (-1) when the grain ends; returns the
    // frames that sound before it (n when the grain goes on).
    uint64_t RenderEnvelope(float* envelope, uint64_t n) noexcept;
};

} // namespace texture
