// The koi's strips without a GPU: the body's width profile and the spline, the vertex counts and
// draw ranges of a frame, and one fish on a straight chain checked against the drawing's formulas
// (nose, widths along the body, fins, tail lobes).
#include "visualizers/KoiPondGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "visualizers/KoiPondPlanner.h"

namespace {

using namespace MirelumeApp;

KoiPoint mid(const KoiVertex& a, const KoiVertex& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
float apart(const KoiVertex& a, const KoiVertex& b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(KoiPondGeometry, TheBodyWidthProfilePassesItsKnotsAndEasesBetweenThem) {
    struct Case {
        float x, w;
    } cases[] = {{-1, 0.55f},    {0, 0.55f},     {0.04f, 0.80f},  {0.07f, 0.87f}, {0.10f, 0.94f},
                 {0.20f, 0.93f}, {0.34f, 1.00f}, {0.445f, 0.89f}, {0.55f, 0.78f}, {0.72f, 0.54f},
                 {0.86f, 0.26f}, {1.0f, 0.15f},  {3, 0.15f}};
    for (const Case& c : cases) EXPECT_NEAR(koiBodyWidthMul(c.x), c.w, 2e-6f) << c.x;
    // Smooth steps: flat at both knots of a segment.
    EXPECT_NEAR(koiBodyWidthMul(0.3401f), 1.0f, 1e-5f);
    EXPECT_NEAR(koiBodyWidthMul(0.5499f), 0.78f, 1e-5f);

    const KoiPoint p0{0, 0}, p1{1, 0.5f}, p2{2, 1.0f}, p3{3, 1.5f};
    EXPECT_EQ(koiCatmullRom(p0, p1, p2, p3, 0), p1);
    EXPECT_EQ(koiCatmullRom(p0, p1, p2, p3, 1), p2);
    const KoiPoint half = koiCatmullRom(p0, p1, p2, p3, 0.5f); // evenly spaced points: a straight line
    EXPECT_FLOAT_EQ(half.x, 1.5f);
    EXPECT_FLOAT_EQ(half.y, 0.75f);
}

TEST(KoiPondGeometry, FiveFishFillTheVertexBufferWithTwentyFiveRanges) {
    KoiPondPlanner p;
    p.drawableSizeWillChange({1280, 760});
    VizFrameInput f;
    f.time = 3;
    const KoiFramePlan& plan = p.plan(f);
    ASSERT_EQ(plan.vertices.size(), 640u);
    EXPECT_EQ(plan.vertices.size() * sizeof(KoiVertex), 10240u);
    EXPECT_EQ(KoiPondPlanner::vertexBufferBytes, 10240u);
    ASSERT_EQ(plan.ranges.size(), 25u);
    const std::uint32_t kinds[] = {0, 1, 1, 2, 2};
    const int counts[] = {100, 4, 4, 10, 10};
    int next = 0;
    for (std::size_t r = 0; r < plan.ranges.size(); ++r) {
        const KoiDrawRange& range = plan.ranges[r];
        EXPECT_EQ(range.fishIndex, static_cast<int>(r / 5)) << r;
        EXPECT_EQ(range.kind, kinds[r % 5]) << r;
        EXPECT_EQ(range.count, counts[r % 5]) << r;
        EXPECT_EQ(range.start, next) << r;
        next += range.count;
    }
    for (const KoiVertex& v : plan.vertices) {
        EXPECT_TRUE(std::abs(v.side) == 1.0f);
        EXPECT_GE(v.along, 0.0f);
        EXPECT_LE(v.along, 1.0f);
    }

    KoiStyle abstract;
    abstract.abstract = true;
    KoiPondPlanner bare(abstract);
    const KoiFramePlan& bodies = bare.plan(f);
    EXPECT_EQ(bodies.vertices.size(), 500u);
    ASSERT_EQ(bodies.ranges.size(), 5u);
    for (const KoiDrawRange& range : bodies.ranges) {
        EXPECT_EQ(range.kind, 0u);
        EXPECT_EQ(range.count, 100);
    }
    EXPECT_EQ(bodies.fishU.patchesOn, 0.0f);
    EXPECT_EQ(plan.fishU.patchesOn, 1.0f);
}

// One fish facing −x with its chain lying exactly along +x behind the head.
struct StraightFish {
    StraightFish() {
        fish.chain =
            OrvaneKit::KoiChain(KoiPondPlanner::chainConfig(), {0.3f, 0.5f}, -std::numbers::pi_v<float>);
        fish.sizeScale = 1.1f;
        fish.phase = 0.7f;
        fish.gaitEnv = 0.5f;
        fish.finPhase = 1.3f;
        fish.speedCurrent = 0.05f;
        geometry.build(fish, 2, 0.4f, style, vertices, ranges);
    }
    KoiStyle style;
    KoiFish fish;
    KoiFishGeometry geometry;
    std::vector<KoiVertex> vertices;
    std::vector<KoiDrawRange> ranges;
};

TEST(KoiPondGeometry, AStraightFishHasItsNoseWidthsFinsAndTailWhereTheFormulasPutThem) {
    StraightFish s;
    const KoiFishGeometry& g = s.geometry;
    ASSERT_EQ(s.vertices.size(), 128u);
    EXPECT_EQ(s.ranges.front(), (KoiDrawRange{2, 0, 0, 100}));
    EXPECT_EQ(s.ranges.back(), (KoiDrawRange{2, 2, 118, 10}));
    // The head joint is not displaced by the wave, so the first sample is the head.
    EXPECT_EQ(g.sample(0), (KoiPoint{0.3f, 0.5f}));
    // Half widths along the body are the shoulder's times the profile, exactly.
    const float shoulder = 1.1f * 0.0155f;
    for (int i = 0; i < 48; ++i) {
        const float x = (static_cast<float>(i / 4) + 0.25f * static_cast<float>(i % 4)) / 12.0f;
        EXPECT_EQ(g.sampleHalfWidth(i), shoulder * koiBodyWidthMul(x)) << i;
    }
    EXPECT_EQ(g.sampleHalfWidth(48), shoulder * 0.15f);

    // The nose: a short pair ahead of the first sample, 0.84 of its half width apart.
    const KoiPoint s0 = g.sample(0), s1 = g.sample(1);
    const float hw0 = g.sampleHalfWidth(0);
    const float d01 = std::sqrt((s1.x - s0.x) * (s1.x - s0.x) + (s1.y - s0.y) * (s1.y - s0.y));
    const KoiPoint dir{(s1.x - s0.x) / d01, (s1.y - s0.y) / d01};
    const KoiPoint nose{s0.x - 0.9f * hw0 * dir.x, s0.y - 0.9f * hw0 * dir.y};
    const KoiPoint p{0.42f * hw0 * -dir.y, 0.42f * hw0 * dir.x};
    EXPECT_EQ(s.vertices[0], (KoiVertex{nose.x + p.x, nose.y + p.y, 0, 1}));
    EXPECT_EQ(s.vertices[1], (KoiVertex{nose.x - p.x, nose.y - p.y, 0, -1}));
    EXPECT_LT(nose.x, 0.3f) << "ahead of the head, which faces −x";
    // Every sample's pair straddles it at its half width, with along = i / 48.
    for (int i = 0; i < 49; ++i) {
        const KoiVertex& a = s.vertices[static_cast<std::size_t>(2 + 2 * i)];
        const KoiVertex& b = s.vertices[static_cast<std::size_t>(3 + 2 * i)];
        EXPECT_NEAR(mid(a, b).x, g.sample(i).x, 1e-7f) << i;
        EXPECT_NEAR(mid(a, b).y, g.sample(i).y, 1e-7f) << i;
        EXPECT_NEAR(apart(a, b), 2 * g.sampleHalfWidth(i), 1e-7f) << i;
        EXPECT_EQ(a.along, static_cast<float>(i) / 48.0f);
        EXPECT_EQ(a.side, 1.0f);
        EXPECT_EQ(b.side, -1.0f);
    }

    // Fins: from the shoulders at 0.35 of the body, swept by α off the tangent, finLength long.
    const float vig = 0.4f;
    const KoiSpineSample at = g.sampleSmoothed(0.35f);
    const float alpha = 0.63f + 0.16f * (vig + 0.3f) * std::sin(0.8f * 0.7f + 1.3f - 0.35f);
    const float length = 1.1f * 0.03f;
    for (int f = 0; f < 2; ++f) {
        const float sigma = f == 0 ? 1.0f : -1.0f;
        const KoiVertex* v = &s.vertices[static_cast<std::size_t>(100 + 4 * f)];
        const KoiPoint n{-at.tangent.y, at.tangent.x};
        const KoiPoint root{at.position.x + 1.02f * sigma * at.halfWidth * n.x,
                            at.position.y + 1.02f * sigma * at.halfWidth * n.y};
        const KoiPoint d{std::sin(alpha) * at.tangent.x + sigma * std::cos(alpha) * n.x,
                         std::sin(alpha) * at.tangent.y + sigma * std::cos(alpha) * n.y};
        const KoiPoint dp{-d.y, d.x};
        const KoiPoint tip{root.x + length * d.x, root.y + length * d.y};
        EXPECT_EQ(v[0], (KoiVertex{root.x - 0.22f * length * dp.x, root.y - 0.22f * length * dp.y, 0, -1}));
        EXPECT_EQ(v[1], (KoiVertex{root.x + 0.22f * length * dp.x, root.y + 0.22f * length * dp.y, 0, 1}));
        EXPECT_EQ(v[2], (KoiVertex{tip.x - 0.066f * length * dp.x, tip.y - 0.066f * length * dp.y, 1, -1}));
        EXPECT_EQ(v[3], (KoiVertex{tip.x + 0.066f * length * dp.x, tip.y + 0.066f * length * dp.y, 1, 1}));
    }

    // Tail lobes: each centre line starts at the tail root swung sideways by S and ends a tail
    // length on, spread W to its side; the rows' widths follow (a, b) × W / 2.
    const KoiSpineSample tail = g.sampleSmoothed(1.0f);
    const KoiPoint n{-tail.tangent.y, tail.tangent.x};
    const float tailLength = 0.046f * 1.1f;
    const float burst = (0.045f * vig + 0.045f) * 1.4f;
    const float stretch = 1.0f + 0.35f * std::clamp((0.05f - 0.006f) / (burst - 0.006f), 0.0f, 1.0f);
    const float w = 2 * tail.halfWidth * 1.25f * stretch;
    const float swing =
        0.5f * tailLength * (0.25f + 0.75f * 0.5f) * 0.45f * (vig + 0.4f) * std::sin(0.7f - 6.6f - 0.35f);
    const float rowA[] = {0.05f, 0.55f, 1.0f, 0.82f, 0.48f}, rowB[] = {0.05f, 0.28f, 0.36f, 0.28f, 0.14f};
    for (int l = 0; l < 2; ++l) {
        const float sigma = l == 0 ? 1.0f : -1.0f;
        const KoiVertex* v = &s.vertices[static_cast<std::size_t>(108 + 10 * l)];
        const KoiPoint start{tail.position.x + swing * n.x, tail.position.y + swing * n.y};
        const KoiPoint end{tail.position.x + tailLength * tail.tangent.x + (swing + w * sigma) * n.x,
                           tail.position.y + tailLength * tail.tangent.y + (swing + w * sigma) * n.y};
        // Row 0 sits on the start; the last row's centre line point is the end.
        const float a0 = 0.5f * rowA[0] * w, b0 = 0.5f * rowB[0] * w;
        EXPECT_NEAR((v[0].x * b0 + v[1].x * a0) / (a0 + b0), start.x, 1e-6f);
        EXPECT_NEAR((v[0].y * b0 + v[1].y * a0) / (a0 + b0), start.y, 1e-6f);
        const float a4 = 0.5f * rowA[4] * w, b4 = 0.5f * rowB[4] * w;
        EXPECT_NEAR((v[8].x * b4 + v[9].x * a4) / (a4 + b4), end.x, 1e-6f);
        EXPECT_NEAR((v[8].y * b4 + v[9].y * a4) / (a4 + b4), end.y, 1e-6f);
        for (int r = 0; r < 5; ++r) {
            EXPECT_NEAR(apart(v[2 * r], v[2 * r + 1]), 0.5f * (rowA[r] + rowB[r]) * w, 1e-6f) << r;
            EXPECT_EQ(v[2 * r].along, 0.25f * static_cast<float>(r));
        }
        EXPECT_GT(end.x, tail.position.x) << "behind the body";
    }
}

TEST(KoiPondGeometry, SampleSmoothedInterpolatesBetweenSamplesAndClampsItsEnds) {
    StraightFish s;
    const KoiFishGeometry& g = s.geometry;
    const KoiSpineSample first = g.sampleSmoothed(-1), last = g.sampleSmoothed(2);
    EXPECT_EQ(first.position, g.sample(0));
    EXPECT_EQ(last.position, g.sample(48));
    EXPECT_EQ(last.halfWidth, g.sampleHalfWidth(48));
    const KoiSpineSample between = g.sampleSmoothed(10.5f / 48.0f);
    EXPECT_NEAR(between.position.x, (g.sample(10).x + g.sample(11).x) / 2, 1e-7f);
    EXPECT_NEAR(between.halfWidth, (g.sampleHalfWidth(10) + g.sampleHalfWidth(11)) / 2, 1e-7f);
    EXPECT_NEAR(std::hypot(between.tangent.x, between.tangent.y), 1.0f, 1e-6f);
    EXPECT_GT(between.tangent.x, 0.99f) << "down the body, toward +x";
}

} // namespace
