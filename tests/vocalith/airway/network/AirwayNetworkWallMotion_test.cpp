#include "airway/network/AirwayNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vocalith {
namespace {

// A segment that shrinks pushes its lost volume into the air. A nearly closed one keeps only
// the smoothstep fraction and hands the rest to its open neighbours. From rest the first step
// carries no branch flow, so each pressure shows its own share through the 60 Hz filter.
TEST(AirwayWallMotion, ShrinkingVolumeIsSharedWithOpenNeighbours) {
    struct Case {
        const char* name;
        double from, to, neighbour; // middle area before / after, neighbours' area
        double kept;                // fraction of the pushed volume the middle keeps
        bool shared;                // neighbours count as open
    };
    const double x = 0.03 / 0.12;
    const Case cases[] = {
        {"narrow, open neighbours", 0.06, 0.03, 1.0, (3.0 - 2.0 * x) * x * x, true},
        {"narrow, narrow neighbours", 0.06, 0.03, 0.1, (3.0 - 2.0 * x) * x * x, false},
        {"wide", 0.5, 0.3, 1.0, 1.0, false},
    };
    const double sr = 48000.0, len = 1.0, dt = 1.0 / sr;
    const double g = 1.0 - std::exp(-2.0 * std::numbers::pi * 60.0 / sr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AirwayNetwork net(sr);
        TubeSpec t;
        t.segments = 3;
        t.length = 3.0 * len;
        t.area = std::vector<double>{c.neighbour, c.from, c.neighbour};
        const Tube tube = net.add_tube(t);
        net.finalize();
        const std::vector<double> areas{c.neighbour, c.to, c.neighbour};
        net.set_tube_targets(tube, areas, areas, 3.0 * len);
        net.begin_block(1);
        net.step();
        const double q = (std::max(c.from, 0.02) - std::max(c.to, 0.02)) * len * sr;
        const double p_mid = dt * g * g * c.kept * q / (std::max(c.to, 0.02) * len / 1396500.0);
        EXPECT_NEAR(net.pressure(1), p_mid, 1e-9 * std::abs(p_mid));
        const double side = c.shared ? (1.0 - c.kept) * q / 2.0 : 0.0;
        const double p_side = dt * g * g * side / (std::max(c.neighbour, 0.02) * len / 1396500.0);
        EXPECT_NEAR(net.pressure(0), p_side, 1e-9 * std::abs(p_side) + 1e-15);
        EXPECT_NEAR(net.pressure(2), p_side, 1e-9 * std::abs(p_side) + 1e-15);
    }
}

} // namespace
} // namespace vocalith
