#pragma once
// The named scales of the gliss grid and the auto-player's note tables.
#include <cstdint>
#include <vector>

namespace qvbrain {

enum class GlissScale : int32_t {
    PentaMinor = 0,
    PentaMajor = 1,
    Major = 2,
    Minor = 3,
    Chromatic = 4,
    Dorian = 5,
    Phrygian = 6,
    Lydian = 7,
    Mixolydian = 8,
    Locrian = 9,
    HarmonicMinor = 10,
    MelodicMinor = 11,
    BluesMinor = 12,
    BluesMajor = 13,
    WholeTone = 14,
    Diminished = 15,
    Augmented = 16,
    Hirajoshi = 17,
    InSen = 18,
    Iwato = 19,
    Egyptian = 20,
    HungarianMinor = 21,
    PhrygianDominant = 22,
};

inline constexpr int kGlissScaleCount = 23;

// Semitones above the root, ascending from 0 and below 12 (the octave is implied).
// A value outside the table (preset data, host state) gives the Major list.
const std::vector<int>& intervals(GlissScale scale);

} // namespace qvbrain
