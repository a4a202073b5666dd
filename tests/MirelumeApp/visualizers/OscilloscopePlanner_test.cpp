// The oscilloscope planned without a device: its span, gain and traces, the draw list with every
// 32-byte record, and the bytes of its vertex buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "visualizers/OscilloscopePlanner.h"

using namespace MirelumeApp;
using pen::BeamU;
using pen::Vec2;

namespace {

// Hands the planner fixed levels through a callback. Both values are captured by copy, so the
// lambda stays valid after this helper returns. The defaults give gain 1 and, with 320 pairs, a
// span of 179.
OscilloscopePlanner oscilloscopePlanner(float level = 0.5f, float speed = 0.5f) {
    return OscilloscopePlanner([level, speed] { return OscSettings::Levels{level, speed}; });
}

// The size fixes the pixel scale that the record checks rely on: the shorter side, 760, over 1080
// gives 0.7037037.
VizFrameInput oscilloscopeFrameWith(std::vector<VizFloatPair> scope) {
    VizFrameInput f;
    f.drawableSize = {1280, 760};
    f.scope = std::move(scope);
    return f;
}

// One cycle takes about 126 pairs (2 pi / 0.05), so 320 pairs hold roughly two and a half. The
// second channel is half the first, which keeps the two distinct.
std::vector<VizFloatPair> oscilloscopeSine(int pairs, float amplitude = 0.3f) {
    std::vector<VizFloatPair> s;
    for (int i = 0; i < pairs; ++i) {
        const float v = amplitude * std::sin(0.05f * static_cast<float>(i));
        s.push_back({v, v * 0.5f});
    }
    return s;
}

// Copies the raw bytes out as vertices of 8 bytes each, so the buffer's length has to be a
// multiple of 8. A plan without a vbuf gives an empty vector.
std::vector<Vec2> vbufOf(const VizFramePlan& plan) {
    const auto* w = plan.buffer("vbuf");
    std::vector<Vec2> v(w ? w->bytes.size() / 8 : 0);
    if (w) std::memcpy(v.data(), w->bytes.data(), w->bytes.size());
    return v;
}

// The reference points into the plan and lives no longer than it. at(0) throws if the plan has no
// pass, which fails the test instead of reading past the end.
const std::vector<VizPlanDraw>& draws(const VizFramePlan& plan) { return plan.passes.at(0).draws; }

} // namespace

TEST(OscilloscopePlanner, TheSpeedSetsTheSpanAndThePointCount) {
    struct Case {
        float speed;
        int span;
        int points;
    };
    // With 320 pairs, speed 0 spans them all and speed 1 spans 38; 0.5 lands midway at (320 + 38)
    // / 2 = 179. Speeds of -3 and 7 give the same as 0 and 1.
    const Case cases[] = {
        {0.5f, 179, 179}, {0.0f, 320, 320}, {1.0f, 38, 38}, {-3.0f, 320, 320}, {7.0f, 38, 38}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        auto p = oscilloscopePlanner(0.5f, c.speed);
        p.plan(oscilloscopeFrameWith(oscilloscopeSine(320)));
        EXPECT_EQ(p.span(), c.span);
        ASSERT_EQ(p.traces().size(), 1u);
        EXPECT_EQ(static_cast<int>(p.traces()[0].size()), c.points);
        EXPECT_FLOAT_EQ(p.traces()[0].front()[0], -1.0f);
        EXPECT_FLOAT_EQ(p.traces()[0].back()[0], 1.0f);
    }
    // 400 pairs at speed 0 span them all but draw at most 360 points.
    auto wide = oscilloscopePlanner(0.5f, 0.0f);
    // The cap matters to the buffer layout: three traces of 360 points fill vertices 0 to 1079,
    // and the resting line starts at 1080.
    wide.plan(oscilloscopeFrameWith(oscilloscopeSine(400)));
    EXPECT_EQ(wide.span(), 400);
    EXPECT_EQ(wide.traces()[0].size(), 360u);
}

TEST(OscilloscopePlanner, TheLevelSetsTheGainAndTheBeamSaturatesSoftly) {
    // Read before any plan call: the gain follows from the levels and needs no frame.
    EXPECT_FLOAT_EQ(oscilloscopePlanner().gain(), 1.0f);
    struct Case {
        float level;
        float gain;
    };
    // The gains fit 10^(2 * level - 1): level 0 gives 0.1, 0.5 gives 1 and 1 gives 10, while 7 is
    // held at the top. Speed 0 keeps all eight blocks in the window.
    for (const Case c : {Case{0.5f, 1.0f}, Case{0.0f, 0.1f}, Case{1.0f, 10.0f}, Case{7.0f, 10.0f}}) {
        auto p = oscilloscopePlanner(c.level, 0.0f);
        // Blocks of +0.5 and -0.5: mean 0, so the tracker stays at 0.
        std::vector<VizFloatPair> square;
        for (int i = 0; i < 320; ++i)
            square.push_back((i / 40) % 2 ? VizFloatPair{-0.5f, -0.5f} : VizFloatPair{0.5f, 0.5f});
        p.plan(oscilloscopeFrameWith(square));
        EXPECT_FLOAT_EQ(p.gain(), c.gain);
        float top = 0;
        for (const auto& v : p.traces()[0]) top = std::max(top, v[1]);
        // At level 0.5 the peak is tanh(0.5) * 0.8, about 0.37; at level 0 it is about 0.04. The
        // maximum is reached inside a block, so the steps between blocks don't decide it.
        EXPECT_NEAR(top, std::tanh(0.5f * c.gain) * 0.8f, 1e-6f) << c.level;
    }
    auto loud = oscilloscopePlanner(1.0f, 0.0f);
    std::vector<VizFloatPair> square;
    for (int i = 0; i < 320; ++i)
        square.push_back((i / 40) % 2 ? VizFloatPair{-0.5f, -0.5f} : VizFloatPair{0.5f, 0.5f});
    loud.plan(oscilloscopeFrameWith(square));
    float top = 0;
    for (const auto& v : loud.traces()[0]) top = std::max(top, v[1]);
    // This is 0.8 * tanh(5): gain 10 lifts the 0.5 samples to 5, yet the beam stays below 0.8.
    EXPECT_NEAR(top, 0.7999274f, 1e-6f);
}

TEST(OscilloscopePlanner, ASilentFirstWindowGivesOneFlatTraceAndNoRestingLine) {
    auto p = oscilloscopePlanner();
    // A window of zeros still counts as a window and is stored as a trace, unlike an empty scope,
    // which brings the resting line.
    const VizFramePlan& plan = p.plan(oscilloscopeFrameWith(std::vector<VizFloatPair>(320)));
    ASSERT_EQ(p.traces().size(), 1u);
    for (const auto& v : p.traces()[0]) ASSERT_EQ(v[1], 0.0f);
    // Graticule (inner, centre), then halo, body and core of the one trace.
    ASSERT_EQ(draws(plan).size(), 5u);
    for (const auto& d : draws(plan)) EXPECT_NE(d.bindings[0].offset, 1080u * 8u) << "no resting line";
    EXPECT_EQ(draws(plan)[2].vertexCount, 179);
}

TEST(OscilloscopePlanner, TheFrameIsPlannedRecordForRecord) {
    auto p = oscilloscopePlanner();
    const float ps = 0.7037037f;
    // No window yet: graticule and resting line.
    {
        const VizFramePlan& plan = p.plan(oscilloscopeFrameWith({}));
        ASSERT_EQ(draws(plan).size(), 3u);
        const auto& inner = draws(plan)[0];
        EXPECT_EQ(inner.pipeline, "osc_core");
        EXPECT_EQ(inner.bindings[0].name, "grid");
        EXPECT_EQ(inner.primitive, VizPlanPrimitive::line);
        EXPECT_EQ(inner.vertexStart, 0);
        EXPECT_EQ(inner.vertexCount, 24);
        EXPECT_EQ(pen::recordOf<BeamU>(inner), (BeamU{{0.32f, 0.48f, 0.82f, 1.0f}, 0.16f, 1.0f, 0, 0}));
        const auto& centre = draws(plan)[1];
        EXPECT_EQ(centre.vertexStart, 24);
        EXPECT_EQ(centre.vertexCount, 2);
        EXPECT_EQ(pen::recordOf<BeamU>(centre).alpha, 0.3f);
        const auto& rest = draws(plan)[2];
        EXPECT_EQ(rest.pipeline, "osc_core");
        EXPECT_EQ(rest.primitive, VizPlanPrimitive::lineStrip);
        EXPECT_EQ(rest.bindings[0].name, "vbuf");
        EXPECT_EQ(rest.bindings[0].offset, 1080u * 8u);
        EXPECT_EQ(rest.vertexCount, 2);
        const BeamU r = pen::recordOf<BeamU>(rest);
        EXPECT_FLOAT_EQ(r.alpha, 0.95f * 0.5f);
        EXPECT_FLOAT_EQ(r.size, 13.0f * ps);
        // The same 32 bytes at vertex and fragment index 1.
        ASSERT_EQ(rest.bindings.size(), 3u);
        EXPECT_EQ(rest.bindings[1].stage, VizPlanStage::vertex);
        EXPECT_EQ(rest.bindings[1].index, 1);
        EXPECT_EQ(rest.bindings[2].stage, VizPlanStage::fragment);
        EXPECT_EQ(rest.bindings[2].index, 1);
        EXPECT_EQ(rest.bindings[1].bytes, rest.bindings[2].bytes);
        const auto v = vbufOf(plan);
        // 8672 bytes are 1084 vertices: 1080 for the traces, two for the resting line and two
        // beyond it.
        ASSERT_EQ(v.size() * 8, 8672u);
        EXPECT_EQ(v[1080], (Vec2{-1, 0}));
        EXPECT_EQ(v[1081], (Vec2{1, 0}));
    }
    // Three windows: the traces packed newest first, fading by age.
    std::vector<std::vector<Vec2>> expected;
    for (int k = 0; k < 4; ++k) {
        const VizFramePlan& plan =
            p.plan(oscilloscopeFrameWith(oscilloscopeSine(320, 0.1f * static_cast<float>(k + 1))));
        // The first three rounds only fill the history. The fourth pushes the oldest window out,
        // so the checks see a full history that has already dropped a trace.
        if (k < 3) continue;
        ASSERT_EQ(p.traces().size(), 3u);
        ASSERT_EQ(draws(plan).size(), 2u + 9u);
        // Each older trace keeps 0.45 of the strength of the next newer one: 0.45 * 0.45 = 0.2025.
        const float ages[] = {1.0f, 0.45f, 0.2025f};
        const auto v = vbufOf(plan);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // Each trace takes three draws after the two of the graticule, so trace 1 has draws 5,
            // 6 and 7.
            const auto& halo = draws(plan)[2 + 3 * i];
            const auto& body = draws(plan)[3 + 3 * i];
            const auto& core = draws(plan)[4 + 3 * i];
            EXPECT_EQ(halo.pipeline, "osc_halo");
            EXPECT_EQ(body.pipeline, "osc_halo");
            EXPECT_EQ(core.pipeline, "osc_core");
            EXPECT_EQ(halo.primitive, VizPlanPrimitive::point);
            EXPECT_EQ(core.primitive, VizPlanPrimitive::lineStrip);
            // Traces are packed by their real length, not in slots of 360 points: the second
            // begins at byte 1432, the third at 2864.
            EXPECT_EQ(halo.bindings[0].offset, static_cast<std::size_t>(i) * 179 * 8);
            EXPECT_EQ(halo.vertexCount, 179);
            EXPECT_FLOAT_EQ(pen::recordOf<BeamU>(halo).alpha, 0.2f * ages[i]);
            EXPECT_FLOAT_EQ(pen::recordOf<BeamU>(halo).size, 13.0f * ps);
            EXPECT_FLOAT_EQ(pen::recordOf<BeamU>(body).alpha, 0.55f * ages[i]);
            EXPECT_FLOAT_EQ(pen::recordOf<BeamU>(body).size, 3.5f * ps);
            EXPECT_FLOAT_EQ(pen::recordOf<BeamU>(core).alpha, 0.95f * ages[i]);
            const auto& trace = p.traces()[static_cast<std::size_t>(i)];
            EXPECT_TRUE(std::equal(trace.begin(), trace.end(), v.begin() + i * 179));
        }
    }
}

TEST(OscilloscopePlanner, AShortWindowRedrawsTheStoredTracesUnchanged) {
    auto p = oscilloscopePlanner();
    for (int k = 0; k < 3; ++k)
        p.plan(oscilloscopeFrameWith(oscilloscopeSine(320, 0.2f + 0.1f * static_cast<float>(k))));
    // Held by value, so the next plan call can't change what it is compared with.
    const VizFramePlan before = p.plan(oscilloscopeFrameWith(oscilloscopeSine(320, 0.5f)));
    const float dc = p.dc();
    // Seven pairs are too few for a new window. Storing one would age the other traces and change
    // their alphas, which comparing the whole plans would show.
    const VizFramePlan after = p.plan(oscilloscopeFrameWith(oscilloscopeSine(7)));
    EXPECT_EQ(after, before);
    EXPECT_EQ(p.dc(), dc);
}

TEST(OscilloscopePlanner, NonFiniteSamplesCountAsSilence) {
    auto p = oscilloscopePlanner();
    // One channel is NaN and the other infinite, to cover both kinds. A NaN that got into a
    // running value would stay there, since any sum with NaN is NaN; hence the check on dc.
    std::vector<VizFloatPair> s(320, VizFloatPair{std::nanf(""), INFINITY});
    p.plan(oscilloscopeFrameWith(s));
    EXPECT_EQ(p.dc(), 0.0f);
    for (const auto& v : p.traces()[0]) ASSERT_EQ(v[1], 0.0f);
}

TEST(OscilloscopePlanner, AResetEmptiesTheTracesAndTheSameFramesPlanTheSameBytes) {
    auto a = oscilloscopePlanner(), b = oscilloscopePlanner();
    for (int k = 0; k < 5; ++k) {
        const auto f = oscilloscopeFrameWith(oscilloscopeSine(300 + k, 0.2f));
        // Planning changes a planner's state, so each one must be called exactly once per frame
        // for the two to stay in step.
        ASSERT_EQ(a.plan(f), b.plan(f));
    }
    a.reset();
    EXPECT_TRUE(a.traces().empty());
    EXPECT_EQ(a.dc(), 0.0f);
    EXPECT_EQ(draws(a.plan(oscilloscopeFrameWith({}))).size(), 3u) << "the resting line is back";
}
