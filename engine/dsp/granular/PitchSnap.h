#pragma once
// Rounding of the texture pitch to the voice's pitch grid.
namespace Daradazadod {

struct PitchSnap {
    // Nearest whole semitone, halves away from zero (2.5 -> 3, -2.5 -> -3).
    static constexpr int kModeSemitone = 4;

    // Snaps `semitones` in `mode`; modes without a grid return the value unchanged. `scale` picks
    // a scale for scale-based modes and is not used by the semitone mode.
    static float SnapSemitones(float semitones, int mode, int scale) noexcept;
};

} // namespace Daradazadod
