#pragma once
// Turns telemetry grains into screen-space particles, deterministically: the same grains, salt and
// settings always give the same impulses, so a replayed take draws what the live frame drew.
#include <cstdint>
#include <span>
#include <vector>

#include "OrvaneKit/viz/VizTypes.h"

namespace OrvaneKit {

struct VizImpulseMapper {
    float amplitudeGate;      // grains quieter than this are skipped (one exactly at it passes)
    std::int64_t maxImpulses; // at most this many per call
    float panAnchor;          // 0: horizontal position purely hashed, 1: purely from the pan

    // The impulses of the grains that pass the gate, in grain order.
    std::vector<VizImpulse> map(std::span<const VizGrain> grains, float salt) const;

    // The shader-style hash fract(sin(12.9898 x + 78.233 y) * 43758.5453), in 0..1.
    static float hash01(float x, float y);
    // A 20-bit key of the quantised head (0..3), position, size and phase, scrambled by xorshift.
    static std::uint32_t stableID(std::int64_t head, float position, float size, float phase);

    bool operator==(const VizImpulseMapper&) const = default;
};

} // namespace OrvaneKit
