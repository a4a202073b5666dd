#pragma once
// Small pure helpers of the texture engine's three heads: how the enabled heads share the beat and
// the output level, and how a head's pitch snaps to the tuning ladder.
#include <array>
#include <cmath>
#include <cstdint>

namespace Orvane {

inline constexpr int32_t kTapeHeads = 3;

struct HeadLayout {
    int32_t enabledCount = 0;
    // Each enabled head's place in the beat (rank among the enabled heads / their count), so that
    // several heads on one beat division take turns; 0 with fewer than two heads.
    std::array<float, kTapeHeads> beatOffset{};
    // 1/sqrt(heads): uncorrelated heads then sum to about the level of one.
    float normalization = 1.0f;
};

HeadLayout LayoutHeads(const std::array<bool, kTapeHeads>& enabled) noexcept;

// Moves the integer part of `pitch` (rounded half away from zero) to the nearest ladder entry and
// keeps the fraction: 2.6 on {0, 2, 4} gives 1.6. Equally close entries: the first wins. Non-finite
// entries are skipped; without a ladder (or without finite entries) the pitch is returned as is.
float SnapToLadder(float pitch, const float* ladder, int32_t count) noexcept;

// x - floor(x): the place on the tape of any finite sum of positions and phases.
inline float Frac(float x) noexcept { return x - std::floor(x); }

// A setting as the audio thread uses it: finite values clamped to their range, anything else
// replaced by the setting's neutral value.
inline float FiniteSetting(float x, float fallback, float lo, float hi) noexcept {
    if (!std::isfinite(x)) return fallback;
    return x < lo ? lo : (x > hi ? hi : x);
}

} // namespace Orvane
