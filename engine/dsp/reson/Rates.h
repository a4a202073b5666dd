#pragma once
// The rate every resonator part runs at, and the pitch and filter figures that follow from it.
#include "dspkit/Tables.h"

namespace reson {

inline constexpr float kFrameRate = 48000.0f;
// A4 in cycles per sample.
inline constexpr float kA4 = 440.0f / kFrameRate;
// The voices' DC blocker: its pole sits near 1.6 Hz at the frame rate.
inline constexpr float kDcBlockerPole = 0.9997917f;

// A MIDI note (fractional) as cycles per sample.
inline float NoteToFrequency(float note) noexcept { return dspkit::SemitonesToRatio(note - 69.0f) * kA4; }

} // namespace reson
