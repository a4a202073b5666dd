// The outer wall's crossings kept for its leading stretch must give every line the very value a
// cast against the whole wall gives: while the tail moves, after the stretch or a line's origin
// moves, and where the plain cast's bounded list of crossings or a crossing at the origin
// decides the result.
#include "anatomy/geom/RayPolyline.h"
#include "anatomy/human/AreaLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using vocalith::AreaScratch;
using vocalith::KeptOuterCrossings;
using vocalith::Point;
using vocalith::Polyline;

namespace {

struct Cast {
    bool found = false;
    double to = 0.0;
};

Cast plainly(const Polyline& outer, Point o, Point d, double tmax) {
    AreaScratch sc;
    const std::size_t n = vocalith::ray_polyline(outer, sc.hits1, o.x, o.y, d.x, d.y, tmax);
    Cast c;
    c.found = n > 0;
    for (std::size_t i = 0; i < n; ++i) c.to = i == 0 ? sc.hits1[0] : std::min(c.to, sc.hits1[i]);
    return c;
}

bool same(const Cast& a, const Cast& b) {
    return a.found == b.found && (!a.found || std::memcmp(&a.to, &b.to, sizeof a.to) == 0);
}

Polyline join(const Polyline& stretch, const std::vector<Point>& tail) {
    Polyline p = stretch;
    for (Point q : tail) p.push(q);
    return p;
}

// A mouth-like wall: up the back, along a roof, then the tail (lips) in front.
Polyline roof(double velum) {
    Polyline p;
    p.push(-1.0, -6.0);
    p.push(-1.2, 2.0);
    p.push(-0.5, 4.0 + velum);
    for (int i = 0; i <= 10; ++i) p.push(0.6 * i, 5.0 + 0.4 * std::sin(0.5 * i));
    return p;
}

struct Line {
    Point o, d;
};

// `shift` moves the straight lines' origins, as the lips move the tract's front lines.
std::vector<Line> lines(double shift) {
    std::vector<Line> out;
    for (int i = 0; i < 12; ++i) out.push_back({{3.0, -5.0 + 0.7 * i + shift}, {-1.0, 0.0}});
    for (int i = 0; i <= 30; ++i) {
        const double a = (180.0 - 144.0 * i / 30.0) * 3.14159265358979 / 180.0;
        out.push_back({{2.0, 1.0}, {std::cos(a), std::sin(a)}});
    }
    for (int j = 0; j < 6; ++j) out.push_back({{6.1 + 0.1 * j, 2.0}, {0.0, 1.0}});
    return out;
}

} // namespace

TEST(KeptOuterCrossings, EveryLineEqualsTheWholeWallCastWhileTheTailOrTheStretchMoves) {
    KeptOuterCrossings kept;
    kept.reserve(64);
    AreaScratch sc;
    struct Step {
        const char* what;
        double velum;
        double lip; // how far the tail reaches up and back
    } steps[] = {
        {"first shape", 0.0, 0.0},       {"lips move", 0.0, 0.8},    {"lips move again", 0.0, -0.6},
        {"same shape again", 0.0, -0.6}, {"velum moves", 0.7, -0.6}, {"velum and lips", 0.2, 1.1},
    };
    for (const Step& st : steps) {
        const Polyline stretch = roof(st.velum);
        const std::vector<Point> tail = {{6.4, 5.2 + st.lip}, {6.9, 4.0 + st.lip}, {6.8, 2.5 - st.lip}};
        const Polyline outer = join(stretch, tail);
        const auto all = lines(0.3 * st.lip);
        kept.keep_stretch(outer, stretch.size());
        std::size_t found = 0, at_tail = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            Cast c;
            c.found = kept.nearest(outer, nullptr, i, all[i].o, all[i].d, 9.0, sc, c.to);
            const Cast want = plainly(outer, all[i].o, all[i].d, 9.0);
            EXPECT_TRUE(same(c, want)) << st.what << ", line " << i << ": " << c.to << " vs " << want.to;
            found += c.found ? 1 : 0;
            at_tail += same(plainly(stretch, all[i].o, all[i].d, 9.0), want) ? 0 : 1;
        }
        // The lines end on both the stretch and the tail.
        EXPECT_GT(found, all.size() / 2) << st.what;
        EXPECT_GT(at_tail, 2u) << st.what;
    }
}

TEST(KeptOuterCrossings, BoundedCrossingListsAndCrossingsAtTheOriginFollowThePlainCast) {
    // A zigzag across y = 0: every segment crosses a ray along it.
    auto zigzag = [](int from, int to) {
        std::vector<Point> v;
        for (int i = from; i < to; ++i) v.push_back({static_cast<double>(i), i % 2 == 0 ? -1.0 : 1.0});
        return v;
    };
    Polyline stretch;
    for (Point p : zigzag(0, 41)) stretch.push(p);
    struct Case {
        const char* what;
        std::vector<Point> tail;
        Point o, d;
    } cases[] = {
        // Past the scratch's room the plain cast never sees the nearest crossing, at the end.
        {"more crossings than room",
         [&] {
             auto t = zigzag(41, 71);
             t.push_back({-0.5, 1.0});
             t.push_back({-0.5, -1.0});
             return t;
         }(),
         {-1.0, 0.0},
         {1.0, 0.0}},
        {"fewer crossings than room", {{41.0, 1.0}, {-0.5, 1.0}, {-0.5, -1.0}}, {-1.0, 0.0}, {1.0, 0.0}},
        // Origins on a vertex of the stretch and on one of the tail: crossings at t = 0.
        {"origin on the stretch", {{41.0, 1.0}, {45.0, -1.0}}, {20.0, -1.0}, {0.0, 1.0}},
        {"origin on the tail", {{41.0, 1.0}, {45.0, -1.0}}, {45.0, -1.0}, {0.0, 1.0}},
        {"backwards from the origin", {{41.0, 1.0}, {45.0, -1.0}}, {10.5, 0.0}, {-1.0, -0.0}},
        {"no crossing", {{41.0, 1.0}, {45.0, 1.0}}, {0.0, 5.0}, {1.0, 0.0}},
    };
    for (const Case& c : cases) {
        const Polyline outer = join(stretch, c.tail);
        KeptOuterCrossings kept;
        AreaScratch sc;
        kept.keep_stretch(outer, stretch.size());
        const Cast want = plainly(outer, c.o, c.d, 100.0);
        for (int pass = 0; pass < 2; ++pass) { // made, then kept
            Cast got;
            got.found = kept.nearest(outer, nullptr, 3, c.o, c.d, 100.0, sc, got.to);
            EXPECT_TRUE(same(got, want))
                << c.what << ", pass " << pass << ": " << got.to << " vs " << want.to;
        }
    }
}
