#pragma once
// The tube builder shared by the animal models: it sizes a tube for the simulation rate and
// samples its area profile.
#include "airway/network/AirwayNetwork.h"

#include <cstddef>
#include <optional>
#include <string>

namespace vocalith::creatures {

// Cross-section of a tube: one area, or a function of the position 0 … 1 along it.
struct AreaProfile {
    double uniform = 0.0;
    double (*along)(double position) = nullptr; // used instead of `uniform` when set

    AreaProfile(double area) : uniform(area) {}
    AreaProfile(double (*shape)(double)) : along(shape) {}
};

struct TubeOptions {
    std::optional<WallSpec> wall; // absent = rigid
    double scale = 1.0;           // segment length relative to the stable minimum
    std::size_t minimum = 3;
    std::size_t maximum = 120;
    double perimeter = 1.0;
    double loss = 1.0;
    double wall_radiation = 0.0;

    // Chainable setters, so a layout lists only what differs from the defaults.
    TubeOptions& with_wall(WallSpec w) { return wall = w, *this; }
    TubeOptions& with_scale(double s) { return scale = s, *this; }
    TubeOptions& with_maximum(std::size_t n) { return maximum = n, *this; }
    TubeOptions& with_perimeter(double p) { return perimeter = p, *this; }
    TubeOptions& with_loss(double l) { return loss = l, *this; }
    TubeOptions& with_wall_radiation(double w) { return wall_radiation = w, *this; }
};

// Segment count of a tube of `length` cm: about one segment per c/(0.93·rate)·scale, within
// [minimum, maximum]; an undefined quotient (NaN) gives 0.
std::size_t tube_segments(double length, const TubeOptions& options, double sample_rate);

// Adds the tube to `net`, the area profile sampled at the segment midpoints (i + 0.5)/n.
Tube tube(AirwayNetwork& net, std::string name, const AreaProfile& area, const TubeOptions& options,
          double sample_rate, double length);

} // namespace vocalith::creatures
