#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vocalith {

// Yielding-wall parameters per unit wall area.
struct WallSpec {
    double mass = 0.0;       // g/cm²
    double resistance = 0.0; // damping
    double stiffness = 0.0;
};

// Initial cross-sections of a tube: one area for every segment, or one per segment (cm²).
struct TubeArea {
    double uniform = 0.0;
    std::vector<double> per_segment; // used instead of `uniform` when not empty

    // Implicit on purpose, so a spec reads `area = 2.0` or `area = std::vector<double>{...}`.
    TubeArea() = default;
    TubeArea(double a) : uniform(a) {}
    TubeArea(std::vector<double> list) : per_segment(std::move(list)) {}
};

// Description of one tube; the network keeps a copy.
struct TubeSpec {
    std::optional<WallSpec> wall; // absent = rigid wall
    std::string name;
    TubeArea area;
    std::size_t segments = 1;
    double length = 0.0;         // cm
    double perimeter = 1.0;      // wetted perimeter relative to a circle of the same area
    double loss = 1.0;           // multiplier of the wall-friction resistance
    double wall_radiation = 0.0; // weight of wall vibration in the radiated output
};

// An orifice branch with its own controlled area (glottis, velum, a cavity's neck).
struct PortSpec {
    double area = 0.0;          // initial orifice area (cm²)
    double depth = 0.0;         // thickness along the flow (cm)
    double bernoulli = 0.0;     // coefficient of the kinetic loss ρ/2·u²/A²
    double expansion = 0.0;     // coefficient of the expansion loss downstream
    double slit_length = 0.0;   // > 0: a slit of this length (slit viscous resistance)
    double resistance = 0.0;    // constant extra resistance
    bool with_segments = false; // add half of each adjoining segment's inertance
};

// One turbulence source: `branch` drives it, `forward` / `backward` receive the noise pressure
// depending on the direction of the driving flow.
struct NoiseSpec {
    std::size_t branch = 0;
    std::size_t forward = 0;
    std::size_t backward = 0;
    double gain = 0.0;
    double lowpass_hz = 0.0;
    double highpass_hz = 0.0;
};

// Handle of an added tube: its segments and its `segments` − 1 internal junctions are consecutive.
struct Tube {
    std::size_t index = 0;
    std::size_t segments = 0;
    std::size_t first_segment = 0;
    std::size_t first_branch = 0;
};

} // namespace vocalith
