#pragma once
// MIDI note names with middle C (60) as C4: "C#4" in plain text, "C♯4" with the sharp sign.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace OrvaneKit {

inline constexpr std::array<std::string_view, 12> midiPitchClassNamesASCII{"C",  "C#", "D",  "D#", "E",  "F",
                                                                           "F#", "G",  "G#", "A",  "A#", "B"};
inline constexpr std::array<std::string_view, 12> midiPitchClassNamesGlyph{
    "C", "C\u266F", "D", "D\u266F", "E", "F", "F\u266F", "G", "G\u266F", "A", "A\u266F", "B"};

// n / 12 − 1, the division truncating toward zero (so 11 gives −1 and −1 gives −1).
std::int64_t midiOctave(std::int64_t note);
std::string_view midiPitchClassNameASCII(std::int64_t note);
std::string_view midiPitchClassNameGlyph(std::int64_t note);
std::string midiNoteNameASCII(std::int64_t note);
std::string midiNoteNameGlyph(std::int64_t note);

} // namespace OrvaneKit
