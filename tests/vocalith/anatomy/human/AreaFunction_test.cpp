#include "anatomy/human/AreaFunction.h"
#include "vocalith/VocalithTestOutlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using vocalith::AreaControls;
using vocalith::AreaGeometry;
using vocalith::GridSample;
using vocalith::HumanFrame;
using vocalith::Point;
using vocalith::Polyline;

namespace {

using vocalith_test::make;

GridSample sample(std::uint8_t kind, double mid_x, double distance, double area = 0.0) {
    GridSample gs;
    gs.kind = kind;
    gs.mid = {mid_x, 0.0};
    gs.distance = distance;
    gs.area = area;
    return gs;
}

double smooth(double u) { return u * u * (3.0 - 2.0 * u); }

} // namespace

TEST(SpikeLimit, CutsIsolatedPeaksOnly) {
    struct Case {
        std::vector<double> in, out;
    } cases[] = {
        {{1, 5, 2, 1}, {1, 2.7, 2, 1}},         // peak cut to 1.35 × larger neighbour
        {{1, 1.3, 1}, {1, 1.3, 1}},             // small bump kept
        {{9, 1, 1, 9}, {9, 1, 1, 9}},           // ends are never cut
        {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},     // smooth ramps pass
        {{4, 1, 10, 3, 1}, {4, 1, 4.05, 3, 1}}, // in order along the tract
        {{7}, {7}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<GridSample> sm;
        for (double a : c.in) sm.push_back(sample(1, 0, 0, a));
        vocalith::apply_spike_limit(sm);
        for (std::size_t i = 0; i < sm.size(); ++i) EXPECT_NEAR(sm[i].area, c.out[i], 1e-12) << i;
    }
}

TEST(LipAperture, CapsTheGapNearTheLipFront) {
    AreaGeometry g;
    g.incisor = {6.0, 8.0};
    g.upper_lip = {7.0, 8.0};
    g.lower_lip = {7.2, 7.0}; // lip front at x = 7
    struct Case {
        double lip_ap, labiodental, mid_x;
        std::uint8_t kind;
        double expected;
    } cases[] = {
        {0.0, 0.0, 7.0, 3, 0.0},               // at the lip front
        {0.0, 0.0, 7.5, 3, 0.0},               // in front of it
        {0.0, 0.0, 6.5, 3, 0.25 / 1.2},        // parabolic widening behind it
        {-0.4, 0.0, 6.32, 3, 0.0},             // closed lips: 0.68 behind still shut
        {-0.4, 0.0, 6.2, 3, 0.64 / 1.2 - 0.4}, // 0.8 behind opens again
        {0.3, 0.0, 7.0, 3, 0.3},               // aperture
        {0.0, 0.25, 7.0, 3, 0.3},              // partly labiodental widens the cap
        {0.0, 0.5, 7.0, 3, 1.0},               // cap lifted
        {0.0, 0.0, 5.9, 3, 1.0},               // behind the incisors: untouched
        {0.0, 0.0, 7.0, 2, 1.0},               // not labial: untouched
    };
    for (const auto& c : cases) {
        std::vector<GridSample> sm{sample(c.kind, c.mid_x, 1.0)};
        AreaControls ctl;
        ctl.lip_ap = c.lip_ap;
        ctl.labiodental = c.labiodental;
        vocalith::apply_lip_aperture(g, ctl, sm);
        EXPECT_NEAR(sm[0].distance, c.expected, 1e-12) << c.lip_ap << " " << c.labiodental << " " << c.mid_x;
    }
}

TEST(AreaLaws, PowerLawsAndLipEllipse) {
    AreaGeometry g;
    g.s = 1.0;
    g.tip = {5.0, 7.0};
    g.incisor = {6.0, 8.0};
    g.lip_width_max = 2.5;
    const double p = std::pow(0.5, 1.4);
    struct Case {
        std::uint8_t kind;
        double mid_x, lip_width, expected;
    } cases[] = {
        {1, 0.0, 0.0, 2.0 * p},
        {2, 4.0, 0.0, 2.6 * p},                          // behind the tongue tip
        {2, 5.2, 0.0, 2.1 * p},                          // halfway: smoothstep 0.5
        {2, 5.5, 0.0, 1.6 * p},                          // 0.4 s in front of the tip
        {3, 6.0, 0.0, 2.0 * p},                          // at the incisors
        {3, 6.5, 1.0, std::numbers::pi / 4 * 0.5 * 2.5}, // ellipse of full lip width
        {3, 6.5, 0.0, std::numbers::pi / 4 * 0.5 * 1.1},
        {3, 6.225, 0.0, 0.5 * 2.0 * p + 0.5 * std::numbers::pi / 4 * 0.5 * 1.1},
    };
    for (const auto& c : cases) {
        std::vector<GridSample> sm{sample(c.kind, c.mid_x, 0.5)};
        AreaControls ctl;
        ctl.lip_width = c.lip_width;
        vocalith::apply_area_laws(g, ctl, sm);
        EXPECT_NEAR(sm[0].area, c.expected, 1e-12) << int(c.kind) << " at " << c.mid_x;
    }
}

TEST(LateralPassage, KeepsSideChannelsNearTheTipOnly) {
    AreaGeometry g;
    g.s = 1.0;
    g.tip = {5.0, 0.0};
    std::vector<GridSample> sm{sample(1, 5.0, 0), sample(2, 5.5, 0), sample(3, 6.3, 0), sample(3, 6.5, 0),
                               sample(2, 4.0, 0, 2.0)};
    AreaControls ctl;
    ctl.lateral = 1.0;
    vocalith::apply_lateral_passage(g, ctl, sm);
    EXPECT_EQ(sm[0].area, 0.0); // pharyngeal samples are never raised
    EXPECT_DOUBLE_EQ(sm[1].area, 0.35);
    EXPECT_DOUBLE_EQ(sm[2].area, 0.35);
    EXPECT_EQ(sm[3].area, 0.0);        // 1.5 from the tip
    EXPECT_DOUBLE_EQ(sm[4].area, 2.0); // already wider
    ctl.lateral = 0.0;
    std::vector<GridSample> none{sample(2, 5.0, 0)};
    vocalith::apply_lateral_passage(g, ctl, none);
    EXPECT_EQ(none[0].area, 0.0);
}

namespace {

// A flat palate at y = 2 from x = 0 to 4, with a tongue outline below it.
struct PalateRig {
    Polyline palate = make({{0, 2}, {2, 2}, {4, 2}});
    std::vector<double> arc = {0, 2, 4};
    Polyline tongue;
    std::vector<Point> contact, dorsum;
    AreaGeometry geometry() const {
        AreaGeometry g;
        g.s = 1.0;
        g.palate = &palate;
        g.palate_arc = arc;
        g.tongue_outline = &tongue;
        g.contact_points = contact;
        g.dorsum_arc = dorsum;
        return g;
    }
};

PalateRig flat_tongue(double top) {
    PalateRig r;
    r.tongue = make({{0, -5}, {4, -5}, {4, top}, {0, top}, {0, -5}});
    r.contact = {{2, top}};
    r.dorsum = {{1, top}, {3, top - 0.5}};
    return r;
}

} // namespace

TEST(PalateContact, GapFollowsTheTongueClearance) {
    const double u1 = 7.0 / 9.0;
    const double wa = 1.0 - smooth(u1);
    const double wc = 1.0 - smooth(1.0 / 3.0);
    const double capped = 1.0 + wc * (0.5 - 1.0);
    struct Case {
        double top, outer_y, expected;
    } cases[] = {
        {2.0, 2.0, 0.0},                          // touching
        {2.2, 2.0, 0.0},                          // pressing in: clearance below zero counts as zero
        {1.9, 2.0, 0.1},                          // within 0.15 s: the clearance itself
        {1.7, 2.0, 0.3},                          // capped by the clearance
        {1.5, 2.0, capped + wa * (0.5 - capped)}, // capped, then drawn towards it
        {1.3, 2.0, 1.0},                          // 0.7 clear: no effect
        {2.0, 1.7, 1.0},                          // outer point 0.3 from the palate: skipped
    };
    for (const auto& c : cases) {
        PalateRig rig = flat_tongue(c.top);
        std::vector<GridSample> sm{sample(2, 2.0, 1.0)};
        sm[0].outer = {2.0, c.outer_y};
        vocalith::ContactResults contact;
        vocalith::apply_palate_contact(rig.geometry(), sm, contact);
        EXPECT_NEAR(sm[0].distance, c.expected, 1e-12) << c.top << " " << c.outer_y;
        EXPECT_NEAR(contact.blade_distance, 2.0 - c.top, 1e-12);
        EXPECT_NEAR(contact.dorsum_distance, 2.0 - c.top, 1e-12);
        EXPECT_DOUBLE_EQ(contact.blade_normal.y, -1.0);
    }
}

TEST(PalateContact, ContactBesideTheLineStillClosesIt) {
    // A narrow ridge pressing 0.1 into the palate at x = 2.08 … 2.25 widens the blur to 0.2 s.
    PalateRig rig;
    rig.tongue =
        make({{0, -5}, {4, -5}, {4, 1}, {2.25, 1}, {2.25, 2.1}, {2.08, 2.1}, {2.08, 1}, {0, 1}, {0, -5}});
    rig.contact = {{2.15, 2.1}};
    rig.dorsum = {{1, 1}};
    std::vector<GridSample> sm{sample(2, 1.9, 1.0), sample(2, 1.0, 1.0)};
    sm[0].outer = {1.9, 2.0}; // 0.18 from the ridge, 0.2 along the palate from it
    sm[1].outer = {1.0, 2.0}; // far from the ridge, 1 above the tongue
    vocalith::ContactResults contact;
    vocalith::apply_palate_contact(rig.geometry(), sm, contact);
    EXPECT_EQ(sm[0].distance, 0.0);
    EXPECT_EQ(sm[1].distance, 1.0);
    EXPECT_NEAR(contact.blade_distance, -0.1, 1e-12);
}

TEST(SummariseFrame, PositionsAndSummaryFromTheSamples) {
    HumanFrame f;
    for (int i = 0; i < 20; ++i) {
        GridSample gs;
        gs.mid = {0.0, 0.5 * i}; // 0.5 apart
        f.samples.push_back(gs);
    }
    ASSERT_TRUE(vocalith::summarise_frame(2.4, 15, 17, f));
    EXPECT_DOUBLE_EQ(f.samples[0].position, 2.4);
    EXPECT_DOUBLE_EQ(f.samples[19].position, 2.4 + 9.5);
    EXPECT_DOUBLE_EQ(f.branch_position, 2.4 + 7.5);
    EXPECT_DOUBLE_EQ(f.incisor_position, 2.4 + 8.5);
    EXPECT_DOUBLE_EQ(f.length, 2.4 + 9.5);
    // Branch on sample 0 or missing: the thirteenth sample; no lip line: the last sample.
    for (std::size_t branch : {std::size_t{0}, SIZE_MAX}) {
        ASSERT_TRUE(vocalith::summarise_frame(2.4, branch, SIZE_MAX, f));
        EXPECT_DOUBLE_EQ(f.branch_position, 2.4 + 6.0);
        EXPECT_DOUBLE_EQ(f.incisor_position, f.length);
    }
}

TEST(SummariseFrame, TooFewSamplesAreFlaggedWithoutReadingPastThem) {
    for (std::size_t n : {0u, 1u, 5u, 12u}) {
        HumanFrame f;
        f.samples.reserve(n); // exact capacity so any overrun would be caught by sanitizers
        for (std::size_t i = 0; i < n; ++i) {
            GridSample gs;
            gs.mid = {static_cast<double>(i), 0.0};
            f.samples.push_back(gs);
        }
        EXPECT_FALSE(vocalith::summarise_frame(2.4, SIZE_MAX, 3, f)) << n;
        const double last = n == 0 ? 2.4 : 2.4 + static_cast<double>(n - 1);
        EXPECT_DOUBLE_EQ(f.length, last) << n;
        EXPECT_DOUBLE_EQ(f.branch_position, last) << n;
        EXPECT_DOUBLE_EQ(f.incisor_position, n > 3 ? 5.4 : last) << n;
    }
}
