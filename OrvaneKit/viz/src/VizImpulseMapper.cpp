/*
 * Turns audio grains into impulses to draw. Each grain that passes the amplitude gate is hashed
 * into a place and a direction, so the same grain with the same salt and settings lands on the
 * same spot without any state kept between calls. The ID comes from coarse steps of the grain's
 * own values and leaves out the salt.
 */
#include "OrvaneKit/viz/VizImpulseMapper.h"

#include <algorithm>
#include <cmath>

namespace OrvaneKit {

namespace {

constexpr float kTwoPi = 6.2831855f;

// NaN fails the first comparison and gives 0, which keeps the integer cast in quantised defined.
float clamp01(float v) { return v > 0.0f ? (v > 1.0f ? 1.0f : v) : 0.0f; }

// Steps of a clamped unit value, truncated.
std::uint32_t quantised(float v, float steps) { return static_cast<std::uint32_t>(clamp01(v) * steps); }

} // namespace

float VizImpulseMapper::hash01(float x, float y) {
    const float s = std::sin(12.9898f * x + 78.233f * y);
    const float v = s * 43758.5453f;
    return v - std::floor(v);
}

std::uint32_t VizImpulseMapper::stableID(std::int64_t head, float position, float size, float phase) {
    const std::uint32_t h = static_cast<std::uint32_t>(std::clamp<std::int64_t>(head, 0, 3));
    // Packs 2 bits of head, 8 of position, 6 of size and 4 of phase without overlap. The
    // xor-shifts below are reversible, so different keys keep different IDs.
    std::uint32_t k = (h << 18) | (quantised(position, 255.0f) << 10) | (quantised(size, 63.0f) << 4) |
                      quantised(phase, 15.0f);
    k ^= k << 13;
    k ^= k >> 17;
    k ^= k << 5;
    return k;
}

std::vector<VizImpulse> VizImpulseMapper::map(std::span<const VizGrain> grains, float salt) const {
    std::vector<VizImpulse> out;
    // A negative maxImpulses counts as 0 here; cast unchecked, it would ask for a huge buffer.
    const std::int64_t room = std::max<std::int64_t>(
        0, std::min<std::int64_t>(maxImpulses, static_cast<std::int64_t>(grains.size())));
    out.reserve(static_cast<std::size_t>(room));
    for (const VizGrain& g : grains) {
        if (static_cast<std::int64_t>(out.size()) >= maxImpulses) break;
        const float a = clamp01(g.amplitude);
        if (amplitudeGate > a) continue;
        const float hashA = hash01((3.3f * g.pan + 7.1f * g.position) + salt, 5.7f * g.phase + 2.1f * g.size);
        const float hashB = hash01(3.7f * g.size + 9.3f * g.phase, (1.7f * g.pan + 4.4f * g.position) + salt);
        // Blends hash and pan: with panAnchor 0.5, hashA 0.2 and pan 0.6, c is 0.1 + 0.4 = 0.5.
        const float c = (1.0f - panAnchor) * hashA + (0.5f * g.pan + 0.5f) * panAnchor;
        const float x = (c < 0.02f || c != c) ? 0.02f : (c >= 0.98f ? 0.98f : c);
        const float y = (hashB < 0.02f || hashB != hashB) ? 0.02f : std::min(hashB, 0.98f);
        const float theta = kTwoPi * hashA;
        VizImpulse impulse{};
        impulse.stableID = stableID(g.head, g.position, g.size, g.phase);
        impulse.position = {x, y};
        impulse.direction = {std::cos(theta), 0.6f * std::sin(theta) + 0.4f};
        impulse.amplitude = a;
        impulse.size = clamp01(g.size);
        impulse.pan = g.pan > -1.0f ? (g.pan > 1.0f ? 1.0f : g.pan) : -1.0f;
        impulse.phase = clamp01(g.phase);
        impulse.head = std::clamp<std::int64_t>(g.head, 0, 2);
        impulse.pitchRatio = g.pitchRatio;
        impulse.rawPosition = clamp01(g.position);
        out.push_back(impulse);
    }
    return out;
}

} // namespace OrvaneKit
