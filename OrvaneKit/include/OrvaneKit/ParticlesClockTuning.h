/*
 * Treats a pitch ladder as a plain list of semitone steps that the caller holds and passes along.
 * The list comes from ladder, which takes the clock, the tuning's own steps and the scale; snap
 * then places a pitch on it and degreeLabel names a degree. Give both the same list, or the name
 * may not match the pitch.
 */
#pragma once
// The playheads' pitch ladders while the particle clock is synced, and the names of their degrees.
#include "OrvaneKit/GlissScale.h"
#include "OrvaneKit/ParticlesClock.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace OrvaneKit::ParticlesClockTuning {

inline constexpr int spanOctaves = 2;
// Indexed by semitones above the root, so index 7 is the 5th. Adjacent literals join into one
// name, so a lost comma would merge two entries and leave the last one empty.
inline constexpr std::array<std::string_view, 12> intervalNames12{"R",
                                                                  "\u266D"
                                                                  "2",
                                                                  "2nd",
                                                                  "\u266D"
                                                                  "3",
                                                                  "3rd",
                                                                  "4th",
                                                                  "\u266D"
                                                                  "5",
                                                                  "5th",
                                                                  "\u266D"
                                                                  "6",
                                                                  "6th",
                                                                  "\u266D"
                                                                  "7",
                                                                  "7th"};

// The parameter hides the constant of the same name.
std::vector<float> scaleLadder(GlissScale scale, int spanOctaves);
std::vector<float> ladder(ParticlesClock clock, bool tuningIsActive, const std::vector<float>& tuningLadder,
                          GlissScale scale);
// Moves the whole semitones onto the nearest ladder step and keeps the fraction.
float snap(float semitones, const std::vector<float>& ladder);
// Semitones are whole here: a float argument is cut towards zero, so 6.9 is looked up as 6.
std::string degreeLabel(std::int64_t semitones, const std::vector<float>& ladder,
                        std::int64_t degreesPerPeriod);

} // namespace OrvaneKit::ParticlesClockTuning
