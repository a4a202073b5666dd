#include "anatomy/human/AreaFunction.h"
#include "vocalith/VocalithTestOutlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using vocalith::AreaControls;
using vocalith::AreaGeometry;
using vocalith::HumanFrame;
using vocalith::Point;
using vocalith::Polyline;

namespace {

using vocalith_test::make;

// A boxy tract on the adult scale: rear wall at x = −1, roof at y = 10, a tongue whose front face
// stands at x = 2 and whose top lies at y = 5. Every measuring line meets both walls.
struct BoxTract {
    Polyline outer = make({{-1, -2}, {-1, 10}, {10, 10}});
    Polyline inner = make({{2, 0}, {2, 5}, {9, 5}});
    Polyline palate = make({{0, 10}, {6.2, 10}});
    std::vector<double> palate_arc = {0, 6.2};
    Polyline tongue = make({{2, 0}, {9, 0}, {9, 5}, {2, 5}, {2, 0}});
    std::vector<Point> contact = {{6, 5}};
    std::vector<Point> dorsum = {{4, 5}};

    AreaGeometry geometry() const {
        AreaGeometry g;
        g.s = 1.0;
        g.k = 1.0;
        g.lip_width_max = 2.5;
        g.glottis_y = 0.0;
        g.larynx_length = 2.4;
        g.c0 = {2.306, 6.95};
        g.c1 = {4.37, 6.85};
        g.tip = {6.0, 5.0};
        g.upper_lip = {7.5, 10.0};
        g.lower_lip = {7.6, 5.0};
        g.incisor = {6.2, 10.0};
        g.outer = &outer;
        g.inner = &inner;
        g.palate = &palate;
        g.palate_arc = palate_arc;
        g.tongue_outline = &tongue;
        g.contact_points = contact;
        g.dorsum_arc = dorsum;
        return g;
    }
};

} // namespace

TEST(AreaGrid, LaysPharynxFanAndLipLinesInOrder) {
    const BoxTract box;
    vocalith::AreaScratch scratch;
    vocalith::ContactResults contact;
    HumanFrame frame;
    AreaControls ctl;
    ctl.lip_ap = 1.0;
    ctl.velum = 0.5;
    ASSERT_TRUE(vocalith::sample_area_function(box.geometry(), ctl, scratch, contact, frame));
    const auto& sm = frame.samples;
    ASSERT_EQ(sm.size(), 49u);
    // 12 pharynx lines and the fan lines from 180° down to 151.2° are pharyngeal.
    for (std::size_t i = 0; i < 19; ++i) EXPECT_EQ(sm[i].kind, 1) << i;
    for (std::size_t i = 19; i < 43; ++i) EXPECT_EQ(sm[i].kind, 2) << i;
    for (std::size_t i = 43; i < 49; ++i) EXPECT_EQ(sm[i].kind, 3) << i;
    // Pharynx lines span rear wall to tongue front: 3 cm wide.
    EXPECT_NEAR(sm[0].distance, 3.0, 1e-12);
    EXPECT_NEAR(sm[0].outer.y, 2.52, 1e-12);
    EXPECT_NEAR(sm[0].area, 2.0 * std::pow(3.0, 1.4), 1e-12);
    EXPECT_DOUBLE_EQ(sm[0].position, 2.4);
    for (std::size_t i = 1; i < sm.size(); ++i) EXPECT_GE(sm[i].position, sm[i - 1].position) << i;
    EXPECT_DOUBLE_EQ(frame.branch_position, sm[19].position);
    EXPECT_DOUBLE_EQ(frame.incisor_position, sm[43].position);
    EXPECT_DOUBLE_EQ(frame.length, sm[48].position);
    EXPECT_DOUBLE_EQ(frame.port_area, 0.5);
    // Lip lines cross from the tongue at y = 5 to the roof; the 1 cm aperture caps them,
    // widening parabolically behind the lip front at x = 7.5.
    EXPECT_NEAR(sm[43].mid.x, 6.23, 1e-12);
    EXPECT_NEAR(sm[48].mid.x, 7.46, 1e-12);
    EXPECT_NEAR(sm[43].distance, 1.27 * 1.27 / 1.2 + 1.0, 1e-12);
    EXPECT_NEAR(sm[48].distance, 0.04 * 0.04 / 1.2 + 1.0, 1e-12);
    // The tongue stays well clear of the palate.
    EXPECT_DOUBLE_EQ(contact.blade_distance, 5.0);
    EXPECT_DOUBLE_EQ(contact.dorsum_distance, 5.0);

    // A second run refills the frame instead of appending.
    ASSERT_TRUE(vocalith::sample_area_function(box.geometry(), ctl, scratch, contact, frame));
    EXPECT_EQ(frame.samples.size(), 49u);
}

TEST(AreaGrid, ClosedLipsZeroTheLabialSamplesNearTheFront) {
    const BoxTract box;
    vocalith::AreaScratch scratch;
    vocalith::ContactResults contact;
    HumanFrame frame;
    AreaControls ctl;
    ctl.lip_ap = -0.4;
    ASSERT_TRUE(vocalith::sample_area_function(box.geometry(), ctl, scratch, contact, frame));
    for (const auto& gs : frame.samples) {
        if (gs.kind != 3) continue;
        const double behind = 7.5 - gs.mid.x;
        if (behind < 0.69) {
            EXPECT_EQ(gs.distance, 0.0) << gs.mid.x;
            EXPECT_EQ(gs.area, 0.0) << gs.mid.x;
        }
    }
}

TEST(AreaGrid, LipLinesInFrontOfTheLowerLip) {
    // The lower lip drawn back under the incisors leaves lip lines at x = 6.23 + 0.06 j in front of it.
    const BoxTract box;
    AreaGeometry g = box.geometry();
    g.lower_lip = {6.25, 5.0};
    auto smooth = [](double u) { return u * u * (3.0 - 2.0 * u); };
    struct Case {
        double labiodental;
        int line;
        double inner_y;
    } cases[] = {
        // Below 0.7 the floor follows the lip's slope down from B.
        {0.5, 1, 5.0 - (4.0 / 3.0) * 0.04},
        {0.5, 5, 5.0 - (4.0 / 3.0) * 0.28},
        // Fully labiodental: the space in front opens to 3.5 s below the roof.
        {1.0, 1, (5.0 - (4.0 / 3.0) * 0.04) + (6.5 - (5.0 - (4.0 / 3.0) * 0.04)) * smooth(0.4)},
        {1.0, 5, 6.5},
        // Line 0 lies behind the lip and keeps its measured floor.
        {1.0, 0, 5.0},
    };
    for (const auto& c : cases) {
        vocalith::AreaScratch scratch;
        vocalith::ContactResults contact;
        HumanFrame frame;
        AreaControls ctl;
        ctl.labiodental = c.labiodental;
        ctl.lip_ap = 5.0; // keep the aperture cap out of the way
        ASSERT_TRUE(vocalith::sample_area_function(g, ctl, scratch, contact, frame));
        ASSERT_EQ(frame.samples.size(), 49u);
        const auto& gs = frame.samples[43 + c.line];
        EXPECT_NEAR(gs.inner.x, 6.23 + 0.06 * c.line, 1e-12) << c.labiodental << " " << c.line;
        EXPECT_NEAR(gs.inner.y, c.inner_y, 1e-12) << c.labiodental << " " << c.line;
        EXPECT_NEAR(gs.distance, 10.0 - c.inner_y, 1e-12) << c.labiodental << " " << c.line;
        EXPECT_NEAR(gs.mid.y, 0.5 * (10.0 + c.inner_y), 1e-12) << c.labiodental << " " << c.line;
    }
}

// Degenerate outlines must give a flagged frame, never a read past the samples.
TEST(AreaGrid, DegenerateGeometryIsFlaggedAndSafe) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Polyline outer, inner;
        double nan_landmarks;
    } cases[] = {
        {"no walls", Polyline{}, Polyline{}, 0.0},
        // Only the lip lines meet this short roof in front of the incisors.
        {"lip lines only", make({{6.0, 10}, {8.0, 10}}), make({{6.0, 5}, {8.0, 5}}), 0.0},
        {"non-finite landmarks", make({{-1, -2}, {-1, 10}, {10, 10}}), make({{2, 0}, {2, 5}, {9, 5}}), nan},
    };
    for (auto& c : cases) {
        BoxTract box;
        box.outer = c.outer;
        box.inner = c.inner;
        AreaGeometry g = box.geometry();
        if (std::isnan(c.nan_landmarks)) {
            g.c0 = g.c1 = {nan, nan};
            g.glottis_y = nan;
            g.incisor = {nan, nan};
        }
        vocalith::AreaScratch scratch;
        vocalith::ContactResults contact;
        HumanFrame frame;
        frame.samples.resize(60); // stale samples from an earlier call are cleared
        EXPECT_FALSE(vocalith::sample_area_function(g, AreaControls{}, scratch, contact, frame)) << c.what;
        EXPECT_LT(frame.samples.size(), 13u) << c.what;
        if (!frame.samples.empty()) {
            EXPECT_EQ(frame.length, frame.samples.back().position) << c.what;
            EXPECT_EQ(frame.branch_position, frame.length) << c.what;
        } else {
            EXPECT_EQ(frame.length, 2.4) << c.what;
        }
    }
    // Outlines that were never supplied count as empty.
    AreaGeometry bare;
    bare.larynx_length = 2.4;
    vocalith::AreaScratch scratch;
    vocalith::ContactResults contact;
    HumanFrame frame;
    EXPECT_FALSE(vocalith::sample_area_function(bare, AreaControls{}, scratch, contact, frame));
    EXPECT_TRUE(frame.samples.empty());
    EXPECT_TRUE(std::isinf(contact.blade_distance));
}
