#pragma once
// The block, pitch and output shapes the reson tests drive the parts and strings with.
#include <cstddef>
#include <vector>

#include "dspkit/Tables.h"

namespace reson_test {

// The parts' block: 24 samples, as the engine renders them.
inline constexpr std::size_t kBlock = 24;
inline constexpr float kA4 = 440.0f / 48000.0f;

// A MIDI note as cycles per sample at 48 kHz.
inline float NoteFrequency(float note) { return dspkit::SemitonesToRatio(note - 69.0f) * kA4; }

// The main and the auxiliary output of a part, resonator or string.
struct Output {
    std::vector<float> out;
    std::vector<float> aux;
};

} // namespace reson_test
