// The fractal tree's planner without a GPU: the default tree, taps and drags, the planted trees'
// jitters, the four-tree limit, idle planting, depth by quality and while growing, the stroke
// vertices byte for byte, the wind and the breath, and the vertex budget.
#include "visualizers/FractalTreePlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::FractalTreeSegment;
using OrvaneKit::VizQuality;

// No time is set: growth, wind, easing and the idle wait all build up from dt, so a test advances
// the forest by calling plan repeatedly or with one large dt.
VizFrameInput frame(float dt = 1.0f / 60.0f, VizQuality quality = VizQuality::high) {
    VizFrameInput f;
    f.dt = dt;
    f.quality = quality;
    return f;
}

// The delta is left at its default, so a drag in these tests shows only as a change of place
// between calls. The generation tells one touch from the next and also feeds the planted tree's
// jitters.
VizTouchState touch(bool active, float x, float y, std::uint32_t generation) {
    VizTouchState t;
    t.active = active;
    t.uv = {x, y};
    t.generation = generation;
    return t;
}

// The tree is planted on the release, so both calls are needed, with one generation. No plan runs
// between them, so no time passes.
void tap(FractalTreePlanner& p, float x, std::uint32_t generation) {
    p.updateTouch(touch(true, x, 0.5f, generation));
    p.updateTouch(touch(false, x, 0.5f, generation));
}

// Room for a whole frame, reused: the frames a test only advances write here.
std::span<TreeVertex> scratch() {
    // Every caller shares this storage and the next plan overwrites it; a test that reads its
    // vertices takes its own from buffer().
    static std::vector<TreeVertex> vertices(FractalTreePlanner::maxVertices);
    return vertices;
}
std::vector<TreeVertex> buffer() { return std::vector<TreeVertex>(FractalTreePlanner::maxVertices); }

TEST(FractalTreePlanner, StartsWithTheDefaultTreeFromTheCommonRoot) {
    FractalTreePlanner p;
    ASSERT_EQ(p.trees().size(), 1u);
    const auto& t = p.trees()[0].params;
    EXPECT_FLOAT_EQ(t.startAngle, std::numbers::pi_v<float> / 2);
    EXPECT_NEAR(t.angleA, 24.0f * std::numbers::pi_v<float> / 180.0f, 1e-6f);
    EXPECT_NEAR(t.angleB, 17.0f * std::numbers::pi_v<float> / 180.0f, 1e-6f);
    EXPECT_FLOAT_EQ(t.ratioA, 0.82f);
    EXPECT_FLOAT_EQ(t.ratioB, 0.67f);
    EXPECT_NEAR(t.curlBias, 11.0f * std::numbers::pi_v<float> / 180.0f, 1e-6f);
    // The common root sits near the bottom, and a trunk of 0.58 straight up from there would end
    // at -0.28.
    EXPECT_EQ(p.style().origin, (OrvaneKit::Point2{0.0f, -0.86f}));
    EXPECT_FLOAT_EQ(p.style().trunkLength, 0.58f);
    p.drawableSizeWillChange({1280, 760});
    EXPECT_EQ(p.uniforms(), (TreeU{1280.0f / 760.0f, 0.92f, 0, 0}));
}

TEST(FractalTreePlanner, ATapPlantsATreeTurnedTowardItsPlaceWithJittersFromItsGeneration) {
    FractalTreePlanner p;
    p.updateTouch(touch(true, 0.75f, 0.7f, 1));
    p.updateTouch(touch(true, 0.76f, 0.71f, 1)); // moved 0.014: still a tap
    p.updateTouch(touch(false, 0.76f, 0.71f, 1));
    ASSERT_EQ(p.trees().size(), 2u);
    const auto& d = p.style().defaultParams;
    const auto& t = p.trees()[1].params;
    // The start angle is a quarter turn plus (x - 0.5) times a quarter turn: 0.75 gives 1.5708 +
    // 0.3927. The place is where the finger went down; the release at 0.76 would have given 1.979.
    EXPECT_NEAR(t.startAngle, 1.9634954f, 1e-6f);
    // The jitters are taken against the default tree: angle A loses about 5.8 degrees, angle B
    // gains about 2.8, and ratio A falls from 0.82 to about 0.783.
    EXPECT_NEAR(t.angleA - d.angleA, -0.1010936f, 0.003f);
    EXPECT_NEAR(t.angleB - d.angleB, 0.0490874f, 0.003f);
    EXPECT_NEAR(t.ratioA, 0.7834375f, 0.003f);
    EXPECT_NEAR(t.ratioB, 0.6531250f, 0.003f);
    EXPECT_NEAR(t.curlBias - d.curlBias, -0.1069014f, 0.003f);
    EXPECT_EQ(p.trees()[1].growthElapsed, 0.0f);

    FractalTreePlanner again;
    // This tap is at height 0.5 instead of 0.7 and does not drift, yet the trees are equal, so
    // only the x of the press and the generation shape a tree.
    tap(again, 0.75f, 1);
    EXPECT_EQ(again.trees()[1], p.trees()[1]) << "the same generation and place plant the same tree";
}

TEST(FractalTreePlanner, ADragPlantsNothingAndLeavesNineTenthsOfItsBend) {
    FractalTreePlanner p;
    VizFrameInput f = frame();
    f.touch = touch(true, 0.5f, 0.5f, 3);
    p.plan(f, scratch());
    // The finger travels 0.29 to the right over the loop, far more than a tap may move, and each
    // plan lets the bend follow it.
    for (int k = 0; k < 30; ++k) {
        f.touch = touch(true, 0.5f + 0.01f * static_cast<float>(k), 0.5f, 3);
        p.plan(f, scratch());
    }
    // The push is kept before the release, because the lean that stays is nine tenths of the bend
    // at that moment.
    const float push = p.pushEnv();
    EXPECT_GT(push, 0.05f);
    p.updateTouch(touch(false, 0.8f, 0.5f, 3));
    EXPECT_EQ(p.trees().size(), 1u);
    EXPECT_FLOAT_EQ(p.restLean(), 0.9f * push);
    // Released, the bend settles on the lean it left.
    f.touch = touch(false, 0.8f, 0.5f, 3);
    // Five seconds are enough for the bend to ease onto its lean, and they stay short of the ten
    // idle seconds that would plant a tree.
    for (int k = 0; k < 300; ++k) p.plan(f, scratch());
    EXPECT_NEAR(p.pushEnv(), 0.9f * push, 1e-4f);
}

TEST(FractalTreePlanner, AtMostFourTreesTheOldestDroppedFirst) {
    FractalTreePlanner p;
    for (std::uint32_t g = 1; g <= 3; ++g) tap(p, 0.2f * static_cast<float>(g), g);
    ASSERT_EQ(p.trees().size(), 4u);
    EXPECT_EQ(p.trees()[0].params, p.style().defaultParams);
    // A copy is needed, since the taps below drop this tree from the list.
    const auto firstTap = p.trees()[1];
    tap(p, 0.9f, 4);
    tap(p, 0.1f, 5);
    ASSERT_EQ(p.trees().size(), 4u);
    for (const auto& t : p.trees()) {
        // The default tree and three taps fill the four places, so the fourth tap drops the
        // default tree and the fifth drops the first tap's.
        EXPECT_NE(t.params, p.style().defaultParams);
        EXPECT_NE(t.params, firstTap.params);
    }
}

TEST(FractalTreePlanner, TenIdleSecondsPlantTheFirstAutomaticGeneration) {
    FractalTreePlanner p;
    int frames = 0;
    // The limit of 1000 frames ends the loop if no tree is ever planted, and the size check below
    // then reports it.
    while (p.trees().size() == 1 && frames < 1000) {
        p.plan(frame(), scratch());
        ++frames;
    }
    ASSERT_EQ(p.trees().size(), 2u);
    // Ten seconds of 1/60 s steps are 600 frames; summing rounded floats may move the planting by
    // one.
    EXPECT_NEAR(frames, 600, 1);
    EXPECT_EQ(p.idleSpawnSeq(), 1u);
    // This turns the start angle back into the x it came from: x = (angle - pi/2) / (pi/2) + 0.5.
    const float uvX =
        (p.trees()[1].params.startAngle - std::numbers::pi_v<float> / 2) / (std::numbers::pi_v<float> / 2) +
        0.5f;
    EXPECT_NEAR(uvX, 0.17578f, 0.004f);
    FractalTreePlanner direct;
    // Automatic trees go by the same rule as tapped ones, with a generation counted up from their
    // own base. The x was recovered through float arithmetic, so the trees are compared within a
    // tolerance instead of exactly.
    direct.spawnTree(uvX, FractalTreePlanner::idleGenerationBase + 1);
    EXPECT_NEAR(direct.trees()[1].params.angleA, p.trees()[1].params.angleA, 1e-6f);
    EXPECT_NEAR(direct.trees()[1].params.curlBias, p.trees()[1].params.curlBias, 1e-6f);
    // A tap restarts the ten seconds.
    for (int k = 0; k < 300; ++k) p.plan(frame(), scratch());
    tap(p, 0.5f, 9);
    // Without the tap the wait would be 300 + 550 = 850 frames, enough for another automatic tree.
    // Counted from the tap it is 550, so only the tapped tree joins the two already there.
    for (int k = 0; k < 550; ++k) p.plan(frame(), scratch());
    EXPECT_EQ(p.trees().size(), 3u);
}

// Fully grown, the effective depth equals the tier's depth, and the geometry leaves out the level
// at a whole effective depth: a full tree shows depths 0 to tier - 1.
TEST(FractalTreePlanner, FullTreesStayWithinTheirQualitysDepth) {
    struct Case {
        VizQuality quality;
        std::size_t atMost;   // the tier's whole binary tree
        std::size_t segments; // what a full tree shows
    };
    // A binary tree with depths 0 to d has 2^(d+1) - 1 segments. Low goes to depth 9: 1023 for the
    // whole tree, 511 with the last level left out. Medium goes to 11, and high and ultra both to
    // 12.
    for (const Case c : {Case{VizQuality::low, 1023, 511}, Case{VizQuality::medium, 4095, 2047},
                         Case{VizQuality::high, 8191, 4095}, Case{VizQuality::ultra, 8191, 4095}}) {
        SCOPED_TRACE(static_cast<int>(c.quality));
        FractalTreePlanner p;
        const std::size_t n = p.plan(frame(3.0f, c.quality), scratch()); // past the 2.8 s ramp: full
        // A segment is two triangles of three vertices, so the count is always a multiple of six.
        EXPECT_EQ(n % 6, 0u);
        EXPECT_LE(n / 6, c.atMost);
        EXPECT_EQ(n / 6, c.segments);
    }
}

TEST(FractalTreePlanner, AFreshTreeShowsFourLevelsAndTheFifthAtHalfAlpha) {
    FractalTreePlanner p;
    auto out = buffer();
    // The tiny step leaves the tree practically at the start of its growth, where the effective
    // depth is about 4.5: depths 0 to 3 are 1 + 2 + 4 + 8 = 15 whole segments, and the 16 at depth
    // 4 get half of the 0.92 alpha.
    const std::size_t n = p.plan(frame(1e-6f), out);
    ASSERT_EQ(n, (15u + 16u) * 6u);
    std::size_t full = 0, half = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::abs(out[i].a - 0.92f) < 1e-5f) ++full;
        // The tolerance is wider here because even the tiny step has already moved the growing
        // level's alpha a little.
        if (std::abs(out[i].a - 0.46f) < 1e-3f) ++half;
    }
    EXPECT_EQ(full, 15u * 6u);
    EXPECT_EQ(half, 16u * 6u);
}

TEST(FractalTreePlanner, ASegmentBecomesSixStrokeVerticesColouredAndWidenedByDepth) {
    FractalTreePlanner p;
    std::vector<TreeVertex> out(12);
    // One segment sits at depth 0 and one at depth 12 of a tier of 12, the two ends of the colour
    // range.
    const std::vector<FractalTreeSegment> segments{{{0, 0}, {0, 1}, {0, 1}, 0, 1.0f},
                                                   {{1, 1}, {2, 1}, {1, 0}, 12, 0.5f}};
    ASSERT_EQ(p.writeVertices(segments, 12, 0, out), 12u);
    const float w0 = 0.014f; // trunk: the offset (-dir.y, dir.x) * w points left
    const TreeVertex trunkExpected[6] = {
        {-w0, 0, 1, 0, 0.30f, 0.22f, 0.14f, 0.92f}, {w0, 0, -1, 0, 0.30f, 0.22f, 0.14f, 0.92f},
        {-w0, 1, 1, 0, 0.30f, 0.22f, 0.14f, 0.92f}, {w0, 0, -1, 0, 0.30f, 0.22f, 0.14f, 0.92f},
        {w0, 1, -1, 0, 0.30f, 0.22f, 0.14f, 0.92f}, {-w0, 1, 1, 0, 0.30f, 0.22f, 0.14f, 0.92f}};
    // The stroke is two triangles that share a diagonal, so vertices 1 and 3 are the same corner,
    // as are 2 and 5. The side is +1 on the left edge and -1 on the right.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)], trunkExpected[i]) << i;
    // The twig at the tier's depth: twig colour, half alpha, half width 0.014 * 0.86^12.
    EXPECT_NEAR(out[6].y - 1.0f, 0.0022914f, 1e-6f);
    // This segment runs along +x, so its offset is purely in y: the left edge lies above the line
    // and the right edge below it.
    EXPECT_NEAR(out[7].y - 1.0f, -0.0022914f, 1e-6f);
    EXPECT_FLOAT_EQ(out[6].r, 0.94f);
    EXPECT_FLOAT_EQ(out[6].g, 0.92f);
    EXPECT_FLOAT_EQ(out[6].b, 0.86f);
    EXPECT_FLOAT_EQ(out[6].a, 0.46f);
    // Deep twigs never fall below the minimum half width.
    std::vector<FractalTreeSegment> deep{{{0, 0}, {1, 0}, {1, 0}, 40, 1.0f}};
    // At depth 40 the width rule would give 0.014 * 0.86^40, about 0.00003, so the minimum of
    // 0.0014 takes over.
    p.writeVertices(deep, 12, 0, out);
    EXPECT_FLOAT_EQ(out[0].y, 0.0014f);
}

TEST(FractalTreePlanner, WritesAtMostTheBuffersVertices) {
    FractalTreePlanner p;
    std::vector<FractalTreeSegment> many(40000, FractalTreeSegment{{0, 0}, {0, 1}, {0, 1}, 3, 1.0f});
    std::vector<TreeVertex> out(FractalTreePlanner::maxVertices + 60);
    // 40,000 segments would need 240,000 vertices. The buffer has 60 to spare beyond the limit, so
    // it is the limit that stops the writing and not the span.
    EXPECT_EQ(p.writeVertices(many, 12, 0, out), FractalTreePlanner::maxVertices);
    std::vector<TreeVertex> small(10);
    // Only whole strokes are written: ten places hold one stroke of six, and the other four are
    // left alone.
    EXPECT_EQ(p.writeVertices(many, 12, 0, small), 6u) << "nor more than the span holds";
    // Four full trees of the highest quality fit.
    for (std::uint32_t g = 1; g <= 3; ++g) tap(p, 0.3f * static_cast<float>(g), g);
    auto full = buffer();
    const std::size_t n = p.plan(frame(3.0f), full);
    EXPECT_LE(n, FractalTreePlanner::maxVertices);
    // Four full trees of 4095 segments come to 98,280 vertices. The bound here is 49,152, about
    // half of that, and catches a forest cut short by the limit.
    EXPECT_GT(n, 4u * 6u * 2048u);
}

TEST(FractalTreePlanner, SilenceSwaysAt41PercentAndTheBreathFollowsVoicesIn4Point5Seconds) {
    FractalTreePlanner p;
    // A quarter of the 28 s wind period: the sway is at its crest.
    for (int k = 0; k < 420; ++k) p.plan(frame(), scratch());
    // After 420 frames, or 7 s, the sine is at 1, so the wind equals its amplitude: 41 percent of
    // 3.9 degrees, about 1.6 degrees.
    EXPECT_NEAR(p.wind(), 0.41f * 3.9f * std::numbers::pi_v<float> / 180.0f, 2e-5f);

    FractalTreePlanner q;
    VizFrameInput f = frame();
    f.voices = {{0, 1, 60.0f, 0.6f, true}, {1, 2, 64.0f, 0.5f, true}};
    // 270 frames are 4.5 s, exactly one time constant, so the breath has covered 1 - 1/e, about 63
    // percent, of the way to the summed energy of 1.1.
    for (int k = 0; k < 270; ++k) q.plan(f, scratch());
    EXPECT_NEAR(q.breatheEnv(), 1.1f * (1.0f - std::exp(-1.0f)), 2e-3f);
    // The total stops at 1.6 where the plain sum is 2.4. In the next check a negative energy
    // counts as nothing instead of pulling the sum down to -0.7.
    EXPECT_FLOAT_EQ(FractalTreePlanner::totalVoiceEnergy({{0, 1, 60, 1.5f, true}, {1, 1, 60, 0.9f, true}}),
                    1.6f);
    EXPECT_FLOAT_EQ(FractalTreePlanner::totalVoiceEnergy({{0, 1, 60, -1.0f, true}, {1, 1, 60, 0.3f, true}}),
                    0.3f);
}

TEST(FractalTreePlanner, NonFiniteFrameValuesDoNotPoisonTheForest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FractalTreePlanner p;
    VizFrameInput f = frame(nan);
    f.voices = {{0, 1, 60.0f, nan, true}, {1, 2, 64.0f, 0.5f, true}};
    f.touch = touch(true, nan, 0.5f, 1);
    auto out = buffer();
    // Several frames are needed because an eased value feeds on its previous one: a NaN let in
    // once would stay in every later frame.
    for (int k = 0; k < 10; ++k) p.plan(f, out);
    EXPECT_NEAR(p.trees()[0].growthElapsed, 10.0f / 30.0f, 1e-5f) << "a NaN dt counts as 1/30 s";
    EXPECT_TRUE(std::isfinite(p.breatheEnv()));
    EXPECT_TRUE(std::isfinite(p.pushEnv()));
    const std::size_t n = p.plan(f, out);
    // With no vertices the loop below would pass without checking anything.
    ASSERT_GT(n, 0u);
    for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(std::isfinite(out[i].x) && std::isfinite(out[i].y)) << i;
}

} // namespace
