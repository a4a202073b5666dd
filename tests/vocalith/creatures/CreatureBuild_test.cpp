/*
 * Checks how tube options, sample rate and length turn into a segment count, and how that count
 * shapes the tube stored in an AirwayNetwork. The first test calls tube_segments alone with limits
 * and undefined input. The second adds two tubes to one network, so the first tube's 102 segments
 * decide where the second one starts.
 */
#include "creatures/CreatureBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vocalith::creatures {
namespace {

// The quotient is cut down, not rounded: 45 / 1.2545 is 35.87 and gives 35, and 185 / 1.8033 is
// 102.59 and gives 102. Doubling the rate halves the stable length, so the 185 cm tube would need
// 205 segments at 96 kHz and is held at 110.
TEST(TubeBuilder, SegmentCountFollowsTheStableLengthWithinLimits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double length, rate;
        TubeOptions options;
        std::size_t expected;
    } cases[] = {
        {45.0, 48000.0, TubeOptions{}.with_scale(1.6).with_maximum(60), 35},    // 45 / 1.2545
        {185.0, 48000.0, TubeOptions{}.with_scale(2.3).with_maximum(110), 102}, // 185 / 1.8033
        {185.0, 96000.0, TubeOptions{}.with_scale(2.3).with_maximum(110), 110}, // held at the maximum
        {24.0, 44100.0, TubeOptions{}, 28},                                     // 24 / 0.8534
        {0.8, 48000.0, TubeOptions{}, 3},                                       // raised to the minimum
        {1000.0, 48000.0, TubeOptions{}, 120},
        {nan, 48000.0, TubeOptions{}, 0},  // undefined
        {10.0, 1e300, TubeOptions{}, 120}, // infinite quotient
    };
    for (const auto& c : cases)
        EXPECT_EQ(tube_segments(c.length, c.options, c.rate), c.expected) << c.length << " cm at " << c.rate;
}

TEST(TubeBuilder, SamplesTheProfileAtSegmentMidpointsAndKeepsTheOptions) {
    AirwayNetwork net(48000.0);
    const auto taper = [](double x) { return 4.2 - 3.0 * x; };
    // The unary plus turns the captureless lambda into a plain function pointer.
    const Tube t = tube(net, "trunk", AreaProfile(+taper),
                        TubeOptions{}
                            .with_wall({1.0, 3000.0, 1e6})
                            .with_scale(2.3)
                            .with_maximum(110)
                            .with_perimeter(1.4)
                            .with_loss(2.0)
                            .with_wall_radiation(0.6),
                        48000.0, 185.0);
    // An assertion rather than an expectation, because the indexing below relies on the count.
    ASSERT_EQ(t.segments, 102u);
    const TubeSpec& spec = net.tube_spec(t.index);
    EXPECT_EQ(spec.name, "trunk");
    EXPECT_DOUBLE_EQ(spec.length, 185.0);
    ASSERT_EQ(spec.area.per_segment.size(), 102u);
    EXPECT_DOUBLE_EQ(spec.area.per_segment.front(), 4.2 - 3.0 * 0.5 / 102);
    // Segment i is sampled at (i + 0.5) / 102, so index 50 lies at 50.5 / 102.
    EXPECT_DOUBLE_EQ(spec.area.per_segment[50], 4.2 - 3.0 * 50.5 / 102);
    EXPECT_DOUBLE_EQ(spec.area.per_segment.back(), 4.2 - 3.0 * 101.5 / 102);
    EXPECT_DOUBLE_EQ(spec.perimeter, 1.4);
    EXPECT_DOUBLE_EQ(spec.loss, 2.0);
    EXPECT_DOUBLE_EQ(spec.wall_radiation, 0.6);
    ASSERT_TRUE(spec.wall.has_value());
    EXPECT_DOUBLE_EQ(spec.wall->resistance, 3000.0);

    // 1.3 cm holds one stable length at this rate, which the minimum raises to 3.
    const Tube plain = tube(net, "beak", 0.08, {}, 48000.0, 1.3);
    EXPECT_EQ(plain.segments, 3u);
    EXPECT_EQ(plain.first_segment, 102u);
    EXPECT_DOUBLE_EQ(net.tube_spec(plain.index).area.uniform, 0.08);
    EXPECT_TRUE(net.tube_spec(plain.index).area.per_segment.empty());
    EXPECT_FALSE(net.tube_spec(plain.index).wall.has_value());
}

} // namespace
} // namespace vocalith::creatures
