// The coral skin's planner without a GPU: grid sizes, the inject list and its caps, the records'
// values for the neutral patch, the fixed-rate step count, the pass order around seeds, resamples
// and resets, and frames carrying non-finite numbers.
#include "visualizers/CoralBloomPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;
using Kind = CoralPass::Kind;

// Only amplitude and pan are set. The empty braces zero the rest of the impulse, so a test that
// depends on another field has to set it itself.
OrvaneKit::VizImpulse coralGrain(float amplitude, float pan = 0.0f) {
    OrvaneKit::VizImpulse i{};
    i.amplitude = amplitude;
    i.pan = pan;
    return i;
}

// No grains, notes or touch, so the plan holds no inject pass. At the default 1/60 s the planner
// owes exactly three steps, which is where the three step passes in the expected lists come from.
VizFrameInput quietFrame(float dt = 1.0f / 60.0f) {
    VizFrameInput f;
    f.dt = dt;
    f.drawableSize = {1280, 760};
    f.quality = VizQuality::high;
    return f;
}

// Reports the first texture pair as made, as the tests that plan or read the grid need. That grid
// is 384 by 384, while quietFrame's drawable would ask for 384 by 228; plan() does not act on the
// difference, so no resample appears until a test calls gridChange() and allocated() itself.
CoralBloomPlanner madePlanner() {
    CoralBloomPlanner p;
    p.allocated(CoralBloomPlanner::initialGrid);
    return p;
}

std::vector<Kind> kinds(const CoralFramePlan& plan) {
    std::vector<Kind> out;
    for (const auto& pass : plan.passes) out.push_back(pass.kind);
    return out;
}

// The quality sets the long side (192, 288, 384 or 512) and the aspect sets the short one: 384 ×
// 760 / 1280 = 228. For 4000 by 100 the plain result would be 288 × 100 / 4000 = 7.2, so the floor
// of 96 takes over. An empty drawable gives a square, and a NaN width ends at the floor, as a very
// narrow one would.
TEST(CoralBloomPlanner, GridFollowsQualityAndAspect) {
    struct Case {
        VizQuality quality;
        VizSize size;
        CoralGrid grid;
    } cases[] = {
        {VizQuality::high, {1280, 760}, {384, 228}},        {VizQuality::high, {800, 600}, {384, 288}},
        {VizQuality::high, {600, 800}, {288, 384}},         {VizQuality::high, {0, 0}, {384, 384}},
        {VizQuality::low, {1280, 760}, {192, 114}},         {VizQuality::ultra, {1280, 760}, {512, 304}},
        {VizQuality::medium, {4000, 100}, {288, 96}}, // the short side never drops under 96
        {VizQuality::high, {std::nan(""), 760}, {96, 384}},
    };
    // The size is streamed instead of the quality, so rows that share a size are told apart by the
    // grid in the failure text.
    for (const auto& c : cases)
        EXPECT_EQ(CoralBloomPlanner::targetGrid(c.quality, c.size), c.grid)
            << c.size.width << "x" << c.size.height;
}

// The rate is 180 steps a second: 1/60 s gives 3 and 1/15 s gives 12, which is also the most one
// call returns. After 0.5 s 90 are owed and 12 run, and the 78 left are cut to 12, so a stall is
// followed by at most one more full batch.
TEST(CoralBloomPlanner, StepsRunAtAFixedRateWithACappedCarry) {
    struct Case {
        std::vector<float> dts;
        // What the last call returned, not the sum. In the row {0.5, 0} the second call gets no
        // time at all and still runs the 12 steps carried over.
        int lastSteps;
        float carry;
    } cases[] = {
        {{1.0f / 60.0f}, 3, 0.0f},
        {{1.0f / 15.0f}, 12, 0.0f},
        {{1.0f / 120.0f, 1.0f / 120.0f}, 2, 0.0f}, // 1.5, then 0.5 + 1.5
        {{0.5f}, 12, 12.0f},                       // 90 owed, 12 run, carry capped at 12
        {{0.5f, 0.0f}, 12, 0.0f},
        {{std::numeric_limits<float>::quiet_NaN()}, 6, 0.0f}, // counted as 1/30 s
        {{std::numeric_limits<float>::infinity()}, 6, 0.0f},
        {{-1.0f}, 0, 0.0f},
    };
    for (const auto& c : cases) {
        // A new planner for each row, because the carry of one row would change the step count of
        // the next.
        CoralBloomPlanner p = madePlanner();
        int steps = 0;
        for (float dt : c.dts) steps = p.takeSteps(dt);
        EXPECT_EQ(steps, c.lastSteps) << c.dts.front();
        // The carry is what remains after whole steps are taken from a float sum, so it is
        // compared with a tolerance while the step count must match exactly.
        EXPECT_NEAR(p.stepAccumulator(), c.carry, 1e-4f) << c.dts.front();
        EXPECT_LE(p.stepAccumulator(), 12.0f);
    }
}

// Thirty grains go in and 24 come out; the touch and the note follow them and are not squeezed out
// by the grain cap, which makes 26. The counter stops at 24, so neither dropped grains nor the
// touch and the note advance it.
TEST(CoralBloomPlanner, GrainsTouchAndNoteInjectInThatOrder) {
    CoralBloomPlanner p = madePlanner();
    VizFrameInput f = quietFrame();
    for (int i = 0; i < 30; ++i) f.impulses.push_back(coralGrain(0.9f));
    f.touch.active = true;
    f.touch.uv = {0.25f, 0.3f};
    f.touch.strength = 1.0f;
    f.noteOnsets.push_back({0, 60.0f, 1.0f, 1});
    const auto injects = p.buildInjects(f);
    ASSERT_EQ(injects.size(), 26u);
    EXPECT_EQ(p.injectCounter(), 24u);
    // 0.9 × 0.11 × 0.5 = 0.0495. The factor 0.5 is there for a lone grain too (0.055 at amplitude
    // 1 in the next test), so a crowded frame does not thin its grains.
    for (int i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(injects[i].amount, 0.9f * 0.11f * 0.5f) << i;
    // The touch lands exactly where the finger is, with no scatter, hence the exact comparison.
    EXPECT_EQ(injects[24].x, 0.25f);
    EXPECT_EQ(injects[24].y, 0.3f);
    EXPECT_NEAR(injects[24].amount, 0.675f, 1e-6f);
    EXPECT_EQ(injects[24].radius, 0.033f);
    // Note 60 sits in the middle between the ends the next test pins, 0.05 for note 30 and 0.95
    // for note 90. Its height does not come from the pitch alone, so it gets a wider tolerance.
    EXPECT_NEAR(injects[25].x, 0.5f, 1e-6f);
    EXPECT_NEAR(injects[25].y, 0.34141f, 0.004f);
    EXPECT_NEAR(injects[25].amount, 0.17325f, 1e-6f);
    EXPECT_NEAR(injects[25].radius, 0.03f, 1e-7f);
}

// Each row sends grains or a note through a new planner and checks the last inject. A grain must
// be above 0.02, not equal to it, and amplitudes over 1 count as 1, so 3.0 gives the same 0.11 ×
// 0.5 = 0.055 as 1.0. The chord row gives 1.8 × 0.11 = 0.198, four times 0.45 × 0.11, although six
// notes were reported.
TEST(CoralBloomPlanner, InjectPlacesAndAmounts) {
    struct Case {
        const char* what;
        std::vector<OrvaneKit::VizImpulse> grains;
        std::optional<VizNoteOnset> note;
        std::size_t count;
        // A y of -1 means the height is not compared; the note rows use it and rely on the lower
        // bound checked in the loop.
        CoralInject last;
        // Applies to x and y only. Amount and radius have their own, tighter limits below.
        float tolerance;
    } cases[] = {
        {"first grain, centred pan",
         {coralGrain(1.0f)},
         std::nullopt,
         1,
         {0.49414f, 0.69385f, 0.055f, 0.02f},
         0.004f},
        {"grain exactly at the gate", {coralGrain(0.02f)}, std::nullopt, 0, {}, 0},
        {"loud grain is capped at 1",
         {coralGrain(3.0f)},
         std::nullopt,
         1,
         {0.49414f, 0.69385f, 0.055f, 0.02f},
         0.004f},
        {"NaN amplitude is skipped", {coralGrain(std::nanf(""))}, std::nullopt, 0, {}, 0},
        {"low note", {}, VizNoteOnset{0, 30.0f, 1.0f, 1}, 1, {0.05f, -1, 0.17325f, 0.03f}, 1e-5f},
        {"high note", {}, VizNoteOnset{0, 90.0f, 1.0f, 1}, 1, {0.95f, -1, 0.17325f, 0.03f}, 1e-5f},
        {"chord of six counts as four",
         {},
         VizNoteOnset{0, 60.0f, 0.0f, 6},
         1,
         {0.5f, -1, 1.8f * 0.11f, 0.03f},
         1e-5f},
        {"NaN note is skipped", {}, VizNoteOnset{0, std::nanf(""), 1.0f, 1}, 0, {}, 0},
    };
    for (const auto& c : cases) {
        CoralBloomPlanner p = madePlanner();
        VizFrameInput f = quietFrame();
        f.impulses = c.grains;
        if (c.note) f.noteOnsets.push_back(*c.note);
        const auto injects = p.buildInjects(f);
        // Has to be an ASSERT: it leaves the test on a wrong count, before back() could be called
        // on an empty vector.
        ASSERT_EQ(injects.size(), c.count) << c.what;
        // Rows that expect nothing have no last inject to look at.
        if (c.count == 0) continue;
        const auto& got = injects.back();
        EXPECT_NEAR(got.x, c.last.x, c.tolerance) << c.what;
        if (c.last.y >= 0) {
            EXPECT_NEAR(got.y, c.last.y, c.tolerance) << c.what;
        }
        // Holds for grains and notes alike: no inject is placed closer than 0.05 to the edge at y
        // = 0.
        EXPECT_GE(got.y, 0.05f);
        EXPECT_NEAR(got.amount, c.last.amount, 1e-5f) << c.what;
        EXPECT_NEAR(got.radius, c.last.radius, 1e-7f) << c.what;
    }
}

// The sums are written out as base plus range times setting, so a changed range shows up as its
// own term: dv is 0.045 + 0.03 × 0.5 = 0.06, feed 0.039 and kill 0.0609.
TEST(CoralBloomPlanner, RecordsForTheNeutralPatch) {
    CoralBloomPlanner p = madePlanner();
    VizFrameInput f = quietFrame();
    f.time = 2.5;
    const CoralStepU step = p.stepUniforms(f);
    // The solver's own time unit, not the frame's 1/60 s. Frame time changes how many steps run,
    // not how large each one is.
    EXPECT_EQ(step.dt, 1.0f);
    EXPECT_FLOAT_EQ(step.du, 0.105f);
    EXPECT_FLOAT_EQ(step.dv, 0.045f + 0.03f * 0.5f);
    EXPECT_FLOAT_EQ(step.feed, 0.03f + 0.03f * 0.3f);
    EXPECT_FLOAT_EQ(step.kill, 0.06f + 0.003f * 0.3f);
    EXPECT_EQ(step.time, 2.5f);
    EXPECT_EQ(step.reserved, (std::array<float, 2>{0, 0}));
    const CoralPresentU present = p.presentUniforms(f);
    // Taken from the allocated grid of 384, not from the frame's drawable of 1280 by 760.
    EXPECT_FLOAT_EQ(present.texel[0], 1.0f / 384.0f);
    EXPECT_FLOAT_EQ(present.bloom, 0.0952f);
    EXPECT_FLOAT_EQ(present.edgeGlow, 5.6f);
    EXPECT_EQ(present.colorLow, (std::array<float, 4>{0.01f, 0.034f, 0.024f, 1}));
    EXPECT_EQ(present.colorEdge, (std::array<float, 4>{0.62f, 0.95f, 0.5f, 1}));
    EXPECT_EQ(present.brightness, 0.5f);
    EXPECT_EQ(present.vignette, 0.4f);
    // A NaN time becomes 0 in the record instead of reaching the shader.
    f.time = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(p.stepUniforms(f).time, 0.0f);
}

// Each row builds a planner state, plans one frame and compares the pass kinds, then walks the
// passes to check which texture each one touches. A resample needs an old field worth keeping: the
// pair must have been seeded and not reset since. Otherwise the pass is a seed.
TEST(CoralBloomPlanner, PassOrderAcrossSeedsResamplesAndResets) {
    struct Case {
        const char* what;
        bool seededFirst; // one frame ran before the grid change
        bool changeGrid;  // the grid changes before the planned frame
        bool resetFirst;
        std::vector<Kind> expected;
    } cases[] = {
        {"first frame seeds", false, false, false, {Kind::seed, Kind::step, Kind::step, Kind::step}},
        {"a quiet later frame only steps", true, false, false, {Kind::step, Kind::step, Kind::step}},
        {"grid change after a seeded frame resamples",
         true,
         true,
         false,
         {Kind::resample, Kind::step, Kind::step, Kind::step}},
        // Never seeded yet: the new pair is seeded, not filled from a field never written.
        {"grid change before the first frame seeds",
         false,
         true,
         false,
         {Kind::seed, Kind::step, Kind::step, Kind::step}},
        {"grid change after a reset seeds",
         true,
         true,
         true,
         {Kind::seed, Kind::step, Kind::step, Kind::step}},
        {"reset reseeds", true, false, true, {Kind::seed, Kind::step, Kind::step, Kind::step}},
    };
    for (const auto& c : cases) {
        CoralBloomPlanner p = madePlanner();
        // The texture of the pair that holds the field just now. It follows the planner from
        // outside, so the indices are checked against an independent count.
        int cur = 0;
        // Seed into 0, then three steps 0 to 1, 1 to 0, 0 to 1, so the field is in texture 1 when
        // the tested frame starts.
        if (c.seededFirst) cur = p.plan(quietFrame()).presentTexture;
        // Comes before the grid change on purpose: the allocation must then find a field already
        // given up, and seed the new pair.
        if (c.resetFirst) p.reset();
        // gridChange() only reports the wanted size; the planner takes it over when allocated() is
        // called, and starts the new pair at texture 0.
        if (c.changeGrid) {
            const auto change = p.gridChange(VizQuality::high, {600, 800});
            ASSERT_TRUE(change) << c.what;
            EXPECT_EQ(*change, (CoralGrid{288, 384}));
            p.allocated(*change);
            cur = 0;
        }
        const auto& plan = p.plan(quietFrame());
        EXPECT_EQ(kinds(plan), c.expected) << c.what;
        // Every pass writes the other texture of the pair, and the present reads the last one.
        for (const auto& pass : plan.passes) {
            // Only inject and step swap the pair. Seed and resample fill the current texture and
            // leave it current, so the first swap after them reads what they wrote.
            if (pass.kind == Kind::inject || pass.kind == Kind::step) {
                EXPECT_EQ(pass.read, cur) << c.what;
                EXPECT_EQ(pass.write, 1 - cur) << c.what;
                cur = 1 - cur;
            } else {
                EXPECT_EQ(pass.write, cur) << c.what;
            }
        }
        EXPECT_EQ(plan.presentTexture, cur) << c.what;
    }
}

// All grains of a frame share one inject pass. Seed writes 0, the inject goes 0 to 1 and the three
// steps 1 to 0, 0 to 1, 1 to 0, so the present reads 0.
TEST(CoralBloomPlanner, InjectPassPrecedesStepsAndTheCounterSurvivesAReset) {
    CoralBloomPlanner p = madePlanner();
    VizFrameInput f = quietFrame();
    f.impulses = {coralGrain(0.5f), coralGrain(0.5f)};
    const auto& plan = p.plan(f);
    EXPECT_EQ(kinds(plan), (std::vector<Kind>{Kind::seed, Kind::inject, Kind::step, Kind::step, Kind::step}));
    EXPECT_EQ(plan.presentTexture, 0);
    p.reset();
    EXPECT_EQ(p.injectCounter(), 2u);
    // A 384 by 384 drawable at high quality wants the grid already held, so there is nothing to
    // change; the reset has not made the planner forget its grid.
    EXPECT_FALSE(p.gridChange(VizQuality::high, {384, 384}));
}

// Two planners get the same 90 frames and must agree on each whole plan. A random source, a clock,
// or state shared between instances would make them drift apart. Notes come at frames 0, 20, 40,
// 60 and 80, and grain amplitudes climb from 0.1 to 0.59 and start over.
TEST(CoralBloomPlanner, ReplaysPlanTheSameBytes) {
    CoralBloomPlanner a = madePlanner(), b = madePlanner();
    for (int k = 0; k < 90; ++k) {
        VizFrameInput f = quietFrame();
        f.time = k / 60.0;
        f.impulses = {coralGrain(0.1f + 0.01f * static_cast<float>(k % 50), -0.5f)};
        if (k % 20 == 0) f.noteOnsets.push_back({1, 48.0f + static_cast<float>(k % 24), 0.7f, 1});
        ASSERT_EQ(a.plan(f), b.plan(f)) << k;
    }
}

} // namespace

namespace {

// Without a compute encoder nothing ran: the field shown stays the one before the frame, and a
// resample waits for the next frame.
TEST(CoralBloomPlanner, SkippedComputePassesKeepTheFieldAndTheResample) {
    // The first plan leaves the field in texture 1. The new pair of 192 by 114 starts at 0, so the
    // field to go back to after the skip is texture 0.
    CoralBloomPlanner p = madePlanner();
    p.plan(quietFrame());
    p.allocated(*p.gridChange(VizQuality::low, {1280, 760}));
    // Must stay a reference. computeSkipped() corrects the planner's own plan, and the check after
    // it sees that only through this reference; a copy would still say 1.
    const auto& skipped = p.plan(quietFrame());
    ASSERT_EQ(kinds(skipped).front(), Kind::resample);
    ASSERT_EQ(skipped.presentTexture, 1); // three steps from texture 0
    p.computeSkipped();
    EXPECT_EQ(skipped.presentTexture, 0);
    EXPECT_TRUE(p.resamplePending());
    // The skipped frame must not use up the resample: had it been counted as done, this plan would
    // step a new pair that was never filled.
    EXPECT_EQ(kinds(p.plan(quietFrame())).front(), Kind::resample);
}

} // namespace
