/*
 * Builds the small lung, glottis and tract network shared by the tests and checks a network for
 * non-finite state. make_line adds the tubes first, since the branch, fixed segment and port refer
 * to their segment numbers, and calls finalize last. The returned Line owns the network and
 * carries the indices the tests use to address it.
 */
#pragma once

#include "airway/network/AirwayNetwork.h"

#include <cmath>
#include <cstddef>
#include <memory>

namespace vocalith::network_fixtures {

// A lung segment (fixed pressure) feeding a uniform tract through a glottis orifice; the last
// tract segment radiates.
struct Line {
    std::unique_ptr<AirwayNetwork> net;
    Tube lung;
    Tube tract;
    std::size_t glottis = 0;
    std::size_t lips = 0;
};

// Sets a short orifice with full Bernoulli and expansion loss. The remaining fields keep the
// defaults of PortSpec.
inline PortSpec glottis_port(double area) {
    PortSpec p;
    p.area = area;
    p.depth = 0.3;
    p.bernoulli = 1.0;
    p.expansion = 1.0;
    return p;
}

inline Line make_line(double sr = 96000.0, std::size_t segments = 40, double length = 17.5, double area = 3.0,
                      double glottis_area = 0.1) {
    Line l;
    l.net = std::make_unique<AirwayNetwork>(sr);
    TubeSpec lung;
    lung.name = "lung";
    lung.area = 2.0;
    lung.segments = 1;
    lung.length = 1.0;
    l.lung = l.net->add_tube(lung);
    TubeSpec tract;
    tract.name = "tract";
    tract.area = area;
    tract.segments = segments;
    tract.length = length;
    l.tract = l.net->add_tube(tract);
    l.glottis =
        l.net->push_branch(l.lung.first_segment, l.tract.first_segment, 1, glottis_port(glottis_area));
    l.net->push_fixed(l.lung.first_segment);
    // The lips are the last tract segment, so segments must be at least 1. With the defaults, the
    // lung is segment 0 and the lips are 1 + 40 − 1 = 40.
    l.lips = l.tract.first_segment + segments - 1;
    l.net->push_port(l.lips);
    l.net->finalize();
    return l;
}

// True when every pressure, flow and the last output of the network are finite.
inline bool all_finite(const AirwayNetwork& net) {
    // Stops at the first bad value. It also covers areas, wall displacement and noise pressure, so
    // damaged geometry is found even while the pressures still look normal.
    for (std::size_t s = 0; s < net.segment_count(); ++s)
        if (!std::isfinite(net.pressure(s)) || !std::isfinite(net.area(s)) ||
            !std::isfinite(net.open_area(s)) || !std::isfinite(net.wall_displacement(s)))
            return false;
    for (std::size_t b = 0; b < net.branch_count(); ++b)
        if (!std::isfinite(net.flow(b)) || !std::isfinite(net.noise_pressure(b))) return false;
    for (std::size_t p = 0; p < net.port_count(); ++p)
        if (!std::isfinite(net.inductor_flow(p))) return false;
    return std::isfinite(net.last_output());
}

} // namespace vocalith::network_fixtures
