#pragma once
// A voice's tube network as the voice assembly builds it (trachea, pharynx, oral and nasal tubes,
// lungs, glottis and velum orifices, lips and nostrils radiating), wrapped in a HumanAirway.
#include "anatomy/human/BodyPreset.h"
#include "control/articulators/ArticulatorBank.h"
#include "voice/human_airway/HumanAirway.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

namespace vocalith::airway_fixture {

struct Counts {
    std::size_t trachea = 13, pharynx = 18, oral = 18, nasal = 22; // adult male at 48 kHz
};

inline TubeSpec tube(const char* name, double area, std::size_t segments, double length, double perimeter,
                     WallSpec wall) {
    TubeSpec t;
    t.name = name;
    t.area = area;
    t.segments = segments;
    t.length = length;
    t.perimeter = perimeter;
    t.wall = wall;
    return t;
}

inline std::unique_ptr<HumanAirway> make_airway(const BodyPreset& body, double internal_rate = 96000.0,
                                                Counts n = {}) {
    const double s = body.scale, s2 = s * s;
    AirwayNetwork net(internal_rate);
    const Tube trachea = net.add_tube(tube("trachea", 2.5 * s2, n.trachea, 12 * s, 1.0, {0.6, 1000, 1e6}));
    const Tube pharynx = net.add_tube(tube("pharynx", 3 * s2, n.pharynx, 8.8 * s, 1.25, {1.5, 1600, 3e5}));
    const Tube oral = net.add_tube(tube("oral", 3 * s2, n.oral, 8.3 * s, 1.5, {1.5, 1600, 3e5}));
    const Tube nasal = net.add_tube(tube("nasal", 2 * s2, n.nasal, 11.4 * s, 3.2, {1.0, 3000, 1e6}));
    TubeSpec lungs;
    lungs.name = "lungs";
    lungs.area = 100.0;
    lungs.length = 1.0;
    const Tube lung = net.add_tube(lungs);
    net.push_fixed(lung.first_segment);

    PortSpec bronchi{2.5 * s2, 1.0, 0, 0, 0, 19.95 / (2.5 * s2), true};
    net.push_branch(lung.first_segment, trachea.first_segment, 1, bronchi);
    const std::size_t glottis = net.push_branch(trachea.first_segment + n.trachea - 1, pharynx.first_segment,
                                                1, PortSpec{0, 0.3 * s, 0.37, 1.0, 1.4 * s, 0, true});
    net.push_branch(pharynx.first_segment + n.pharynx - 1, oral.first_segment, 0);
    const std::size_t velum = net.push_branch(pharynx.first_segment + n.pharynx - 1, nasal.first_segment, 1,
                                              PortSpec{0, s, 0.3, 0.8, 0, 0, true});
    net.push_port(oral.first_segment + n.oral - 1);
    net.push_port(nasal.first_segment + n.nasal - 1);
    net.finalize();
    return std::make_unique<HumanAirway>(std::move(net), HumanVocalTract(body), trachea, pharynx, oral,
                                         glottis, velum, s, internal_rate);
}

// u²·(3 − 2u) of u clamped to [0, 1], written out here so that the tests do not check the
// airway's own curve against itself.
inline double S(double u) {
    u = u < 0 ? 0 : u > 1 ? 1 : u;
    return u * u * (3 - 2 * u);
}

inline HumanAirway::Articulators neutral() { return ArticulatorBank().position; }

} // namespace vocalith::airway_fixture
