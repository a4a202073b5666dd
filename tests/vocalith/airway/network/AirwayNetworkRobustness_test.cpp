/*
 * Drives an airway network with inputs a caller might get wrong, such as non-finite pressures,
 * zero lengths, short lists and out-of-range indices, and checks that its state stays finite or
 * unchanged. Audio-style runs go through the same sequence: set targets, call begin_block, then
 * write the lung pressure and step once per sample. Other tests use the setters and getters alone
 * to show that a bad index is dropped or read as zero. One test also counts heap allocations over
 * that sequence, because the calls are meant for a real-time thread.
 */
#include "airway/network/AirwayNetwork.h"

#include "AllocationCounter.h"
#include "NetworkFixtures.h"
#include "vocalith/VocalithTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace vocalith {
namespace {

using network_fixtures::all_finite;
using network_fixtures::Line;
using network_fixtures::make_line;

using vocalith_test::kInf;
using vocalith_test::kNaN;

// Runs `blocks` blocks of 64 samples with the lung at `lung` pressure; false as soon as any
// state turns non-finite.
bool run_blocks(Line& l, int blocks, double lung = 8000.0) {
    for (int b = 0; b < blocks; ++b) {
        l.net->begin_block(64);
        for (int i = 0; i < 64; ++i) {
            // The pressure is written again before every step. A bad value put on segment 0
            // earlier is therefore seen by begin_block but replaced before the first step.
            l.net->set_pressure(0, lung);
            l.net->step();
        }
        if (!all_finite(*l.net)) return false;
    }
    return true;
}

// Twenty blocks change areas, length, noise sources and orifice opening, so moving geometry is
// covered by the allocation count as well as plain stepping.
TEST(AirwayNetworkRealtime, RenderPathDoesNotAllocate) {
    auto l = make_line(96000.0, 20, 17.5, 3.0, 0.05);
    std::vector<double> areas(20, 2.0), open(20, 1.5);
    const std::size_t f = l.tract.first_branch;
    const NoiseSpec specs[] = {{l.glottis, f + 1, f, 3.2e-6, 3500.0, 300.0},
                               {f + 5, f + 7, f + 3, 2.2e-6, 2600.0, 350.0},
                               {f + 5, f + 9, f + 3, 3e-6, 5000.0, 1200.0}};
    l.net->set_noise_sources(specs); // first use may size the lists
    // Counting starts only after the line, the vectors and the first noise list exist, so their
    // one-time allocations are left out of the count.
    testing_support::AllocationScope scope;
    for (int b = 0; b < 20; ++b) {
        // The narrowed segment opens from 0.05 in the first block to 1.95 in the last, while the
        // tract length below grows from 17.0 to 18.9, so each block has new targets to move
        // towards.
        areas[10] = 0.05 + 0.1 * b;
        open[10] = areas[10];
        l.net->set_tube_targets(l.tract, areas, open, 17.0 + 0.1 * b);
        l.net->set_noise_sources(specs);
        l.net->begin_block(64);
        for (int i = 0; i < 64; ++i) {
            l.net->set_pressure(0, 8000.0);
            // The sine swings the glottis between nearly 0 and nearly 0.1 within one block, so the
            // closing orifice is part of the measured path.
            l.net->set_orifice_area(l.glottis, 0.05 + 0.05 * std::sin(0.1 * i));
            l.net->step();
            (void)l.net->pressure(1);
        }
    }
    EXPECT_EQ(scope.Count(), 0);
    EXPECT_TRUE(all_finite(*l.net));
}

// Each case damages a line that is already running, then lets it run on with normal lung pressure.
// The state must come through finite, whatever the setter did with the value.
TEST(AirwayNetworkRobustness, DegenerateInputsNeverMakeStateNonFinite) {
    struct Case {
        const char* name;
        std::function<void(Line&)> spoil;
    };
    const std::vector<Case> cases = {
        {"nan lung pressure", [](Line& l) { l.net->set_pressure(0, kNaN); }},
        {"inf tract pressure", [](Line& l) { l.net->set_pressure(3, kInf); }},
        {"nan glottis area", [](Line& l) { l.net->set_orifice_area(l.glottis, kNaN); }},
        {"inf glottis target", [](Line& l) { l.net->set_orifice_target(l.glottis, kInf); }},
        {"nan targets",
         [](Line& l) {
             // The list has one entry for each of the ten tract segments, because a shorter list
             // is ignored as a whole and the NaN would never be looked at.
             const std::vector<double> a(10, kNaN);
             l.net->set_tube_targets(l.tract, a, a, kNaN);
         }},
        {"zero areas",
         [](Line& l) {
             const std::vector<double> a(10, 0.0);
             l.net->set_tube_targets(l.tract, a, a, 5.0);
         }},
        {"tiny areas",
         [](Line& l) {
             const std::vector<double> a(10, 3e-4);
             l.net->set_tube_targets(l.tract, a, a, 5.0);
         }},
        {"zero length",
         [](Line& l) {
             const std::vector<double> a(10, 2.0);
             l.net->set_tube_targets(l.tract, a, a, 0.0);
         }},
        {"nan noise",
         [](Line& l) {
             const NoiseSpec n{l.glottis, 3, 2, kNaN, kNaN, kInf};
             l.net->set_noise_sources(std::span(&n, 1));
         }},
        {"huge noise gain",
         [](Line& l) {
             // The gain is finite, so a check for NaN or infinity alone does not catch it, yet
             // squaring it would overflow a double.
             const NoiseSpec n{l.glottis, 3, 2, 1e300, 3000.0, 300.0};
             l.net->set_noise_sources(std::span(&n, 1));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new line for each case keeps damage from one case out of the next.
        auto l = make_line(96000.0, 10, 5.0, 2.0, 0.05);
        // Four blocks, 256 samples, build up flow first, so the bad value meets a network in
        // motion. A failure here stops the test, since the case would prove nothing.
        ASSERT_TRUE(run_blocks(l, 4));
        c.spoil(l);
        // Sixty blocks are 3840 samples, or 40 ms at 96 kHz, which gives a slowly growing error
        // time to show.
        EXPECT_TRUE(run_blocks(l, 60));
    }
}

// Builds a network from tubes without segments or without length and checks that it is still laid
// out correctly and runs without blowing up.
TEST(AirwayNetworkRobustness, ZeroLengthAndEmptyTubesStayStable) {
    AirwayNetwork net(96000.0);
    TubeSpec lung;
    lung.area = 2.0;
    lung.length = 1.0;
    net.add_tube(lung);
    TubeSpec empty;
    empty.segments = 0;
    // The empty tube still returns a handle but takes up no segment, so the total below is 1 + 0 +
    // 8 = 9.
    const Tube none = net.add_tube(empty);
    EXPECT_EQ(none.segments, 0u);
    TubeSpec flat;
    flat.segments = 8;
    flat.length = 0.0;
    flat.area = std::vector<double>{1.0}; // shorter than the tube: repeats its last entry
    const Tube t = net.add_tube(flat);
    // With depth and loss factors at zero, neither friction, inertia nor a quadratic loss limits
    // the flow here, which makes this the hardest branch to keep stable.
    net.push_branch(0, t.first_segment, 1, PortSpec{0.1, 0.0, 0.0, 0.0, 0.0, 0.0, false}); // no impedance
    net.push_fixed(0);
    net.push_port(t.first_segment + 7);
    net.finalize();
    EXPECT_EQ(net.segment_count(), 9u);
    EXPECT_DOUBLE_EQ(net.area(t.first_segment + 7), 1.0);
    EXPECT_GT(net.segment_length(t.first_segment), 0.0);
    double peak = 0.0;
    for (int b = 0; b < 100; ++b) {
        net.begin_block(64);
        for (int i = 0; i < 64; ++i) {
            net.set_pressure(0, 8000.0);
            peak = std::max(peak, std::abs(net.step()));
        }
        ASSERT_TRUE(all_finite(net));
    }
    // Segment 0 is skipped because it holds the imposed 8000. The bound catches a run that grows
    // large while still being finite.
    for (std::size_t s = 1; s < net.segment_count(); ++s) EXPECT_LT(std::abs(net.pressure(s)), 1e5) << s;
}

// Setters must drop an index that does not exist, and getters must answer with zero or an empty
// list.
TEST(AirwayNetworkRobustness, BadIndicesAndShortListsAreIgnored) {
    auto l = make_line(96000.0, 10, 5.0, 2.0, 0.05);
    l.net->set_pressure(999, 1.0);
    l.net->set_orifice_area(999, 1.0);
    l.net->set_orifice_target(999, 1.0);
    EXPECT_EQ(l.net->pressure(999), 0.0);
    EXPECT_EQ(l.net->flow(999), 0.0);
    EXPECT_EQ(l.net->radiated_flow(5), 0.0);
    EXPECT_TRUE(l.net->neighbours(999).empty());
    const std::vector<double> short_list(3, 0.5);
    // Three entries do not cover ten segments, so the whole call is dropped, including its length
    // of 9.0. The nominal length check at the end covers this call and the next one.
    l.net->set_tube_targets(l.tract, short_list, short_list, 9.0);
    EXPECT_DOUBLE_EQ(l.net->area_target(l.tract.first_segment), 2.0);
    Tube bogus = l.tract;
    // Only the tube index is wrong, while the segment range still fits, so the index itself has to
    // be checked.
    bogus.index = 7;
    const std::vector<double> full(10, 0.5);
    l.net->set_tube_targets(bogus, full, full, 9.0);
    EXPECT_DOUBLE_EQ(l.net->area_target(l.tract.first_segment), 2.0);
    EXPECT_DOUBLE_EQ(l.net->nominal_length(l.tract.index), 5.0);
}

TEST(AirwayNetworkRobustness, SteppingPastTheBlockHoldsTheTargets) {
    auto l = make_line(96000.0, 10, 5.0, 2.0, 0.05);
    std::vector<double> a(10, 2.0);
    a[4] = 3.0;
    l.net->set_tube_targets(l.tract, a, a, 6.0);
    l.net->set_orifice_target(l.glottis, 0.2);
    // The block is 8 samples long but 40 steps follow. The ramps must end at their targets and
    // stay there, not run on past them in the 32 extra steps.
    l.net->begin_block(8);
    for (int i = 0; i < 40; ++i) l.net->step();
    EXPECT_NEAR(l.net->area(l.tract.first_segment + 4), 3.0, 1e-12);
    // The new length of 6.0 is spread over ten segments, 0.6 each.
    EXPECT_NEAR(l.net->segment_length(l.tract.first_segment), 0.6, 1e-12);
    EXPECT_NEAR(l.net->orifice_area(l.glottis), 0.2, 1e-12);
    EXPECT_FALSE(l.net->is_moving(l.tract.first_segment + 4));
}

TEST(AirwayNetworkRobustness, InvalidSampleRateFallsBack) {
    // Zero, negative, NaN and infinite rates each need catching, since NaN fails every ordered
    // comparison and infinity passes a plain test for being positive.
    for (double sr : {0.0, -1.0, kNaN, kInf}) {
        AirwayNetwork net(sr);
        EXPECT_DOUBLE_EQ(net.sample_rate(), 48000.0);
    }
}

} // namespace
} // namespace vocalith
