/*
 * Compares what the network computes, sample by sample, with formulas worked out in the tests and
 * with known tube acoustics. Pressures are state and can be set directly; geometry targets are
 * taken up through begin_block, after which step advances one sample and returns the radiated
 * sound. The tests cover orifice flow, the output as a change of radiated flow, filling,
 * resonance, closing lips, flushing of tiny values and wall motion. Several expected values repeat
 * the network's coefficients and update order, so a change to either must be made here too.
 */
#include "airway/network/AirwayNetwork.h"

#include "NetworkFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vocalith {
namespace {

using network_fixtures::make_line;

constexpr double kFrictionFactor = 0.021593987922267296; // √(2π·700·ρμ/2), checked below

// The first factor, 4398.2297, is 2π·700, and 2.1204e-7 is the product ρμ. Half their product is
// about 4.663e-4, whose root is the constant above.
TEST(AirwayNetworkStep, FrictionFactorMatchesAirConstants) {
    EXPECT_NEAR(std::sqrt(4398.22971502571 * 2.1204e-7 / 2.0), kFrictionFactor, 1e-7);
}

// The output is the sample rate times the change in total radiated flow since the previous step.
// The total starts at zero, so the first sample depends on r1 alone and the second on the
// difference.
TEST(AirwayNetworkStep, FirstStepOutputsRateTimesRadiatedTotal) {
    auto l = make_line(96000.0, 40, 17.5, 3.0);
    // Start with pressure in the radiating segment so the first step already radiates.
    l.net->set_pressure(l.lips, 500.0);
    l.net->begin_block(64);
    const double first = l.net->step();
    const double r1 = l.net->radiated_flow(0);
    // Without this check, a silent network would satisfy both comparisons as 0 = 0.
    EXPECT_NE(r1, 0.0);
    EXPECT_DOUBLE_EQ(first, 96000.0 * r1);
    const double second = l.net->step();
    EXPECT_DOUBLE_EQ(second, 96000.0 * (l.net->radiated_flow(0) - r1));
}

// Orifice flow of the first sample from rest, where the flux is still zero: the positive root
// of K·u² + (R + sr·L)·u − Δp = 0 with the orifice's own coefficients.
struct OrificeCase {
    // Pressures on the two sides, then the loss factors. A slit value above zero replaces the
    // ordinary wall friction with the slit formula.
    double pa, pb, bernoulli, expansion, slit;
};

// The cases push flow both ways, with Bernoulli loss, expansion loss, slit friction and friction
// alone, and compare one step from rest with the solved quadratic.
TEST(AirwayNetworkStep, OrificeFlowSolvesTheQuadraticLoss) {
    const OrificeCase cases[] = {
        {2000.0, 0.0, 1.0, 0.0, 0.0}, {0.0, 2000.0, 1.0, 0.0, 0.0}, {3000.0, 0.0, 0.8, 1.0, 0.0},
        {0.0, 3000.0, 0.8, 1.0, 0.0}, {1500.0, 0.0, 0.0, 0.0, 1.2}, {1500.0, 0.0, 0.0, 0.0, 0.0},
    };
    const double sr = 96000.0, w = 0.1, depth = 0.3, area_a = 2.0, area_b = 0.5;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pa << "/" << c.pb << " slit " << c.slit);
        AirwayNetwork net(sr);
        TubeSpec a;
        a.area = area_a;
        a.length = 1.0;
        TubeSpec b = a;
        b.area = area_b;
        net.add_tube(a);
        net.add_tube(b);
        const auto k =
            net.push_branch(0, 1, 1, PortSpec{w, depth, c.bernoulli, c.expansion, c.slit, 0.0, false});
        // Both ends are fixed so that the orifice sees exactly the pressure difference set below.
        net.push_fixed(0);
        net.push_fixed(1);
        net.finalize();
        net.set_pressure(0, c.pa);
        net.set_pressure(1, c.pb);
        net.begin_block(1);
        net.step();
        // With depth 0.3 and area 0.1 this is 0.00342, so sr·l is 328.32 and far outweighs the
        // friction, which is below 1 in each case.
        const double l = 0.00114 * depth / w;
        const double r = c.slit > 0.0
                             ? 0.002232 * depth * c.slit * c.slit / (w * w * w)
                             : 2.0 * std::sqrt(std::numbers::pi * w) * depth * kFrictionFactor / (w * w);
        const double bern = c.bernoulli * 5.7e-4 / (w * w);
        // Expansion loss depends on the segment the flow enters, so each direction has its own
        // factor. With expansion 1 and Bernoulli 0.8, the forward value is 5.7e-4·(10 − 2)² +
        // 0.0456 = 0.08208, and the backward one uses 10 − 0.5 and comes to about 0.0970.
        const double kf = c.expansion * 5.7e-4 * std::pow(1.0 / w - 1.0 / area_b, 2) + bern;
        const double kb = c.expansion * 5.7e-4 * std::pow(1.0 / w - 1.0 / area_a, 2) + bern;
        const double dp = c.pa - c.pb, o = r + sr * l;
        // This form of the root has no division by K, so it also holds when both loss factors are
        // zero and gives dp / o, about 4.56 for the last case. For negative dp the sign under the
        // root flips, which keeps the root real and makes u negative.
        const double u = dp >= 0.0 ? 2.0 * dp / (o + std::sqrt(o * o + 4.0 * kf * dp))
                                   : 2.0 * dp / (o + std::sqrt(o * o - 4.0 * kb * dp));
        EXPECT_NEAR(net.flow(k), u, 1e-6 * std::abs(u));
        EXPECT_DOUBLE_EQ(net.branch_open_area(k), w);
    }
}

// The last segment keeps its full area but its opening shrinks to 1e-4. The junction to it must
// then pass exactly zero flow, not merely a small one.
TEST(AirwayNetworkStep, JunctionToNearlyClosedSegmentCarriesNothing) {
    AirwayNetwork net(96000.0);
    TubeSpec t;
    t.segments = 3;
    t.length = 3.0;
    t.area = std::vector<double>{0.5, 0.5, 0.5};
    const Tube tube = net.add_tube(t);
    net.push_fixed(0);
    net.finalize();
    const std::vector<double> areas{0.5, 0.5, 0.5};
    const std::vector<double> open{0.5, 0.5, 1e-4};
    net.set_tube_targets(tube, areas, open, 3.0);
    // The noise source is driven by branch 1 with a large gain, so even a trace of flow there
    // would show up in its amplitude.
    const NoiseSpec noise{1, 0, 0, 1.0, 3000.0, 300.0};
    net.set_noise_sources(std::span(&noise, 1));
    net.set_pressure(0, 5000.0);
    // A block of one sample completes the move to the new opening in the first step. The other 199
    // steps run with the junction closed.
    net.begin_block(1);
    for (int i = 0; i < 200; ++i) net.step();
    EXPECT_EQ(net.flow(1), 0.0);
    EXPECT_NEAR(net.open_area(2), 1e-4, 1e-15);
    EXPECT_NEAR(net.branch_open_area(1), 1e-4, 1e-15);
    // Flow in the open branch shows that the drive reaches the tube and the zero at branch 1 comes
    // from the closure.
    EXPECT_NE(net.flow(0), 0.0);
    EXPECT_EQ(net.noise_sources()[0].last_amplitude, 0.0);
}

TEST(AirwayNetworkStep, ClosedTubeSettlesAtTheImposedPressure) {
    // Mass conservation: a tube sealed at the far end fills up to the lung pressure.
    AirwayNetwork net(96000.0);
    TubeSpec t;
    t.segments = 12;
    t.length = 5.0;
    t.area = 1.0;
    net.add_tube(t);
    net.push_fixed(0);
    net.finalize();
    net.set_pressure(0, 1000.0);
    net.begin_block(1);
    // One second of steps at 96 kHz lets the oscillation between the fixed end and the sealed end
    // die out.
    for (int i = 0; i < 96000; ++i) net.step();
    for (std::size_t s = 1; s < 12; ++s) EXPECT_NEAR(net.pressure(s), 1000.0, 1.0) << s;
    EXPECT_NEAR(net.flow(5), 0.0, 1e-3);
}

TEST(AirwayNetworkStep, UniformTractResonatesNearQuarterWavelength) {
    // 17.5 cm closed at the glottis, open at the lips: first resonance c/4L = 500 Hz, lowered a
    // little by the radiation end correction.
    const double sr = 96000.0;
    // A glottis area of zero closes the lung end, which gives the closed-open tube that the
    // quarter-wave formula assumes.
    auto l = make_line(sr, 40, 17.5, 3.0, 0.0);
    // The pressure in the first tract segment is not fixed, so it acts as a single pulse that
    // rings the tube.
    l.net->set_pressure(l.tract.first_segment, 1000.0);
    l.net->begin_block(1);
    std::vector<double> out(16384);
    for (double& y : out) y = l.net->step();
    double best_f = 0.0, best = 0.0;
    // The record of 16384 samples separates frequencies about 5.9 Hz apart, so a scan in 5 Hz
    // steps does not miss the peak. Each pass correlates the output with a cosine and a sine and
    // keeps the frequency with the most power.
    for (double f = 200.0; f <= 1000.0; f += 5.0) {
        double re = 0.0, im = 0.0;
        for (std::size_t n = 0; n < out.size(); ++n) {
            const double ph = 2.0 * std::numbers::pi * f * static_cast<double>(n) / sr;
            re += out[n] * std::cos(ph);
            im += out[n] * std::sin(ph);
        }
        if (re * re + im * im > best) {
            best = re * re + im * im;
            best_f = f;
        }
    }
    EXPECT_GT(best_f, 440.0);
    EXPECT_LT(best_f, 520.0);
}

// Once the lip segment closes, its pressure and port flow fade by fixed factors, and the fading
// flow is still heard rather than cut off with a click.
TEST(AirwayNetworkStep, ClosedPortDecaysAndStillRadiates) {
    auto l = make_line(96000.0, 10, 4.0, 2.0);
    l.net->set_pressure(0, 8000.0);
    l.net->begin_block(1);
    // The port needs some flow before it closes, and 300 samples let the lung pressure travel
    // through the tract to the lips.
    for (int i = 0; i < 300; ++i) l.net->step();
    const double p0 = l.net->pressure(l.lips);
    const double i0 = l.net->inductor_flow(0);
    ASSERT_NE(i0, 0.0);
    std::vector<double> areas(10, 2.0);
    areas[9] = 0.0;
    l.net->set_tube_targets(l.tract, areas, areas, 4.0);
    l.net->begin_block(1);
    // Read before stepping, because the output is formed from the change against this total.
    double prev_total = l.net->radiated_flow(0);
    double p = p0, i = i0;
    for (int n = 0; n < 5; ++n) {
        const double out = l.net->step();
        // Per sample the pressure loses 2% and the port flow 0.5%, so after five steps about 90.4%
        // and 97.5% remain. Multiplying step by step follows the network's own rounding.
        p *= 0.98;
        i *= 0.995;
        EXPECT_DOUBLE_EQ(l.net->pressure(l.lips), p);
        EXPECT_DOUBLE_EQ(l.net->inductor_flow(0), i);
        EXPECT_DOUBLE_EQ(l.net->radiated_flow(0), i);
        EXPECT_DOUBLE_EQ(out, 96000.0 * (i - prev_total));
        prev_total = i;
    }
}

TEST(AirwayNetworkStep, IdleNetworkIsFlushedButFixedPressureStays) {
    auto l = make_line(96000.0, 10, 4.0, 2.0);
    l.net->set_pressure(0, 900.0); // fixed
    l.net->set_pressure(3, 5e-10);
    l.net->set_pressure(l.lips, -8e-10);
    // The flush happens in begin_block, with no step needed. The lip value is negative, so size
    // counts and not sign, and the 900 on the fixed segment neither blocks the flush nor is
    // cleared.
    l.net->begin_block(64);
    EXPECT_EQ(l.net->pressure(3), 0.0);
    EXPECT_EQ(l.net->pressure(l.lips), 0.0);
    EXPECT_EQ(l.net->pressure(0), 900.0);
}

// Together with the test above, this places the flush threshold between 8e-10 and 2e-9.
TEST(AirwayNetworkStep, AudiblePressureIsNotFlushed) {
    auto l = make_line(96000.0, 10, 4.0, 2.0);
    l.net->set_pressure(3, 2e-9);
    l.net->begin_block(64);
    EXPECT_EQ(l.net->pressure(3), 2e-9);
}

// One isolated segment with a soft wall, with no branches or ports, so the wall is the only source
// of output.
TEST(AirwayNetworkStep, YieldingWallFollowsItsMassSpringUpdate) {
    const double sr = 48000.0, m = 1.5, r = 1000.0, k = 4e5;
    AirwayNetwork net(sr);
    TubeSpec t;
    t.segments = 1;
    t.length = 2.0;
    t.area = 1.0;
    t.wall = WallSpec{m, r, k};
    t.wall_radiation = 0.5;
    net.add_tube(t);
    net.finalize();
    net.set_pressure(0, 1000.0);
    net.begin_block(1);
    const double out = net.step();
    // From rest the displacement is zero, so the spring k adds nothing yet. The result is 1000 /
    // (500 + 72000), about 0.0138.
    const double v = (1000.0) / (r / 2.0 + m * sr);
    EXPECT_DOUBLE_EQ(net.wall_velocity(0), v);
    EXPECT_DOUBLE_EQ(net.wall_displacement(0), v / sr);
    // Wall flow is velocity times wall surface: the circumference 2·√(π·A) of a round tube with
    // area 1, times the length 2.
    const double qw = v * std::sqrt(1.0) * 2.0 * std::sqrt(std::numbers::pi) * 2.0;
    // Half of the wall flow radiates because wall_radiation is 0.5, and the earlier total is zero,
    // so the output is the rate times that half.
    EXPECT_NEAR(out, sr * qw * 0.5, 1e-9 * std::abs(out));
    // The moving wall takes air out of the segment, so its pressure drops.
    EXPECT_LT(net.pressure(0), 1000.0);
}

} // namespace
} // namespace vocalith
