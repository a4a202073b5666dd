#pragma once
// Fixed tables of the string synth: registrations, vowel formants and chords.
#include <cstdint>

namespace reson {

inline constexpr int32_t kRegistrationRows = 11;
inline constexpr int32_t kRegistrationComponents = 6;
inline constexpr int32_t kVowels = 5;
inline constexpr int32_t kFormantsPerVowel = 3;
inline constexpr int32_t kStringSynthChords = 11;
inline constexpr int32_t kStringSynthMaxChordSize = 8;

// Amplitudes of square f, saw f, square 2f, saw 2f, square 4f, saw 4f, dark to bright.
extern const float registrations[kRegistrationRows][kRegistrationComponents];

// Three formant frequencies (Hz) of each vowel.
extern const float formants[kVowels][kFormantsPerVowel];

// Semitone offsets per polyphony - 1 and chord; the row length is 8, 6, 4, 3 for polyphony 1..4.
extern const float chords[4][kStringSynthChords][kStringSynthMaxChordSize];

} // namespace reson
