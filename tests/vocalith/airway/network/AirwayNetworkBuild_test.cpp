#include "airway/network/AirwayNetwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vocalith {
namespace {

TubeSpec tube(const char* name, std::size_t segments, double length, double area) {
    TubeSpec t;
    t.name = name;
    t.segments = segments;
    t.length = length;
    t.area = area;
    return t;
}

TEST(AirwayNetworkBuild, TubesGetConsecutiveSegmentsAndInternalJunctions) {
    AirwayNetwork net(96000.0);
    const Tube a = net.add_tube(tube("trachea", 3, 12.0, 2.0));
    const Tube b = net.add_tube(tube("pharynx", 4, 8.0, 3.0));
    EXPECT_EQ(a.index, 0u);
    EXPECT_EQ(a.first_segment, 0u);
    EXPECT_EQ(a.first_branch, 0u);
    EXPECT_EQ(b.index, 1u);
    EXPECT_EQ(b.segments, 4u);
    EXPECT_EQ(b.first_segment, 3u);
    EXPECT_EQ(b.first_branch, 2u); // after the trachea's 2 junctions
    EXPECT_EQ(net.push_branch(2, 3, 0), 5u);
    EXPECT_EQ(net.tube_name(1), "pharynx");
    EXPECT_DOUBLE_EQ(net.nominal_length(0), 12.0);
    net.finalize();
    EXPECT_EQ(net.segment_count(), 7u);
    EXPECT_EQ(net.branch_count(), 6u);
    EXPECT_DOUBLE_EQ(net.segment_length(4), 2.0);
    EXPECT_DOUBLE_EQ(net.area(1), 2.0);
    EXPECT_DOUBLE_EQ(net.open_target(5), 3.0);
}

TEST(AirwayNetworkBuild, NeighboursFollowBranchOrderAndJunctionsNeedThreeEnds) {
    AirwayNetwork net(96000.0);
    const Tube t = net.add_tube(tube("pharynx", 3, 6.0, 2.0)); // 0-1, 1-2
    const Tube n = net.add_tube(tube("nasal", 2, 4.0, 1.0));   // 3-4
    net.push_branch(1, n.first_segment, 1, PortSpec{});        // velum
    net.push_port(2);
    net.push_port(4);
    net.finalize();
    (void)t;
    const auto nb = net.neighbours(1);
    ASSERT_EQ(nb.size(), 3u);
    EXPECT_EQ(nb[0], 0u);
    EXPECT_EQ(nb[1], 2u);
    EXPECT_EQ(nb[2], 3u);
    EXPECT_TRUE(net.is_junction(1));
    EXPECT_FALSE(net.is_junction(0));
    EXPECT_FALSE(net.is_junction(3)); // two ends: the velum and its own junction
    EXPECT_EQ(net.port_number(2), 0);
    EXPECT_EQ(net.port_number(4), 1);
    EXPECT_EQ(net.port_number(0), -1);
    EXPECT_EQ(net.port_count(), 2u);
}

TEST(AirwayNetworkBuild, AreaListGivesOneAreaPerSegmentAndNegativesClose) {
    AirwayNetwork net(96000.0);
    TubeSpec t = tube("oral", 3, 3.0, 0.0);
    t.area = std::vector<double>{1.5, -2.0, 0.5};
    net.add_tube(t);
    net.finalize();
    EXPECT_DOUBLE_EQ(net.area(0), 1.5);
    EXPECT_DOUBLE_EQ(net.area(1), 0.0);
    EXPECT_DOUBLE_EQ(net.open_area(2), 0.5);
}

TEST(AirwayNetworkBuild, OrificeWithoutPortSpecStaysClosed) {
    AirwayNetwork net(96000.0);
    net.add_tube(tube("a", 1, 1.0, 2.0));
    net.add_tube(tube("b", 1, 1.0, 2.0));
    const auto closed = net.push_branch(0, 1, 1);
    net.push_fixed(0);
    net.finalize();
    net.set_pressure(0, 5000.0);
    net.begin_block(1);
    for (int i = 0; i < 10; ++i) net.step();
    EXPECT_EQ(net.flow(closed), 0.0);
    EXPECT_EQ(net.orifice_area(closed), 0.0);
}

TEST(AirwayNetworkBuild, SecondFinalizeChangesNothing) {
    AirwayNetwork net(96000.0);
    net.add_tube(tube("a", 2, 2.0, 2.0));
    net.push_fixed(0);
    net.finalize();
    net.set_pressure(0, 1000.0);
    net.begin_block(1);
    net.step();
    const double p1 = net.pressure(1);
    net.finalize();
    EXPECT_DOUBLE_EQ(net.pressure(1), p1);
    EXPECT_TRUE(net.finalized());
}

TEST(AirwayNetworkBuildDeathTest, AddTubeAfterFinalizeStops) {
    AirwayNetwork net(96000.0);
    net.add_tube(tube("a", 2, 2.0, 2.0));
    net.finalize();
    EXPECT_DEATH(net.add_tube(tube("b", 2, 2.0, 2.0)), "network finalized");
    EXPECT_DEATH(net.push_branch(0, 1, 0), "network finalized");
}

TEST(AirwayNetworkBuildDeathTest, BranchToMissingSegmentStops) {
    AirwayNetwork net(96000.0);
    net.add_tube(tube("a", 2, 2.0, 2.0));
    EXPECT_DEATH(net.push_branch(0, 2, 0), "out of range");
}

TEST(AirwayNetworkTargets, TargetsAreClampedAndSetLengths) {
    AirwayNetwork net(48000.0);
    const Tube t = net.add_tube(tube("oral", 3, 6.0, 1.0));
    net.finalize();
    const std::vector<double> areas{2.0, -1.0, 0.5};
    const std::vector<double> open{3.0, 0.2, -0.1};
    net.set_tube_targets(t, areas, open, 9.0);
    EXPECT_DOUBLE_EQ(net.area_target(0), 2.0);
    EXPECT_DOUBLE_EQ(net.open_target(0), 2.0); // never above the area
    EXPECT_DOUBLE_EQ(net.area_target(1), 0.0);
    EXPECT_DOUBLE_EQ(net.open_target(1), 0.0);
    EXPECT_DOUBLE_EQ(net.open_target(2), 0.0);
    EXPECT_DOUBLE_EQ(net.length_target(1), 3.0);
    EXPECT_DOUBLE_EQ(net.nominal_length(0), 9.0);
    // Targets wait for the next block.
    EXPECT_DOUBLE_EQ(net.area(0), 1.0);
}

TEST(AirwayNetworkTargets, ShortBlocksReachTargetsInOneSample) {
    for (std::size_t n : {std::size_t{0}, std::size_t{1}}) {
        AirwayNetwork net(48000.0);
        const Tube t = net.add_tube(tube("oral", 2, 4.0, 1.0));
        const auto orifice = net.push_branch(0, 1, 1, PortSpec{0.3, 0.2, 1.0, 0.0, 0.0, 0.0, false});
        net.finalize();
        const std::vector<double> areas{2.0, 0.4};
        const std::vector<double> open{1.0, 0.4};
        net.set_tube_targets(t, areas, open, 6.0);
        net.set_orifice_target(orifice, 0.05);
        net.begin_block(n);
        net.step();
        SCOPED_TRACE(n);
        EXPECT_DOUBLE_EQ(net.area(0), 2.0);
        EXPECT_DOUBLE_EQ(net.open_area(0), 1.0);
        EXPECT_DOUBLE_EQ(net.area(1), 0.4);
        EXPECT_DOUBLE_EQ(net.segment_length(0), 3.0);
        EXPECT_DOUBLE_EQ(net.orifice_area(orifice), 0.05);
    }
}

TEST(AirwayNetworkTargets, RampIsLinearOverTheBlockThenStops) {
    AirwayNetwork net(48000.0);
    const Tube t = net.add_tube(tube("oral", 2, 4.0, 1.0));
    net.finalize();
    const std::vector<double> areas{2.0, 1.0};
    net.set_tube_targets(t, areas, areas, 4.0);
    net.begin_block(4);
    EXPECT_TRUE(net.is_moving(0));
    const double expected[] = {1.25, 1.5, 1.75, 2.0};
    for (double e : expected) {
        net.step();
        EXPECT_NEAR(net.area(0), e, 1e-12);
        EXPECT_LE(net.open_area(0), net.area(0));
    }
    // A block with nothing to move clears the flag on its first sample.
    net.begin_block(4);
    EXPECT_TRUE(net.is_moving(0));
    net.step();
    EXPECT_FALSE(net.is_moving(0));
    EXPECT_NEAR(net.area(0), 2.0, 1e-12);
}

TEST(AirwayNetworkTargets, ClosingAreaDragsOpenAreaDown) {
    AirwayNetwork net(48000.0);
    const Tube t = net.add_tube(tube("oral", 2, 4.0, 1.0));
    net.finalize();
    // Area target below the current open area: open area must follow the area every sample.
    const std::vector<double> areas{0.2, 1.0};
    const std::vector<double> open{0.2, 1.0};
    net.set_tube_targets(t, areas, open, 4.0);
    net.begin_block(8);
    for (int i = 0; i < 8; ++i) {
        net.step();
        EXPECT_LE(net.open_area(0), net.area(0));
        EXPECT_GE(net.open_area(0), 0.0);
    }
    EXPECT_NEAR(net.area(0), 0.2, 1e-12);
}

} // namespace
} // namespace vocalith
