/*
 * Checks that an OutlineIndex speeds up ray, projection and distance queries without changing
 * their results. The index groups segments into runs with bounding boxes, and build must be called
 * on the same polyline that is later queried. Each query runs once with and once without the index
 * on random outlines, and the results are compared bit by bit. Seeds are fixed, so a failure can
 * be repeated from the shape and query numbers it prints.
 */
#include "anatomy/geom/OutlineDistance.h"
#include "anatomy/geom/OutlineIndex.h"
#include "anatomy/geom/RayPolyline.h"
#include "anatomy/human/Projection.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using vocalith::OutlineIndex;
using vocalith::Point;
using vocalith::Polyline;

namespace {

// Compares the stored bytes, which is stricter than ==: 0.0 and −0.0 count as different, while two
// identical NaNs count as equal.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A wiggly open outline of `n` vertices on a coarse grid, so that vertices repeat, segments
// run parallel to the axes and rays pass exactly through vertices.
Polyline wiggle(std::mt19937& rng, std::size_t n) {
    // Steps are whole multiples of 0.25, which doubles hold exactly, so repeated vertices and
    // axis-parallel segments are exact and not just close.
    std::uniform_int_distribution<int> step(-3, 3);
    Polyline p;
    double x = 0.0, y = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        p.push(x, y);
        x += 0.25 * step(rng);
        y += 0.25 * step(rng);
    }
    return p;
}

// Points lie on the same 0.25 grid as the outlines, from −6 to 6, so they often fall exactly on a
// vertex or a segment.
Point grid_point(std::mt19937& rng) {
    std::uniform_int_distribution<int> g(-24, 24);
    return {0.25 * g(rng), 0.25 * g(rng)};
}

} // namespace

TEST(OutlineIndex, RunsCoverEverySegmentOnceWithBoxesAroundTheirVertices) {
    std::mt19937 rng(7);
    // The sizes include outlines with no segment at all (0 and 1 vertices) and neighbouring sizes
    // such as 8 and 9, where an error of one in splitting the runs would show.
    for (std::size_t n : {0u, 1u, 2u, 8u, 9u, 17u, 40u}) {
        const Polyline p = wiggle(rng, n);
        OutlineIndex index;
        index.build(p);
        std::size_t next = 0;
        for (std::size_t r = 0; r < index.runs(); ++r) {
            // Each run must start where the previous one ended, which rules out both gaps and
            // overlaps.
            EXPECT_EQ(index.first_segment(r), next);
            next = index.end_segment(r);
            const auto& b = index.box(r);
            // The end vertex is included because the last segment of the run, end − 1, finishes at
            // vertex end. A box without it could wrongly skip that segment.
            for (std::size_t v = index.first_segment(r); v <= index.end_segment(r); ++v) {
                EXPECT_LE(b.xmin, p.xs[v]);
                EXPECT_GE(b.xmax, p.xs[v]);
                EXPECT_LE(b.ymin, p.ys[v]);
                EXPECT_GE(b.ymax, p.ys[v]);
            }
        }
        // An outline of n vertices has n − 1 segments, and fewer than two vertices give none.
        EXPECT_EQ(next, n < 2 ? 0 : n - 1) << n;
    }
}

// The index only skips work: every query must give bit for bit what the plain scan gives,
// including ties at shared vertices and rays through vertices or along segments.
TEST(OutlineIndex, IndexedQueriesEqualThePlainScans) {
    std::mt19937 rng(11);
    std::array<double, 64> plain{}, fast{};
    for (int shape = 0; shape < 40; ++shape) {
        // Outlines grow from 5 to 122 vertices over the 40 shapes.
        Polyline p = wiggle(rng, 5 + static_cast<std::size_t>(shape) * 3);
        if (shape % 2 == 0) p.push(p.at(0)); // closed outline
        OutlineIndex index;
        index.build(p);
        std::vector<double> arc;
        vocalith::arc_lengths(p, arc);
        for (int q = 0; q < 60; ++q) {
            // Every fifth query starts on a vertex of the outline, where neighbouring segments are
            // equally near and the choice between them must not change.
            const Point o = q % 5 == 0 ? p.at(static_cast<std::size_t>(q) % p.size()) : grid_point(rng);
            // Every third ray is exactly horizontal, so on this grid it can run along segments and
            // through vertices. The others turn through nearly a full circle.
            const Point d = q % 3 == 0 ? Point{1.0, 0.0} : Point{std::cos(0.1 * q), std::sin(0.1 * q)};
            for (double tmax : {0.5, 3.0, 50.0}) {
                const std::size_t a = vocalith::ray_polyline(p, plain, o.x, o.y, d.x, d.y, tmax);
                const std::size_t b = vocalith::ray_polyline(p, fast, o.x, o.y, d.x, d.y, tmax, &index);
                ASSERT_EQ(a, b) << shape << "/" << q;
                for (std::size_t i = 0; i < a; ++i) EXPECT_TRUE(same_bits(plain[i], fast[i]));
            }

            const auto pa = vocalith::project_on(p, arc, o.x, o.y);
            // Arc, foot and segment number are compared as well as the distance, since a tie
            // settled in another order would leave the distance equal but change these.
            const auto pb = vocalith::project_on(p, arc, o.x, o.y, &index);
            EXPECT_TRUE(same_bits(pa.distance, pb.distance) &&
                        same_bits(pa.signed_distance, pb.signed_distance) && same_bits(pa.arc, pb.arc) &&
                        same_bits(pa.foot.x, pb.foot.x) && same_bits(pa.foot.y, pb.foot.y) &&
                        pa.segment == pb.segment)
                << shape << "/" << q;

            const double ea = vocalith::signed_outline_distance(p, o);
            EXPECT_TRUE(same_bits(ea, vocalith::signed_outline_distance(p, o, &index))) << shape << "/" << q;
            // With a limit: exact inside it (and for any point inside the outline), never below it
            // outside.
            const double limited = vocalith::signed_outline_distance(p, o, &index, 0.5);
            if (ea < 0.5)
                EXPECT_TRUE(same_bits(ea, limited)) << shape << "/" << q;
            else
                EXPECT_GE(limited, 0.5);
            // Projection distance has no sign, so here the limit applies equally on both sides of
            // the outline.
            const auto pl = vocalith::project_on(p, arc, o.x, o.y, &index, 0.5);
            if (pa.distance < 0.5)
                EXPECT_EQ(pl.segment, pa.segment);
            else
                EXPECT_GE(pl.distance, 0.5);
        }
    }
}

// Comparisons with NaN are false, so a box test must be written so that a false result leads to a
// search and not to a skip. The answers then match the plain scans.
TEST(OutlineIndex, NonNumbersAreSearchedNotSkipped) {
    Polyline p;
    // Twenty vertices zigzag between y = −1 and y = 1, enough for several boxes to take part.
    for (int i = 0; i < 20; ++i) p.push(i, (i % 2) * 2.0 - 1.0);
    OutlineIndex index;
    index.build(p);
    std::vector<double> arc;
    vocalith::arc_lengths(p, arc);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::array<double, 8> hits{};
    EXPECT_EQ(vocalith::ray_polyline(p, hits, nan, 0, 0, 1, 5, &index), 0u);
    EXPECT_TRUE(std::isinf(vocalith::project_on(p, arc, nan, 0, &index).distance));
    // Plain equality is enough here, and it also shows that the result is not NaN, because NaN
    // never equals itself.
    EXPECT_EQ(vocalith::signed_outline_distance(p, {nan, 0}, &index),
              vocalith::signed_outline_distance(p, {nan, 0}));
}
