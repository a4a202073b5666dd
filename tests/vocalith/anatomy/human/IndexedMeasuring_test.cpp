// The tract measures its walls through search indices, keeps its palate projections while the
// palate holds still (most shapes of the sweep leave the velum where it was) and resamples with a
// walking search; all are shortcuts that must leave every number exactly as the plain scans give it.
#include "anatomy/human/AreaFunction.h"
#include "anatomy/human/BodyPreset.h"
#include "anatomy/human/HumanVocalTract.h"
#include "anatomy/human/Resample.h"
#include "control/articulators/ArticulatorBank.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using vocalith::HumanFrame;
using vocalith::HumanVocalTract;
using vocalith::Slot;

namespace {

// The area function of the tract's current outlines, measured without any index.
void measure_plainly(const HumanVocalTract& t, const HumanVocalTract::Articulators& a, HumanFrame& frame,
                     vocalith::ContactResults& contact) {
    vocalith::AreaGeometry g;
    g.s = t.scale();
    g.k = t.pharynx_scale();
    g.lip_width_max = t.lip_width_max();
    g.glottis_y = t.glottis_height();
    g.larynx_length = t.larynx_length();
    g.c0 = t.polar_centre_back();
    g.c1 = t.polar_centre_front();
    g.tip = t.tongue_tip();
    g.upper_lip = t.upper_lip_point();
    g.lower_lip = t.lower_lip_point();
    g.incisor = t.incisor_edge();
    g.outer = &t.outer_wall();
    g.inner = &t.inner_wall();
    g.palate = &t.palate_contour();
    g.palate_arc = t.palate_arc();
    g.tongue_outline = &t.tongue_outline();
    g.contact_points = t.contact_points();
    g.dorsum_arc = t.dorsum_arc();
    const vocalith::AreaControls c{a[Slot::lipAp], a[Slot::lipWidth], a[Slot::labiodental], a[Slot::lateral],
                                   a[Slot::velum]};
    vocalith::AreaScratch scratch;
    vocalith::sample_area_function(g, c, scratch, contact, frame);
}

} // namespace

TEST(IndexedMeasuring, EqualsThePlainScansOverASweepOfShapes) {
    // A fixed seed starts the same draw sequence on every run, so a failing body and shape number
    // can be reproduced.
    std::mt19937 rng(3);
    for (std::size_t body = 0; body < vocalith::kBodyPresets.size(); ++body) {
        HumanVocalTract tract(vocalith::kBodyPresets[body]);
        // The tract and both frames live through all 150 shapes of a body. A projection or sample
        // left over from the previous shape would therefore surface as a difference in a later
        // one.
        HumanFrame fast, plain;
        for (int shape = 0; shape < 150; ++shape) {
            HumanVocalTract::Articulators a = vocalith::ArticulatorBank().position;
            for (std::size_t m = 0; m < a.size(); ++m) {
                const auto& lim = vocalith::kArticulatorLimits[m];
                // Every third shape, 50 of the 150, redraws every slot. In the others each slot is
                // redrawn with a chance of one in three and otherwise keeps the bank's starting
                // position, so the palate often holds still between neighbouring shapes while
                // other parts move.
                if (shape % 3 == 0 || rng() % 3 == 0)
                    a[m] = std::uniform_real_distribution<double>(lim.minimum, lim.maximum)(rng);
            }
            tract.compute(a, fast);
            // The tract must be computed first, because the plain measurement reads the outlines
            // that compute leaves behind and needs the same articulators. The scratch inside
            // measure_plainly is new on each call, so nothing carries over into the reference.
            const vocalith::ContactResults contact = tract.contact();
            vocalith::ContactResults plain_contact;
            measure_plainly(tract, a, plain, plain_contact);

            // This one has to stop the test, since the loop below indexes both sample lists with
            // the same i.
            ASSERT_EQ(fast.samples.size(), plain.samples.size()) << body << "/" << shape;
            for (std::size_t i = 0; i < fast.samples.size(); ++i) {
                const auto &x = fast.samples[i], &y = plain.samples[i];
                // Exact equality is intended here: a shortcut may save work but may not alter even
                // the last bit.
                EXPECT_EQ(x.distance, y.distance) << body << "/" << shape << " sample " << i;
                EXPECT_EQ(x.area, y.area);
                EXPECT_EQ(x.position, y.position);
                EXPECT_EQ(x.inner.x, y.inner.x);
                EXPECT_EQ(x.inner.y, y.inner.y);
                EXPECT_EQ(x.outer.x, y.outer.x);
                EXPECT_EQ(x.outer.y, y.outer.y);
                EXPECT_EQ(x.kind, y.kind);
            }
            EXPECT_EQ(fast.branch_position, plain.branch_position);
            EXPECT_EQ(fast.incisor_position, plain.incisor_position);
            EXPECT_EQ(fast.length, plain.length);
            EXPECT_EQ(contact.blade_distance, plain_contact.blade_distance);
            EXPECT_EQ(contact.blade_normal.x, plain_contact.blade_normal.x);
            EXPECT_EQ(contact.dorsum_distance, plain_contact.dorsum_distance);
            EXPECT_EQ(contact.dorsum_normal.y, plain_contact.dorsum_normal.y);
        }
    }
}

// Resampling walks along the samples instead of bisecting for every evaluation point; on
// positions in order (with repeats) it must pick the same bracketing pairs.
TEST(IndexedMeasuring, ResamplingWalkMatchesPointwiseEvaluation) {
    HumanFrame f;
    // Position 2.5 occurs three times and 4.0 twice, with different areas, so choosing another of
    // the equal samples as a bracket would change the interpolated area.
    const double positions[] = {2.0, 2.5, 2.5, 2.5, 3.1, 4.0, 4.0, 6.2, 7.0};
    const double areas[] = {1.0, 2.0, 0.5, 3.0, 1.5, 0.7, 2.2, 1.1, 0.9};
    for (std::size_t i = 0; i < std::size(positions); ++i) {
        vocalith::GridSample gs;
        gs.position = positions[i];
        gs.area = areas[i];
        f.samples.push_back(gs);
    }
    const vocalith::LarynxData lx{2.0, 1.0, 0.3, 0.6};
    for (std::size_t n : {1u, 3u, 7u, 18u}) {
        // The first run starts inside the larynx and ends past the last sample at 7.0, the second
        // begins and ends on repeated positions, and the third runs backwards. With n = 7 the
        // third has a step of -1, so its evaluation points descend.
        for (auto [a, b] : {std::pair{0.0, 7.5}, std::pair{2.5, 4.0}, std::pair{7.5, 0.5}}) {
            std::array<double, 18> area{}, open{};
            vocalith::resample(f, a, b, n, lx, area, open);
            const double step = (b - a) / static_cast<double>(n);
            for (std::size_t j = 0; j < n; ++j) {
                double inv = 0.0;
                bool closed = false;
                // Each section is read at the midpoints of eight equal parts and averaged
                // harmonically. For the run from 0 to 7.5 with n = 3 the step is 2.5, and the
                // first points lie at 0.15625 and 0.46875.
                for (int l = 0; l < 8; ++l) {
                    const double v =
                        vocalith::area_at(f, lx, a + (static_cast<double>(j) + (l + 0.5) / 8.0) * step);
                    closed = closed || v <= 1e-5;
                    inv += 1.0 / v;
                }
                // The harmonic mean is the reference for open sections only, so a section with a
                // point at or below 1e-5 is not compared.
                if (!closed) {
                    EXPECT_EQ(area[j], 8.0 / inv) << n << " " << a << ".." << b << " section " << j;
                }
            }
        }
    }
}
