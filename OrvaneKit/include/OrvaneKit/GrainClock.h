#pragma once
// The grain-rate ladder a synced granular density knob steps through: nineteen divisions from four
// bars per grain at knob 0 to a 1/256 at knob 1.
#include <array>
#include <string_view>

namespace OrvaneKit::GrainClock {

struct Rung {
    double beats = 0.0; // a beat is a quarter note
    std::string_view name;
};

inline constexpr int count = 19;
inline constexpr std::array<Rung, count> ladder{{{16.0, "4/1"},
                                                 {8.0, "2/1"},
                                                 {4.0, "1/1"},
                                                 {3.0, "1/2D"},
                                                 {2.0, "1/2"},
                                                 {1.5, "1/4D"},
                                                 {4.0 / 3.0, "1/2T"},
                                                 {1.0, "1/4"},
                                                 {0.75, "1/8D"},
                                                 {2.0 / 3.0, "1/4T"},
                                                 {0.5, "1/8"},
                                                 {0.375, "1/16D"},
                                                 {1.0 / 3.0, "1/8T"},
                                                 {0.25, "1/16"},
                                                 {1.0 / 6.0, "1/16T"},
                                                 {0.125, "1/32"},
                                                 {0.0625, "1/64"},
                                                 {0.03125, "1/128"},
                                                 {0.015625, "1/256"}}};

// A knob that is not finite reads as the slowest rung.
int index(float knob);
const Rung& rung(float knob);
double beatsPerGrain(float knob);
std::string_view label(float knob);
double hz(float knob, double bpm); // grains per second

} // namespace OrvaneKit::GrainClock
