/*
 * Maps a level from 0 to 1 to a colour by linear interpolation in a small table of stops.
 */
#include "signalbench/model/QvBenchHeat.h"

#include <cmath>

namespace MirelumeApp::QvBenchHeat {

// Positions must rise strictly, because rgb divides by the gap between two neighbours.
const std::array<Stop, 6> stops{{
    {0.0f, 10, 11, 13},
    {0.35f, 46, 40, 31},
    {0.62f, 120, 92, 48},
    {0.84f, 212, 164, 74},
    {0.94f, 243, 147, 95},
    {1.0f, 223, 106, 60},
}};

std::array<std::uint8_t, 3> rgb(float x) {
    const float v = std::isnan(x) ? 0.0f : x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
    // The search ends at the last stop at the latest, so 1.0 uses the final pair with f = 1.
    std::size_t upper = 1;
    while (upper + 1 < stops.size() && v > stops[upper].position) ++upper;
    const Stop& a = stops[upper - 1];
    const Stop& b = stops[upper];
    const double f = (static_cast<double>(v) - a.position) / (static_cast<double>(b.position) - a.position);
    const auto channel = [f](std::uint8_t from, std::uint8_t to) {
        return static_cast<std::uint8_t>(std::lround(from + (to - from) * f));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

} // namespace MirelumeApp::QvBenchHeat
