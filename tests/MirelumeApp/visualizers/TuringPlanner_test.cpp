// The Turing pattern's planner without a GPU: the grid by quality and shape, the steps from the
// accumulator, the pattern's kind, drops from notes and the pointer, the threshold, seeding and
// carrying the state over, guards against frame values that are not finite, and the record bytes.
#include "visualizers/TuringPlanner.h"
#include "AppTestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

using app_test::kNaN;

// Everything but the time step keeps its default. The grid is not part of this frame: the tests
// hand it to the planner through allocated().
VizFrameInput turingFrame(float dt = 1.0f / 60) {
    VizFrameInput f;
    f.dt = dt;
    return f;
}

// The longer side gets the quality's edge, here 64, 65, 87 or 130 cells, and the shorter side
// follows the drawable's proportions, rounded, with a floor of 64.
TEST(TuringPlanner, TheGridFollowsQualityAndShape) {
    struct Case {
        VizQuality quality;
        VizSize size;
        TuringGrid grid;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // At high, 1280 x 760 would give 87 x 760 / 1280 = 51.7 and is lifted to 64; at ultra, 130 x
    // 760 / 1280 = 77.2 gives 77. A size without a positive side falls back to a square. An
    // infinite or not-a-number width counts as the short side, so the height gets the full edge.
    const Case cases[] = {
        {VizQuality::low, {1, 1}, {64, 64}},
        {VizQuality::medium, {1, 1}, {65, 65}},
        {VizQuality::high, {1, 1}, {87, 87}},
        {VizQuality::ultra, {1, 1}, {130, 130}},
        // The shorter side is never under the smallest edge.
        {VizQuality::high, {1280, 760}, {87, 64}},
        {VizQuality::high, {760, 1280}, {64, 87}},
        {VizQuality::ultra, {1280, 760}, {130, 77}},
        {VizQuality::ultra, {1000, 900}, {130, 117}},
        {VizQuality::ultra, {1200, 1000}, {130, 108}}, // 108.33
        {VizQuality::ultra, {1040, 1000}, {130, 125}}, // 125 exactly
        {VizQuality::ultra, {2080, 1930}, {130, 121}}, // 120.625 rounds up
        {VizQuality::high, {0, -5}, {87, 87}},
        {VizQuality::high, {inf, 300}, {64, 87}},
        {VizQuality::high, {kNaN, 300}, {64, 87}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TuringPlanner::targetGrid(c.quality, c.size), c.grid)
            << c.size.width << " x " << c.size.height;
    // Exactly half a cell rounds away from zero: 130 × 0.5 + 0.5 of 130 is 65.5 → 66.
    EXPECT_EQ(TuringPlanner::targetGrid(VizQuality::ultra, {2600, 1310}).height, 66);
}

// Steps accrue at 360 per second of frame time: 6 for a sixtieth, 12 for a thirtieth. Whole steps
// are taken from the accumulator and the rest waits for later frames.
TEST(TuringPlanner, StepsComeFromTheAccumulatorAtMost24) {
    TuringPlanner a;
    // Ten frames in a row, because rounding in the running sum would show as a frame with 5 or 7
    // steps.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.plan(turingFrame(1.0f / 60)).steps, 6) << i;
    TuringPlanner b;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(b.plan(turingFrame(1.0f / 30)).steps, 12) << i;
    TuringPlanner c;
    EXPECT_EQ(c.plan(turingFrame(1.0f)).steps, 24);
    // A full second would be 360 steps. The frame runs 24 and keeps just 24 more, so a long stall
    // is not worked off over many frames.
    EXPECT_EQ(c.stepAccumulator(), 24.0f);
    // 24 left over plus 6 new make 30: the frame runs 24 and 6 remain.
    EXPECT_EQ(c.plan(turingFrame(1.0f / 60)).steps, 24);
    EXPECT_NEAR(c.stepAccumulator(), 6.0f, 1e-4f);
    // A time step that is negative or not finite counts as no time at all. If it reached the
    // accumulator, a single NaN would stay in the sum for good. Each value gets a new planner so
    // nothing carries over between them.
    for (float bad : {-1.0f, kNaN, std::numeric_limits<float>::infinity()}) {
        TuringPlanner d;
        const auto& plan = d.plan(turingFrame(bad));
        EXPECT_EQ(plan.steps, 0) << bad;
        EXPECT_EQ(d.stepAccumulator(), 0.0f) << bad;
        EXPECT_EQ(plan.step.advect, 0.0f) << bad;
    }
}

// Structure picks feed and kill together, and brightness lowers the threshold. Both inputs are
// held to 0 … 1, so 2 acts as 1 and -1 as 0, and a structure that is not a number acts as 0.
TEST(TuringPlanner, StructureSetsThePatternAndBrightnessTheThreshold) {
    struct Case {
        float structure, feed, kill;
    };
    for (const Case c : {Case{0, 0.029f, 0.0565f}, Case{1, 0.033f, 0.0585f}, Case{2, 0.033f, 0.0585f},
                         Case{-1, 0.029f, 0.0565f}, Case{kNaN, 0.029f, 0.0565f}}) {
        TuringPlanner p;
        auto f = turingFrame();
        f.patch.structure = c.structure;
        const auto& step = p.plan(f).step;
        EXPECT_FLOAT_EQ(step.feed, c.feed) << c.structure;
        EXPECT_FLOAT_EQ(step.kill, c.kill) << c.structure;
    }
    struct Light {
        float brightness, threshold;
    };
    // The threshold runs in a straight line from 0.2 down to 0.12: brightness 0.5 gives 0.2 - 0.5
    // x 0.08 = 0.16.
    for (const Light c : {Light{0, 0.2f}, Light{1, 0.12f}, Light{3, 0.12f}, Light{0.5f, 0.16f}}) {
        TuringPlanner p;
        auto f = turingFrame();
        f.patch.brightness = c.brightness;
        EXPECT_FLOAT_EQ(p.plan(f).present.threshold, c.threshold) << c.brightness;
    }
}

// Pitch sets a drop's horizontal place: 36 maps to 0.06 and 84 to 0.94, so 60, halfway, lands on
// 0.5. Higher notes stay at 0.94 rather than leaving the picture.
TEST(TuringPlanner, NotesAndThePointerDropInk) {
    EXPECT_FLOAT_EQ(TuringPlanner::noteDropCenter(36, 0.5f)[0], 0.06f);
    EXPECT_FLOAT_EQ(TuringPlanner::noteDropCenter(84, 0.5f)[0], 0.94f);
    EXPECT_FLOAT_EQ(TuringPlanner::noteDropCenter(100, 0.5f)[0], 0.94f);
    const auto c = TuringPlanner::noteDropCenter(60, 1.0f);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.3414063f);
    TuringPlanner p;
    auto f = turingFrame(1.0f / 60);
    // Three onsets in one frame yield one drop, placed by the loudest, which is pitch 60 at
    // velocity 1. That is why its centre equals c.
    f.noteOnsets = {{0, 60, 0.4f, 1}, {1, 60, 1.0f, 1}, {2, 48, 0.2f, 1}};
    f.touch.active = true;
    f.touch.uv = {0.2f, 0.7f};
    f.touch.strength = 0.5f;
    const auto& plan = p.plan(f);
    ASSERT_EQ(plan.injectCount, 2u) << "the pointer's drop and one for the loudest note";
    // The pointer's drop comes first and its amount scales with the frame time: (1 / 60) x 30 x
    // 0.07 = 0.035. A held pointer thus adds ink at the same rate whatever the frame rate.
    EXPECT_EQ(plan.injects[0], (TuringInject{0.2f, 0.7f, (1.0f / 60) * 30 * 1.0f * 0.07f, 0.03f}));
    EXPECT_EQ(plan.injects[1], (TuringInject{0.5f, c[1], 1.6f * 0.3f, 1.6f * 0.016f}));
    auto g = turingFrame();
    g.noteOnsets = {{0, kNaN, 1.0f, 1}};
    EXPECT_EQ(p.plan(g).injectCount, 0u) << "a note that is not finite drops nothing";
    // The record array has a fixed place for each drop. Slots beyond injectCount are put back to
    // their defaults, which also keeps the byte comparison in the replay test meaningful.
    EXPECT_EQ(p.plan(g).injects[1], TuringInject{}) << "no record is left from an earlier frame";
}

// Drift is a speed times dt. With cloudTexture at 1 and no grain energy it is 0.048 x 0.1 =
// 0.0048.
TEST(TuringPlanner, GrainsAndTheCloudMakeItDrift) {
    TuringPlanner p;
    auto f = turingFrame(0.1f);
    f.patch.cloudTexture = 1;
    f.impulses.assign(10, OrvaneKit::VizImpulse{});
    for (auto& i : f.impulses) i.amplitude = 2.0f; // counted as 1 each
    EXPECT_FLOAT_EQ(p.plan(f).step.advect, (0.02f + 0.028f) * 0.1f) << "the grain energy of the frame before";
    // The energy moves 0.3 of the way from 0 towards 1 after this frame's drift is worked out, so
    // the grains first show in the next frame: (0.048 + 0.055 x 0.3) x 0.1 = 0.00645.
    EXPECT_FLOAT_EQ(p.grainEnergy(), 1.0f * 0.3f);
    EXPECT_FLOAT_EQ(p.plan(f).step.advect, (0.048f + 0.055f * 0.3f) * 0.1f);
    f.touch.active = true;
    // The two components are checked apart: the broken one becomes 0 while the other still drags.
    f.touch.delta = {0.01f, kNaN};
    const auto& step = p.plan(f).step;
    EXPECT_EQ(step.dragGain, 0.0034f);
    EXPECT_EQ(step.dragDeltaU, 0.01f);
    EXPECT_EQ(step.dragDeltaV, 0.0f);
    EXPECT_EQ(step.dragRadius, 0.068f);
}

// Seeding writes a new pattern, resampling copies the old one onto a new grid. Each flag is raised
// for one plan and then drops, and a frame never asks for both here.
TEST(TuringPlanner, SeedingCarryingOverAndReset) {
    TuringPlanner p;
    p.allocated(TuringPlanner::targetGrid(VizQuality::high, {1, 1}));
    EXPECT_EQ(p.grid(), (TuringGrid{87, 87}));
    // A copy, not a reference, since the variable is assigned again from later plans.
    auto plan = p.plan(turingFrame());
    EXPECT_TRUE(plan.seed);
    EXPECT_FALSE(plan.resample);
    EXPECT_FALSE(p.plan(turingFrame()).seed);
    // Landscape to portrait: the sides swap and the pattern is carried over, not reseeded.
    p.allocated(TuringPlanner::targetGrid(VizQuality::high, {1280, 760}));
    // Two reallocations with no plan between them still lead to a single resample, and the planner
    // reports the last grid it was given.
    p.allocated(TuringPlanner::targetGrid(VizQuality::high, {760, 1280}));
    EXPECT_EQ(p.grid(), (TuringGrid{64, 87}));
    plan = p.plan(turingFrame());
    EXPECT_TRUE(plan.resample);
    EXPECT_FALSE(plan.seed);
    EXPECT_FALSE(p.plan(turingFrame()).resample);
    p.reset();
    plan = p.plan(turingFrame());
    EXPECT_TRUE(plan.seed);
    EXPECT_FALSE(plan.resample);
    EXPECT_EQ(p.grid(), (TuringGrid{64, 87})) << "a reset keeps the grid";
    // A grid that was never seeded is not carried over: its successor is seeded.
    TuringPlanner fresh;
    fresh.allocated({87, 87});
    fresh.allocated({87, 64});
    plan = fresh.plan(turingFrame());
    EXPECT_TRUE(plan.seed);
    EXPECT_FALSE(plan.resample);
    // The plan above had seeded this planner, but the reset cancels that. The new grid therefore
    // starts from a seed even though an earlier grid held a pattern.
    fresh.reset();
    fresh.allocated({64, 87});
    plan = fresh.plan(turingFrame());
    EXPECT_TRUE(plan.seed);
    EXPECT_FALSE(plan.resample);
}

// The records are compared as raw bytes, so the order of their fields, their padding and their
// total size are all fixed by this test. Moving a field breaks it even if every value is right.
TEST(TuringPlanner, RecordBytesAndReplay) {
    TuringPlanner p;
    auto f = turingFrame(1.0f / 60);
    // 3.25 is exact in both double and float, so narrowing the time cannot upset the byte
    // comparison.
    f.time = 3.25;
    f.touch.active = true;
    f.touch.uv = {0.25f, 0.75f};
    f.touch.delta = {0.002f, -0.001f};
    const auto& plan = p.plan(f);
    // Sixteen floats, 64 bytes. Feed, kill and advect are taken from the plan itself because other
    // tests check their values; here only their places count.
    const float expected[16] = {
        1,       0.16f, 0.08f, plan.step.feed, plan.step.kill, 3.25f,  plan.step.advect,
        0.0034f, 0.25f, 0.75f, 0.002f,         -0.001f,        0.068f, 0,
        0,       0};
    EXPECT_EQ(std::memcmp(&plan.step, expected, 64), 0);
    const float present[12] = {0.16f, 0.85f, 0.14f, 0, 0.055f, 0.055f, 0.058f, 1, 0.955f, 0.95f, 0.94f, 1};
    EXPECT_EQ(std::memcmp(&plan.present, present, 48), 0);
    // A frame can carry a pointer drop and a note drop together, so the buffer must hold at least
    // two records.
    EXPECT_GE(TuringPlanner::injectBufferBytes, 2 * sizeof(TuringInject));

    TuringPlanner a, b;
    for (int i = 0; i < 50; ++i) {
        // The frames mix two time steps, a note on each eleventh frame and a pointer that moves
        // from frame 31 on, so the accumulator and both kinds of drop take part in the replay.
        auto g = turingFrame(i % 7 == 0 ? 1.0f / 30 : 1.0f / 60);
        g.time = i / 60.0;
        if (i % 11 == 0) g.noteOnsets = {{0, 40.0f + float(i), 0.6f, 1}};
        g.touch.active = i > 30;
        g.touch.uv = {0.01f * float(i), 0.5f};
        const auto& pa = a.plan(g);
        const auto& pb = b.plan(g);
        ASSERT_EQ(std::memcmp(&pa.step, &pb.step, sizeof pa.step), 0);
        // The whole array is compared, including slots past injectCount.
        ASSERT_EQ(std::memcmp(pa.injects.data(), pb.injects.data(), sizeof pa.injects), 0);
        ASSERT_EQ(pa.steps, pb.steps);
    }
}

} // namespace
