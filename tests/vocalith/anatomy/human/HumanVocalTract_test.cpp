/*
 * Runs the whole tract model from articulator positions to sampled areas and checks the outlines
 * built on the way. The constructor fixes the body's rigid outlines, compute() places the moving
 * parts and fills a HumanFrame, and resample() turns that frame into areas for equal stretches of
 * tract. The outlines read through the accessors belong to the latest compute(), so the tests call
 * it before they look at them. Expected points are mostly worked out again here from adult-scale
 * coordinates, which makes a change to the model's constants show up as a failure.
 */
#include "anatomy/human/HumanVocalTract.h"

#include "AllocationCounter.h"
#include "control/articulators/ArticulatorBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using vocalith::ArticulatorBank;
using vocalith::BodyKind;
using vocalith::HumanFrame;
using vocalith::HumanVocalTract;
using vocalith::kBodyPresets;
using vocalith::Point;
using vocalith::Slot;

namespace {

using Artic = HumanVocalTract::Articulators;

// Relies on BodyKind and kBodyPresets having the same order.
const vocalith::BodyPreset& body(BodyKind kind) { return kBodyPresets[static_cast<std::size_t>(kind)]; }

// Rest positions with the tongue tip where the neutral jaw and tongue body put it.
Artic neutral() { return ArticulatorBank().position; }

// Pairs a tract with the frame it fills. The frame reserves kMaxSamples up front, so adding
// samples within that limit does not reallocate, which the allocation test at the end depends on.
struct Tract {
    HumanVocalTract tract;
    HumanFrame frame;
    explicit Tract(BodyKind kind = BodyKind::AdultMale) : tract(body(kind)) {
        frame.samples.reserve(HumanVocalTract::kMaxSamples);
    }
    bool compute(const Artic& a) { return tract.compute(a, frame); }
};

void expect_point(Point p, double x, double y, double tol = 1e-9) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
}

// Positive phi turns counter-clockwise with y pointing up. The teeth lie to the right of the jaw
// pivot, so opening the jaw needs a negative angle to lower them.
Point rotate_about(Point p, Point pivot, double phi) {
    const double dx = p.x - pivot.x, dy = p.y - pivot.y;
    return {pivot.x + std::cos(phi) * dx - std::sin(phi) * dy,
            pivot.y + std::sin(phi) * dx + std::cos(phi) * dy};
}

} // namespace

TEST(HumanVocalTract, NeutralAdultMaleFrame) {
    Tract t;
    ASSERT_TRUE(t.compute(neutral()));
    const auto& sm = t.frame.samples;
    ASSERT_EQ(sm.size(), 49u);
    for (std::size_t i = 0; i < sm.size(); ++i) {
        // The 49 samples run from pharyngeal (19) through oral (24) to labial (6). Samples 19 and
        // 43 are therefore the first of their kind, and the branch and incisor positions below are
        // read from them.
        const int expected = i < 19 ? 1 : i < 43 ? 2 : 3;
        EXPECT_EQ(sm[i].kind, expected) << i;
    }
    // These lengths are written to two decimals, and the tolerance covers just that rounding.
    EXPECT_NEAR(t.frame.length, 17.17, 0.005);
    EXPECT_NEAR(t.frame.branch_position, 8.83, 0.005);
    EXPECT_NEAR(t.frame.incisor_position, 16.27, 0.005);
    EXPECT_DOUBLE_EQ(t.frame.branch_position, sm[19].position);
    EXPECT_DOUBLE_EQ(t.frame.incisor_position, sm[43].position);
    EXPECT_DOUBLE_EQ(sm[0].position, t.tract.larynx_length());
    EXPECT_EQ(t.frame.port_area, 0.0); // velum rests slightly raised

    const auto& outer = t.tract.outer_wall();
    expect_point(outer.at(0), -1.0, -1.5);
    const Point u = t.tract.upper_lip_point();
    expect_point(outer.at(outer.size() - 1), u.x, u.y, 0.0);
    expect_point(t.tract.incisor_edge(), 6.1932, 7.95, 1e-12);
    // Every sample is a real opening and the tongue clears the palate at rest.
    for (const auto& g : sm) EXPECT_GT(g.area, 0.0);
    EXPECT_GT(t.tract.contact().blade_distance, 0.0);
    EXPECT_GT(t.tract.contact().dorsum_distance, 0.0);
}

TEST(HumanVocalTract, FixedOutlinesScaleWithTheBody) {
    const HumanVocalTract male(body(BodyKind::AdultMale));
    EXPECT_EQ(male.rear_wall().size(), 33u);
    EXPECT_EQ(male.palate().size(), 34u);
    // Before the first compute the contact results read as clear of the palate.
    EXPECT_EQ(male.contact().blade_distance, 1.0);
    EXPECT_EQ(male.contact().dorsum_distance, 1.0);
    expect_point(male.contact().blade_normal, 0.0, -1.0, 0.0);
    expect_point(male.contact().dorsum_normal, 0.0, -1.0, 0.0);

    const auto& f = body(BodyKind::AdultFemale); // s = 0.9, k = 0.88
    const HumanVocalTract female(f);
    // The pharynx scale k stretches only distances measured down from y = 7, and s then scales the
    // whole. The lowest rear wall point is (7 - 8.5 * 0.88) * 0.9 = -0.432, while points above 7,
    // such as the palate, do not depend on k.
    const double s = f.scale, k = f.pharynxScale;
    expect_point(female.rear_wall().front(), -1.0 * s, (7 - 8.5 * k) * s);
    expect_point(female.rear_wall().back(), 0.4 * s, 11.3 * s);
    expect_point(female.palate().front(), 0.93 * s, 9.6 * s);
    expect_point(female.palate().back(), 6.1932 * s, 7.95 * s);
    expect_point(female.velum_root(), 0.93 * s, 9.75 * s);
    expect_point(female.jaw_pivot(), -2.5 * s, 10.5 * s);
    expect_point(female.polar_centre_back(), 2.306 * s, (7 - 0.05 * k) * s);
    expect_point(female.polar_centre_front(), 4.37 * s, (7 - 0.15 * k) * s);
    EXPECT_DOUBLE_EQ(female.larynx_length(), 2.4 * s * k);
}

TEST(HumanVocalTract, EveryBodyGivesARegularFrame) {
    for (BodyKind kind : {BodyKind::AdultMale, BodyKind::AdultFemale, BodyKind::Child}) {
        Tract t(kind);
        EXPECT_TRUE(t.compute(neutral()));
        EXPECT_EQ(t.frame.samples.size(), 49u);
        // The bounds grow with the body: for the child, s = 0.74 allows lengths from 10.36 to
        // 14.8.
        const double s = body(kind).scale;
        EXPECT_GT(t.frame.length, 14.0 * s);
        EXPECT_LT(t.frame.length, 20.0 * s);
    }
}

TEST(HumanVocalTract, JawRotatesTheLowerTeethAboutThePivot) {
    // The lever arm runs from the pivot (-2.5, 10.5) to the tooth point (6.047, 7.75). Dividing by
    // it turns the jaw value, a distance along the arc at that point, into an angle. The value is
    // held to -0.2 … 3, so 5 gives the same angle as 3.
    const double lj = std::hypot(8.547, 2.75);
    EXPECT_NEAR(lj, 8.9785, 1e-4);
    struct Case {
        double jaw, angle;
    } cases[] = {{0.0, 0.0}, {1.0, -1.0 / lj}, {3.0, -3.0 / lj}, {5.0, -3.0 / lj}, {-1.0, 0.2 / lj}};
    const Point teeth[] = {{5.402, 6.25}, {5.617, 6.55}, {5.8492, 7.15}, {6.047, 7.75}, {6.1932, 7.45}};
    for (const auto& c : cases) {
        Tract t;
        Artic a = neutral();
        a[Slot::jaw] = c.jaw;
        t.compute(a);
        EXPECT_NEAR(t.tract.jaw_angle(), c.angle, 1e-12) << c.jaw;
        // The teeth sit between the underside and the 7 lower-lip points of the inner wall.
        const auto& inner = t.tract.inner_wall();
        // Twelve points from the end: the 5 teeth points and then the 7 of the lower lip.
        const std::size_t first = inner.size() - 12;
        for (std::size_t i = 0; i < 5; ++i) {
            const Point want = rotate_about(teeth[i], {-2.5, 10.5}, c.angle);
            expect_point(inner.at(first + i), want.x, want.y, 1e-9);
        }
        // The lower lip starts at the labial face of the lower incisors.
        const Point n = rotate_about({6.1932, 7.45}, {-2.5, 10.5}, c.angle);
        expect_point(t.tract.lower_lip().front(), n.x, n.y, 1e-9);
    }
    EXPECT_NEAR(-1.0 / lj, -0.11138, 1e-5);
}

TEST(HumanVocalTract, VelumAngleAndSag) {
    // Rebuilds the midpoint of the velum surface: halfway along a line of length 2.8 from the root
    // at (0.93, 9.75), lowered by the sag, then moved 0.38 at right angles to the line. A negative
    // sag arches the middle upwards.
    auto middle = [](double theta_deg, double sag) {
        const double th = theta_deg * std::numbers::pi / 180.0;
        const Point c{0.93 + 0.5 * 2.8 * std::cos(th), 9.75 + 0.5 * 2.8 * std::sin(th) - sag};
        return Point{c.x - 0.38 * std::sin(th), c.y + 0.38 * std::cos(th)};
    };
    struct Case {
        double velum, theta, sag, port;
    } cases[] = {
        {1.2, 240.0, 0.18, 1.2},    {1.4, 240.0, 0.18, 1.4}, {0.0, 194.0, -0.12, 0.0},
        {-0.25, 194.0, -0.12, 0.0}, {0.6, 217.0, 0.03, 0.6},
    };
    // Angle and sag run together between the raised and the lowered velum, so 0.6, halfway to 1.2,
    // gives 217° and 0.03. Both stop at the 1.2 end, but the port area goes on growing and reads
    // 1.4 for 1.4. Below zero the port stays shut.
    for (const auto& c : cases) {
        Tract t;
        Artic a = neutral();
        a[Slot::velum] = c.velum;
        t.compute(a);
        const auto v = t.tract.velum_surface();
        ASSERT_EQ(v.size(), 11u);
        const Point want = middle(c.theta, c.sag);
        expect_point(v[5], want.x, want.y, 1e-9);
        // The root blends exactly into the back of the hard palate.
        expect_point(v[0], t.tract.palate().front().x, t.tract.palate().front().y, 0.0);
        EXPECT_NEAR(t.frame.port_area, c.port, 1e-12);
    }
}

TEST(HumanVocalTract, OuterWallRunsRearWallVelumPalateLip) {
    Tract t;
    t.compute(neutral());
    const auto& outer = t.tract.outer_wall();
    const auto v = t.tract.velum_surface();
    // The rear wall is cut 0.3 below the velum tip, and the last wall point is placed exactly at
    // that height.
    const double top = v.back().y - 0.3;
    // The rear wall stops at the height just below the velum tip, then the velum runs forward.
    std::size_t tip = 0;
    while (tip < outer.size() && !(outer.at(tip).x == v.back().x && outer.at(tip).y == v.back().y)) ++tip;
    ASSERT_LT(tip, outer.size());
    EXPECT_NEAR(outer.at(tip - 1).y, top, 1e-9);
    for (std::size_t i = 0; i + 1 < tip; ++i) EXPECT_LT(outer.at(i).y, top);
    // Palate contour: velum tip to incisor edge, with its running arc length.
    const auto& pc = t.tract.palate_contour();
    // The palate outline has 34 points, but its first one coincides with the velum root, so only
    // 33 follow the 11 of the velum.
    ASSERT_EQ(pc.size(), 11u + 33u);
    expect_point(pc.at(0), v.back().x, v.back().y, 0.0);
    expect_point(pc.at(pc.size() - 1), 6.1932, 7.95, 1e-12);
    const auto arc = t.tract.palate_arc();
    ASSERT_EQ(arc.size(), pc.size());
    EXPECT_EQ(arc[0], 0.0);
    EXPECT_NEAR(arc[1], std::hypot(pc.at(1).x - pc.at(0).x, pc.at(1).y - pc.at(0).y), 1e-12);
    // The upper lip closes the wall: 7 points ending at U.
    EXPECT_EQ(outer.size(), tip + 11 + 33 + 7);
}

TEST(HumanVocalTract, TongueTipIsKeptOutOfTheBody) {
    const double r = 2.25;
    struct Case {
        double ttX, ttY;
        bool at_centre;
    } cases[] = {{3.4, 6.85, false}, {2.9, 7.5, false}, {2.9, 6.85, true}};
    // The first two tips lie 0.5 and 0.65 from the tongue centre, inside the circle, and are moved
    // out to 1.05 * 2.25 = 2.3625. A tip exactly on the centre has no direction to be moved in,
    // and its distance stays 0.
    for (const auto& c : cases) {
        Tract t;
        Artic a = neutral(); // tbX 2.9, tbY 6.85
        a[Slot::ttX] = c.ttX;
        a[Slot::ttY] = c.ttY;
        t.compute(a);
        const Point tc = t.tract.tongue_centre();
        const Point k = t.tract.tongue_tip();
        const double reach = std::hypot(k.x - tc.x, k.y - tc.y);
        if (c.at_centre) {
            EXPECT_EQ(reach, 0.0);
        } else {
            EXPECT_NEAR(reach, 1.05 * r, 1e-12);
        }
    }
    // The arc ends where the line from the tip touches the circle, and the blade reaches the tip.
    Tract t;
    t.compute(neutral());
    const auto arc = t.tract.dorsum_arc();
    ASSERT_EQ(arc.size(), 32u);
    const Point tc = t.tract.tongue_centre(), k = t.tract.tongue_tip(), q = arc.back();
    // A tangent stands at right angles to the radius at the point it touches, so the dot product
    // of the two must vanish.
    EXPECT_NEAR((k.x - q.x) * (q.x - tc.x) + (k.y - q.y) * (q.y - tc.y), 0.0, 1e-9);
    expect_point(t.tract.blade().back(), k.x, k.y, 1e-12);
    expect_point(t.tract.underside().front(), k.x, k.y, 0.0);
    EXPECT_EQ(t.tract.tongue_contour().size(), 40u);
    EXPECT_EQ(t.tract.contact_points().size(), 7u);
}

TEST(HumanVocalTract, LabiodentalLipMeetsTheUpperIncisors) {
    Tract t;
    Artic a = neutral();
    a[Slot::labiodental] = 1.0;
    a[Slot::lipAp] = 0.0;
    t.compute(a);
    const Point e = t.tract.incisor_edge();
    expect_point(t.tract.lower_lip_point(), e.x + 0.05, e.y, 1e-12);
    expect_point(t.tract.lower_lip().back(), e.x + 0.05, e.y, 1e-12);
    // The upper lip moves 0.7 of the way up and forward: from (7.1706, 7.67 + 0.35) at
    // jaw 0.6, width 0.5, protrusion 0.2.
    const Point u0{0.5 + 0.86 * (8.21 - 0.5) + 0.95 * 0.2 - 0.15, 7.85 - 0.3 * 0.6 + 0.35};
    // With u0 at (7.1706, 8.02) and the target at (6.7432, 8.40), 0.7 of the way gives about
    // (6.871, 8.286).
    expect_point(t.tract.upper_lip_point(), u0.x + 0.7 * (e.x + 0.55 - u0.x),
                 u0.y + 0.7 * (e.y + 0.45 - u0.y), 1e-12);
}

TEST(HumanVocalTract, DorsumLowersTheArcBetweenCentreAndTip) {
    Tract flat, low;
    Artic a = neutral();
    flat.compute(a);
    a[Slot::dorsum] = 1.0;
    low.compute(a);
    const Point tc = flat.tract.tongue_centre(), k = flat.tract.tongue_tip();
    const auto before = flat.tract.dorsum_arc();
    const auto after = low.tract.dorsum_arc();
    int lowered = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // u runs from 0 at the tongue centre to 1 at the tip, measured along x only. The drop is
        // zero at both ends and reaches its full 0.9 where u^0.8 = 0.5, at u of about 0.42.
        const double u = (before[i].x - tc.x) / (k.x - tc.x);
        double drop = 0.0;
        if (u > 0.0 && u < 1.0) {
            const double w = std::sin(std::numbers::pi * std::pow(u, 0.8));
            drop = 0.9 * w * w;
            ++lowered;
        }
        EXPECT_NEAR(before[i].y - after[i].y, drop, 1e-12) << i;
        EXPECT_EQ(before[i].x, after[i].x);
    }
    // Without a point inside the range, the loop would only compare unchanged points and still
    // pass.
    EXPECT_GT(lowered, 0);
    const double half = std::sin(std::numbers::pi * std::pow(0.5, 0.8));
    EXPECT_NEAR(0.9 * half * half, 0.852, 5e-4);
    // The blade keeps its ends.
    expect_point(low.tract.blade().front(), flat.tract.blade().front().x, flat.tract.blade().front().y, 0.0);
    expect_point(low.tract.blade().back(), k.x, k.y, 0.0);
}

TEST(HumanVocalTract, InnerWallJoinsTheTongueAboveTheEpiglottis) {
    // At rest the wall joins on the root curve and keeps the point found there.
    // With a high larynx and a low tongue body it joins on the arc and skips that point.
    struct Case {
        double larynx, tbY;
        bool on_arc;
    } cases[] = {{0.0, 6.85, false}, {1.6, 4.8, true}};
    for (const auto& c : cases) {
        Tract t;
        Artic a = neutral();
        a[Slot::larynx] = c.larynx;
        a[Slot::tbY] = c.tbY;
        t.compute(a);
        const auto& inner = t.tract.inner_wall();
        const auto contour = t.tract.tongue_contour();
        // The join is made 0.05 above the second point of the inner wall. The search then finds
        // the first contour point above that level, and the wall crosses the level on the segment
        // just before it.
        const double level = inner.at(1).y + 0.05;
        std::size_t f = 0;
        while (f < contour.size() && !(contour[f].y > level)) ++f;
        ASSERT_LT(f, contour.size());
        // The crossing is interpolated between contour points f - 1 and f, so f must not be the
        // first point.
        ASSERT_GT(f, 0u);
        EXPECT_EQ(f >= 9, c.on_arc);
        EXPECT_NEAR(inner.at(2).y, level, 1e-9);
        // A join on the arc leaves out point f and goes on from f + 1; a join on the root curve
        // keeps f.
        const Point next = contour[c.on_arc ? f + 1 : f];
        expect_point(inner.at(3), next.x, next.y, 0.0);
    }
}

TEST(HumanVocalTract, ClosedLipsZeroTheFrontLabialSamples) {
    Tract t;
    Artic a = neutral();
    a[Slot::lipAp] = -0.4;
    ASSERT_TRUE(t.compute(a));
    const double front = std::min(t.tract.upper_lip_point().x, t.tract.lower_lip_point().x);
    int closed = 0;
    for (const auto& g : t.frame.samples) {
        // An aperture of -0.4 plus the widening d * d / 1.2 stays at or below zero up to d =
        // sqrt(0.48), about 0.693 behind the lip front. The 0.69 keeps the check just inside that
        // stretch.
        if (g.kind != 3 || g.mid.x < front - 0.69) continue;
        EXPECT_EQ(g.distance, 0.0);
        EXPECT_EQ(g.area, 0.0);
        ++closed;
    }
    EXPECT_GT(closed, 0);
    // The closure reaches the last oral section.
    const std::size_t nb = 18;
    // Splits the way from the branch to the lips into 18 sections. The zero at the lips has to
    // survive the resampling, while the first section stays open.
    std::array<double, nb> areas{}, open{};
    t.tract.resample(t.frame, t.frame.branch_position, t.frame.length, nb, a, areas, open);
    EXPECT_EQ(areas[nb - 1], 0.0);
    EXPECT_EQ(open[nb - 1], 0.0);
    EXPECT_GT(areas[0], 0.0);
}

TEST(HumanVocalTract, TipOnTheAlveolarRidgeClosesTheTract) {
    Tract t;
    Artic a = neutral();
    a[Slot::ttX] = 6.1; // just behind the incisors
    a[Slot::ttY] = 9.6; // above the ridge
    ASSERT_TRUE(t.compute(a));
    const auto& contact = t.tract.contact();
    // A negative distance means the blade has been pressed past the palate surface.
    EXPECT_LT(contact.blade_distance, 0.0);
    EXPECT_NEAR(std::hypot(contact.blade_normal.x, contact.blade_normal.y), 1.0, 1e-12);
    int closed = 0;
    for (const auto& g : t.frame.samples)
        if (g.kind == 2 && g.distance == 0.0) ++closed;
    EXPECT_GT(closed, 0);
    std::array<double, 18> areas{}, open{};
    t.tract.resample(t.frame, t.frame.branch_position, t.frame.length, 18, a, areas, open);
    // At least one section must be exactly zero. A closure that was merely averaged with its open
    // neighbours would leave a small leak.
    EXPECT_TRUE(std::find(areas.begin(), areas.end(), 0.0) != areas.end());

    // With a lateral opening, side channels stay open next to the tip.
    a[Slot::lateral] = 1.0;
    // The tip is still pressed into the ridge, so the 0.35 comes from the lateral floor on the
    // area and not from a gap under the palate. Pharyngeal samples are left out because the floor
    // does not apply to them.
    ASSERT_TRUE(t.compute(a));
    const Point k = t.tract.tongue_tip();
    for (const auto& g : t.frame.samples) {
        if (g.kind >= 2 && std::hypot(g.mid.x - k.x, g.mid.y - k.y) < 1.4) {
            EXPECT_GE(g.area, 0.35);
        }
    }
}

TEST(HumanVocalTract, ResampleUsesTheBodysLarynx) {
    Tract t(BodyKind::AdultFemale);
    Artic a = neutral();
    t.compute(a);
    const double s = 0.9, ll = t.tract.larynx_length();
    std::array<double, 1> area{}, open{};
    // The first sample of a frame sits at larynx_length(), so this stretch lies wholly in the
    // larynx tube in front of the samples. Areas scale with s squared: 1.3 * 0.81 = 1.053.
    t.tract.resample(t.frame, 0.0, 0.2 * ll, 1, a, area, open);
    EXPECT_NEAR(area[0], 1.3 * s * s, 1e-12);
    // Narrowed ventricular folds show up over the middle of the larynx tube.
    a[Slot::ventricular] = 1.0;
    t.tract.resample(t.frame, 0.35 * ll, 0.45 * ll, 1, a, area, open);
    EXPECT_NEAR(area[0], 0.2375 * s * s, 1e-12);
    // n = 0 writes nothing.
    area[0] = -7.0;
    t.tract.resample(t.frame, 0.0, ll, 0, a, area, open);
    EXPECT_EQ(area[0], -7.0);
}

TEST(HumanVocalTract, NonFiniteArticulatorsStayInRange) {
    Tract t;
    ASSERT_TRUE(t.compute(neutral()));
    Artic a;
    a.fill(std::numeric_limits<double>::quiet_NaN());
    // The result is deliberately not checked, since a shape made of NaN may or may not give a
    // usable frame. What matters is the sample limit and that nothing of it is left behind for the
    // next call.
    t.compute(a);
    EXPECT_LE(t.frame.samples.size(), 49u);
    // The next valid shape is measured as if nothing had happened.
    ASSERT_TRUE(t.compute(neutral()));
    EXPECT_EQ(t.frame.samples.size(), 49u);
    EXPECT_NEAR(t.frame.length, 17.17, 0.005);
}

TEST(HumanVocalTract, ComputeDoesNotAllocateOnceRunning) {
    Tract t;
    // This first call is made before counting starts, so that buffers which grow on first use have
    // already reached their size.
    t.compute(neutral());
    Artic a = neutral();
    a[Slot::jaw] = 2.0;
    a[Slot::dorsum] = 0.5;
    a[Slot::lateral] = 0.5;
    a[Slot::labiodental] = 0.8;
    // Counting starts only after the articulators are set up. The two calls below change the shape
    // and then return to rest, so neither direction may need new memory.
    testing_support::AllocationScope scope;
    t.compute(a);
    t.compute(neutral());
    EXPECT_EQ(scope.Count(), 0);
}
