#pragma once
// The small value records in which engine telemetry reaches the visualizer renderers, and the two
// enumerations every renderer receives from its host. Plain values, single precision.
#include <array>
#include <cstdint>

#include "OrvaneKit/EnumSupport.h"

namespace OrvaneKit {

struct VizPoint {
    float x;
    float y;
    bool operator==(const VizPoint&) const = default;
};

// One telemetry grain as the mapper consumes it (QvVizGrainC with a wider head).
struct VizGrain {
    float position;  // in the tape, normally 0..1
    float phase;     // through the grain's window, 0..1
    float amplitude; // 0..1
    float pan;       // -1..1
    float size;      // relative length, 0..1
    std::int64_t head;
    float pitchRatio; // 1 = unshifted
    bool operator==(const VizGrain&) const = default;
};

// One particle handed to the renderers.
struct VizImpulse {
    std::uint32_t stableID; // equal for grains that quantise alike
    VizPoint position;      // unit screen coordinates, each in 0.02..0.98
    VizPoint direction;     // drift (cos t, 0.6 sin t + 0.4), not unit length
    float amplitude;        // 0..1
    float size;             // 0..1
    float pan;              // -1..1
    float phase;            // 0..1
    std::int64_t head;      // 0..2
    float pitchRatio;       // unclamped
    float rawPosition;      // tape position 0..1
    bool operator==(const VizImpulse&) const = default;
};

// One playhead of the particles stage.
struct VizHead {
    std::int64_t slot;
    bool active;
    float position;
    float velocity;
    float pan; // heads 0, 1, 2 are drawn at 0, -0.6, 0.6
    bool operator==(const VizHead&) const = default;
};

// One resonator voice slot, as the engine's voice snapshot reports it.
struct VizVoice {
    std::int64_t slot;
    std::uint32_t generation; // changes when the slot starts a new note
    float midiNote;
    float energy;
    bool gated;
    bool operator==(const VizVoice&) const = default;
};

enum class VizQuality : std::int64_t { low = 0, medium = 1, high = 2, ultra = 3 };

template <> struct EnumCases<VizQuality> {
    static constexpr std::array<VizQuality, 4> values{VizQuality::low, VizQuality::medium, VizQuality::high,
                                                      VizQuality::ultra};
};

// Edge length in cells of the square grid a simulation uses at this quality.
constexpr std::int64_t gridEdge(VizQuality quality) {
    switch (quality) {
        case VizQuality::low:
            return 128;
        case VizQuality::medium:
            return 192;
        case VizQuality::high:
            return 256;
        case VizQuality::ultra:
            return 384;
    }
    return 128;
}

// Why a renderer's state is being cleared.
enum class VizResetReason { selected, qualityChanged, userRequested, foregrounded };

template <> struct EnumCases<VizResetReason> {
    static constexpr std::array<VizResetReason, 4> values{
        VizResetReason::selected, VizResetReason::qualityChanged, VizResetReason::userRequested,
        VizResetReason::foregrounded};
};

} // namespace OrvaneKit
