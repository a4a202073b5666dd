// The voice's tube network: segment counts per body and rate, and where the side branches
// attach.
#include "anatomy/human/BodyPreset.h"
#include "voice/human_voice/VoiceNetwork.h"
#include "vocalith/VocalithBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vocalith {
namespace {

using vocalith_test::male;
std::size_t last(const Tube& t) { return t.first_segment + t.segments - 1; }

TEST(VoiceNetwork, AdultMaleAt48kHzHasTheExpectedSegmentsAndBranches) {
    const VoiceNetwork v = build_voice_network(male(), 96000.0);
    EXPECT_EQ(v.trachea.segments, 13u);
    EXPECT_EQ(v.pharynx.segments, 18u);
    EXPECT_EQ(v.oral.segments, 18u);
    EXPECT_EQ(v.nasal.segments, 22u);
    EXPECT_EQ(v.piriform.segments, 3u);
    EXPECT_EQ(v.lungs.segments, 1u);
    EXPECT_EQ(v.sinus.segments, 1u);
    const AirwayNetwork& net = v.network;
    ASSERT_TRUE(net.finalized());
    EXPECT_EQ(net.segment_count(), 13u + 18 + 18 + 22 + 3 + 1 + 1);

    // Each branch joins the segments it names; flow is positive from the first to the second.
    auto joins = [&](std::size_t branch, std::size_t a, std::size_t b) {
        const auto na = net.neighbours(a);
        return std::find(na.begin(), na.end(), b) != na.end() && branch < net.branch_count();
    };
    EXPECT_TRUE(joins(v.bronchi, v.lungs.first_segment, v.trachea.first_segment));
    EXPECT_TRUE(joins(v.glottis, last(v.trachea), v.pharynx.first_segment));
    EXPECT_TRUE(joins(v.oropharynx, last(v.pharynx), v.oral.first_segment));
    EXPECT_TRUE(joins(v.velum, last(v.pharynx), v.nasal.first_segment));
    EXPECT_TRUE(joins(v.piriform_branch, v.pharynx.first_segment + 5, v.piriform.first_segment));
    EXPECT_TRUE(joins(v.sinus_neck, v.nasal.first_segment + 10, v.sinus.first_segment));
    EXPECT_EQ(piriform_junction(18), 5u);
    EXPECT_EQ(sinus_neck_junction(22), 10u);

    // Orifices start as their specs say: glottis and velum closed, the bronchi and sinus neck open.
    EXPECT_EQ(net.orifice_area(v.glottis), 0.0);
    EXPECT_EQ(net.orifice_area(v.velum), 0.0);
    EXPECT_DOUBLE_EQ(net.orifice_area(v.bronchi), 2.5);
    EXPECT_DOUBLE_EQ(net.orifice_area(v.sinus_neck), 0.12);

    // Lips radiate as port 0, nostrils as port 1.
    EXPECT_EQ(net.port_number(last(v.oral)), 0);
    EXPECT_EQ(net.port_number(last(v.nasal)), 1);
    EXPECT_EQ(net.port_count(), 2u);
}

TEST(VoiceNetwork, TubeGeometryScalesWithTheBody) {
    const BodyPreset& child = kBodyPresets[static_cast<std::size_t>(BodyKind::Child)];
    const double s = child.scale;
    const VoiceNetwork v = build_voice_network(child, 96000.0);
    const AirwayNetwork& net = v.network;
    EXPECT_DOUBLE_EQ(net.nominal_length(v.trachea.index), 12.0 * s);
    EXPECT_DOUBLE_EQ(net.nominal_length(v.pharynx.index), 8.8 * s);
    EXPECT_DOUBLE_EQ(net.area(v.pharynx.first_segment), 3.0 * s * s);
    EXPECT_DOUBLE_EQ(net.area(v.trachea.first_segment), 2.5 * s * s);
    // The sinus is a cube-ish cavity of 14·s³ cm³.
    const double volume = net.area(v.sinus.first_segment) * net.segment_length(v.sinus.first_segment);
    EXPECT_NEAR(volume, 14.0 * s * s * s, 1e-9);
    EXPECT_DOUBLE_EQ(net.area(v.lungs.first_segment), 100.0);
}

TEST(VoiceNetwork, NasalProfileNarrowsTowardsTheNostrils) {
    const VoiceNetwork v = build_voice_network(male(), 96000.0);
    const std::size_t n = v.nasal.segments;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = (i + 0.5) / n;
        const double expected = u < 0.18 ? 2.6 : u < 0.75 ? 2.0 - 0.6 * (u - 0.18) : u < 0.9 ? 1.4 : 1.0;
        EXPECT_DOUBLE_EQ(v.network.area(v.nasal.first_segment + i), expected) << i;
    }
}

TEST(VoiceNetwork, SegmentCountsFollowRateAndBody) {
    // 44.1 kHz runs at 88.2 kHz: longer minimum segments, fewer sections.
    const SegmentCounts at44 = segment_counts(1.0, 1.0, 88200.0);
    EXPECT_NEAR(minimum_segment_length(88200.0), 0.4267, 1e-4);
    EXPECT_EQ(at44.pharynx, 16u);
    EXPECT_EQ(at44.oral, 17u);

    // However fine the rate, no trachea segment is shorter than 0.9·s; every count has its floor.
    const struct {
        double s, k, rate;
    } cases[] = {{1.0, 1.0, 96000.0},  {1.0, 1.0, 192000.0}, {0.74, 0.8, 384000.0},
                 {0.9, 0.88, 64000.0}, {0.74, 0.8, 20000.0}, {1.0, 1.0, 1000.0}};
    for (const auto& c : cases) {
        const SegmentCounts n = segment_counts(c.s, c.k, c.rate);
        EXPECT_GE(12.0 * c.s / static_cast<double>(n.trachea), 0.9 * c.s - 1e-12) << c.rate;
        EXPECT_GE(n.trachea, 6u);
        EXPECT_GE(n.pharynx, 8u);
        EXPECT_GE(n.oral, 8u);
        EXPECT_GE(n.nasal, 8u);
        EXPECT_GE(n.piriform, 1u);
        EXPECT_LE(n.piriform, 3u);
        EXPECT_LE(piriform_junction(n.pharynx), n.pharynx - 1);
        EXPECT_LT(sinus_neck_junction(n.nasal), n.nasal);
    }
}

} // namespace
} // namespace vocalith

namespace vocalith {
namespace {

// Rates no voice is made for still give every tube a whole, bounded number of segments, and a
// voice built on them exists (the conversion of an infinite count used to be undefined).
TEST(VoiceNetwork, AbsurdRatesStillGiveBoundedSegmentCounts) {
    const double inf = std::numeric_limits<double>::infinity();
    const double rates[] = {inf, -inf, std::numeric_limits<double>::quiet_NaN(), 0.0, -48000.0, 1e9, 1e300};
    for (double rate : rates) {
        SCOPED_TRACE(rate);
        const SegmentCounts n = segment_counts(1.0, 1.0, rate);
        for (std::size_t count : {n.trachea, n.pharynx, n.oral, n.nasal}) {
            EXPECT_GE(count, 6u);
            EXPECT_LE(count, 1024u);
        }
        EXPECT_GE(n.piriform, 1u);
        EXPECT_LE(n.piriform, 3u);
    }
    const VoiceNetwork v = build_voice_network(kBodyPresets[0], inf);
    EXPECT_LE(v.network.segment_count(), 5u * 1024u + 2u);
}

} // namespace
} // namespace vocalith
