// The trace skin planned without a device: the dry lane's scrolling min/max columns, the output
// lane's auto-gained traces, the flash, and the draw list with its records and vertex bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "visualizers/TracePlanner.h"

using namespace MirelumeApp;
using pen::BeamU;
using pen::Vec2;

namespace {

// Both windows are taken by value and moved into the frame: scope feeds the output lane, scopeDry
// the dry lane. The rest of the frame keeps its defaults, so a test changes only what it is about.
// The 1280 x 760 drawable matters for sizes given in pixels, such as the stroke size checked
// further down.
VizFrameInput traceFrame(std::vector<VizFloatPair> scope, std::vector<VizFloatPair> dry) {
    VizFrameInput f;
    f.drawableSize = {1280, 760};
    f.scope = std::move(scope);
    f.scopeDry = std::move(dry);
    return f;
}

// Both channels carry the same value, so a mix of the two equals either one. The phase advances
// 0.11 radians per pair, about 57 pairs to a cycle, and the first pair is 0.
std::vector<VizFloatPair> traceSine(int pairs, float amplitude) {
    std::vector<VizFloatPair> s;
    for (int i = 0; i < pairs; ++i) {
        const float v = amplitude * std::sin(0.11f * static_cast<float>(i));
        s.push_back({v, v});
    }
    return s;
}

// The index counts vertices, not bytes: a Vec2 is two floats, hence the stride of 8. Copying the
// bytes out avoids reading floats through a byte pointer. Nothing is bounds-checked, and the plan
// must hold a buffer named "vbuf".
Vec2 vertexAt(const VizFramePlan& plan, std::size_t index) {
    Vec2 v;
    std::memcpy(&v, plan.buffer("vbuf")->bytes.data() + index * 8, 8);
    return v;
}

} // namespace

// The history is 360 columns of {min, max}. The first usable window fills it with zeros and then
// pushes its own three columns in at the right, so 357 zeros remain in front.
TEST(TracePlanner, TheFirstDryWindowLaysSilenceThenAppendsThreeColumnsOfItsThirds) {
    TracePlanner p;
    // Mono values 1 … 8 (as stereo pairs of equal channels), times 0.1.
    std::vector<VizFloatPair> dry;
    for (int i = 1; i <= 8; ++i) dry.push_back({0.1f * static_cast<float>(i), 0.1f * static_cast<float>(i)});
    p.plan(traceFrame({}, dry));
    const auto& h = p.dryLane().history;
    ASSERT_EQ(h.size(), 360u);
    for (std::size_t i = 0; i < 357; ++i) ASSERT_EQ(h[i], (Vec2{0, 0})) << i;
    // Copied out as a plain float because the next plan moves the lane's dc, while v() must go on
    // giving the values as they were stored under the first window.
    const float dc = p.dryLane().dc;
    // The mean of 0.1 … 0.8 is 3.6 / 8 = 0.45. The dc starts at 0 and moves 0.006 of the way there
    // in one frame, giving 0.0027.
    EXPECT_FLOAT_EQ(dc, 0.006f * 0.45f);
    // Ranges of 2, 2 and 4 pairs.
    const auto v = [&](int i) { return dry[static_cast<std::size_t>(i)].first - dc; };
    // The window is cut at 0, 2, 4 and 8, so the last column takes the remainder of 8 / 3. The
    // values rise, so the first of a range is its minimum and the last its maximum.
    EXPECT_EQ(h[357], (Vec2{v(0), v(1)}));
    EXPECT_EQ(h[358], (Vec2{v(2), v(3)}));
    EXPECT_EQ(h[359], (Vec2{v(4), v(7)}));
    // The envelope holds the largest value after the dc is removed: 0.8 - 0.0027 = 0.7973.
    EXPECT_FLOAT_EQ(p.dryLane().peakEnv, v(7));
    // A second window scrolls by three more; the peak decays unless beaten.
    p.plan(traceFrame({}, traceSine(9, 0.01f)));
    EXPECT_EQ(p.dryLane().history.size(), 360u);
    // Column 357 has moved left by three to 354 with its numbers untouched: stored columns are not
    // recomputed when the dc changes later.
    EXPECT_EQ(p.dryLane().history[354], (Vec2{v(0), v(1)}));
    // The new window peaks near 0.01, far below 0.7973, so the envelope falls by its factor for
    // one frame, to about 0.7961.
    EXPECT_FLOAT_EQ(p.dryLane().peakEnv, v(7) * 0.9985f);
    // A window of 7 pairs moves nothing.
    const auto before = p.dryLane().history;
    // Loud on purpose: if a window this short were read at all, its 0.5 would show in the columns.
    p.plan(traceFrame({}, traceSine(7, 0.5f)));
    EXPECT_EQ(p.dryLane().history, before);
}

// Thirty equal pairs give columns whose minimum and maximum coincide. Without a least height such
// a column would be a line of no length and would vanish.
TEST(TracePlanner, AFlatColumnStillDrawsAStrokeOfOneHundredthAndDryColumnsAreALineList) {
    TracePlanner p;
    const VizFramePlan& plan =
        p.plan(traceFrame({}, std::vector<VizFloatPair>(30, VizFloatPair{0.2f, 0.2f})));
    const auto& d = plan.passes.at(0).draws;
    // Graticule, resting line, dry columns.
    ASSERT_EQ(d.size(), 4u);
    const auto& columns = d[3];
    EXPECT_EQ(columns.pipeline, "trace_core");
    EXPECT_EQ(columns.primitive, VizPlanPrimitive::line);
    // Two vertices, low and high, for each of the 360 columns.
    EXPECT_EQ(columns.vertexCount, 720);
    EXPECT_EQ(columns.bindings[0].offset, 0u) << "after the (no) traces";
    const BeamU r = pen::recordOf<BeamU>(columns);
    EXPECT_EQ(r.color, (pen::Color{1.0f, 0.72f, 0.3f, 1.0f}));
    EXPECT_FLOAT_EQ(r.alpha, 0.85f * 0.8f);
    // The factor 0.7037037 equals 760 / 1080, so the size follows the drawable height set in
    // traceFrame.
    EXPECT_FLOAT_EQ(r.size, 9.0f * 0.7037037f);
    for (std::size_t i = 0; i < 360; ++i) {
        const Vec2 lo = vertexAt(plan, 2 * i), hi = vertexAt(plan, 2 * i + 1);
        // Dividing by 359, not 360, puts column 0 exactly at -1 and column 359 exactly at +1.
        ASSERT_FLOAT_EQ(lo[0], 2.0f * static_cast<float>(i) / 359.0f - 1.0f);
        ASSERT_EQ(lo[0], hi[0]);
        ASSERT_NEAR(hi[1] - lo[1], 0.01f, 1e-6f) << i;
    }
}

// With both windows empty, draw 2 is the resting line, and its alpha shows the flash directly. One
// onset of velocity 1 and count 1 gives 0.525, and the boost is 1 + 0.25 x 0.525 = 1.13125.
TEST(TracePlanner, AnOnsetOnADarkFrameFlashesByItsVelocityAndCount) {
    TracePlanner p;
    VizFrameInput f = traceFrame({}, {});
    f.noteOnsets = {{0, 60, 1.0f, 1}};
    const VizFramePlan& plan = p.plan(f);
    EXPECT_FLOAT_EQ(p.noteFlash(), 0.525f);
    EXPECT_FLOAT_EQ(p.flashBoost(), 1.13125f);
    EXPECT_FLOAT_EQ(pen::recordOf<BeamU>(plan.passes[0].draws[2]).alpha, 0.85f * 0.5f * 1.13125f);
    // The onset has to go before the next plan, or the flash would be struck again instead of
    // decaying to 0.462.
    f.noteOnsets.clear();
    p.plan(f);
    EXPECT_FLOAT_EQ(p.noteFlash(), 0.525f * 0.88f) << "per frame, whatever the dt";
}

// Three frames in a row show that empty windows build nothing up: no history is laid, no trace is
// added, and the plan stays at three draws.
TEST(TracePlanner, EmptyWindowsDrawOnlyTheGraticuleAndTheRestingLine) {
    TracePlanner p;
    for (int k = 0; k < 3; ++k) {
        const VizFramePlan& plan = p.plan(traceFrame({}, {}));
        const auto& d = plan.passes.at(0).draws;
        ASSERT_EQ(d.size(), 3u);
        EXPECT_EQ(d[0].bindings[0].name, "grid");
        EXPECT_EQ(d[0].vertexCount, 24);
        EXPECT_EQ(d[1].vertexStart, 24);
        EXPECT_EQ(d[1].vertexCount, 2);
        EXPECT_EQ(pen::recordOf<BeamU>(d[0]), (BeamU{{0.3f, 0.62f, 0.7f, 1.0f}, 0.12f, 1.0f, 0, 0}));
        EXPECT_EQ(pen::recordOf<BeamU>(d[1]).alpha, 0.22f);
        // The resting line has its own place at vertex 2160, byte 17280, so it never overlaps the
        // traces and columns written from the start of the buffer.
        EXPECT_EQ(d[2].bindings[0].offset, 2160u * 8u);
        EXPECT_EQ(d[2].primitive, VizPlanPrimitive::lineStrip);
        EXPECT_EQ(pen::recordOf<BeamU>(d[2]).color, (pen::Color{0.3f, 1.0f, 0.65f, 1.0f}));
        EXPECT_EQ(vertexAt(plan, 2160), (Vec2{-1, 0}));
        EXPECT_EQ(vertexAt(plan, 2161), (Vec2{1, 0}));
        // 17312 bytes are 2164 vertices of 8 bytes. The size holds even though these frames write
        // only the resting line's two.
        EXPECT_EQ(plan.buffer("vbuf")->bytes.size(), 17312u);
    }
}

// Five frames go in, one silent and four with a sine, but three traces are kept. A silent window
// still counts as a window: it becomes a flat trace and takes the place of the resting line.
TEST(TracePlanner, OutputTracesAreGainedSmoothedTwiceAndFadeByAge) {
    TracePlanner p;
    // Output silent, dry present: flat traces at 0 rather than the resting line.
    p.plan(traceFrame(std::vector<VizFloatPair>(320), traceSine(320, 0.4f)));
    ASSERT_EQ(p.sumLane().traces.size(), 1u);
    for (const auto& v : p.sumLane().traces[0]) ASSERT_EQ(v[1], 0.0f);
    for (int k = 0; k < 3; ++k) p.plan(traceFrame(traceSine(320, 0.3f), traceSine(320, 0.4f)));
    const VizFramePlan& plan = p.plan(traceFrame(traceSine(320, 0.3f), traceSine(320, 0.4f)));
    const auto& d = plan.passes.at(0).draws;
    // Graticule 2, dry columns 1, then halo and core per trace.
    ASSERT_EQ(d.size(), 3u + 6u);
    for (int i = 0; i < 3; ++i) {
        // Index 0 is the brightest trace and each older one has half the alpha: 1, 0.5, 0.25. The
        // core alphas are therefore 0.85, 0.425 and 0.2125.
        const float a = std::pow(0.5f, static_cast<float>(i));
        const auto& halo = d[3 + 2 * i];
        const auto& core = d[4 + 2 * i];
        EXPECT_EQ(halo.pipeline, "trace_halo");
        EXPECT_EQ(halo.primitive, VizPlanPrimitive::point);
        // Each trace fills 320 vertices of 8 bytes, so they start at bytes 0, 2560 and 5120, and
        // the dry columns at 7680.
        EXPECT_EQ(halo.bindings[0].offset, static_cast<std::size_t>(i) * 320 * 8);
        EXPECT_FLOAT_EQ(pen::recordOf<BeamU>(halo).alpha, 0.28f * a);
        EXPECT_FLOAT_EQ(pen::recordOf<BeamU>(core).alpha, 0.85f * a);
        EXPECT_EQ(core.primitive, VizPlanPrimitive::lineStrip);
    }
    // The traces stay within the lane and the dry columns follow the three traces.
    for (std::size_t t = 0; t < 3; ++t)
        for (const auto& v : p.sumLane().traces[t]) ASSERT_LE(std::fabs(v[1]), 0.3f);
    EXPECT_EQ(d[2].bindings[0].offset, 3u * 320u * 8u);
}

// The two planners get equal frames and must give equal plans, so a plan may depend only on the
// frames and the planner's own state. The output window's length changes from frame to frame, the
// dry level climbs from silence, and one onset brings the flash into the comparison.
TEST(TracePlanner, AResetEmptiesBothLanesAndTheSameFramesPlanTheSameBytes) {
    TracePlanner a, b;
    for (int k = 0; k < 6; ++k) {
        auto f = traceFrame(traceSine(300 + k, 0.2f), traceSine(310, 0.1f * static_cast<float>(k)));
        if (k == 2) f.noteOnsets.push_back({1, 60, 0.5f, 2});
        ASSERT_EQ(a.plan(f), b.plan(f));
    }
    a.reset();
    EXPECT_TRUE(a.dryLane().history.empty());
    EXPECT_TRUE(a.sumLane().traces.empty());
    EXPECT_EQ(a.sumLane().dc, 0.0f);
    EXPECT_EQ(a.noteFlash(), 0.0f);
    // Nine pairs alone give three columns, so a full 360 here means the silent history was laid
    // afresh after the reset.
    a.plan(traceFrame({}, traceSine(9, 0.1f)));
    EXPECT_EQ(a.dryLane().history.size(), 360u) << "the paper is laid again";
}
