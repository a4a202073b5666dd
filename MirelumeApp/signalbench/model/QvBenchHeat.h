#pragma once
// The level timeline's heat colours: 0 (the scope background) through amber to the accent at 1.
#include <array>
#include <cstdint>

namespace MirelumeApp::QvBenchHeat {

struct Stop {
    float position;
    std::uint8_t r, g, b;
};

// The colour stops, by position.
extern const std::array<Stop, 6> stops;

// x clamped to 0 ... 1 (a NaN counts as 0), each channel interpolated between the two stops
// around it and rounded half away from zero.
std::array<std::uint8_t, 3> rgb(float x);

} // namespace MirelumeApp::QvBenchHeat
