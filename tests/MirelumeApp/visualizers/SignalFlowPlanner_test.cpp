// The signal-flow skin's planner without a GPU: the records' layout, ribbons and label quads, the
// clock, the envelopes and bell, the wire styles, dashes and comets, every block's drawing in the
// cases that show its rules, the layout and pulses across flavour, size and reset, and the plan of
// three draws that a replay repeats byte for byte.
#include "visualizers/SignalFlowPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::NodeID;
using OrvaneKit::Point2;
using OrvaneKit::WireID;
using Wire = OrvaneKit::SignalFlowLayout::Wire;
using Node = OrvaneKit::SignalFlowLayout::Node;

// Drives SignalFlowPlanner without a GPU and reads back the vertices, envelopes, pulses and plan
// it makes. encode() takes its step from the difference between frame times, moves the envelopes,
// bell and pulses, and fills three vertex lists that become one draw each. Many tests skip
// encode() and call a single drawing method on a hand-made node or wire, with levels set through
// env(); those methods append, so clearVertices() has to run before a fresh count. Captions are
// looked up in one atlas, built on first use and shared by the tests.
const SignalFlowAtlasImage& atlas() {
    static const SignalFlowAtlasImage image = *SignalFlowLabelAtlas::buildDefault();
    return image;
}

// An empty optional makes a planner without captions. The size is set here because the drawing
// tests measure in layout().unit, which has to be above 0 before they start.
SignalFlowPlanner sizedFlow(bool withAtlas = true) {
    SignalFlowPlanner p(withAtlas ? std::optional(atlas()) : std::nullopt);
    p.drawableSizeWillChange({1280, 760});
    return p;
}

// The frame's dt is left alone: this planner works out its step from the times it is given.
VizFrameInput flowFrameAt(double time) {
    VizFrameInput f;
    f.time = time;
    f.drawableSize = {1280, 760};
    return f;
}

// Mix, delay, attack and decay keep their defaults. The wire test relies on a mix of 0, and the
// envelope test on the other three adding no time before the hold.
VizExciterChain perVoiceChain() {
    VizExciterChain c;
    c.slotAName = "CLASSIC";
    c.slotAPerVoice = true;
    c.slotBName = "NOISE";
    c.envelopeLive = true;
    c.sustain = 0.6f;
    return c;
}

// Whether a caption's quad was drawn (its top-left atlas corner appears among the label vertices).
bool drawn(const SignalFlowPlanner& p, std::string_view caption) {
    const SignalFlowAtlasEntry* e = atlas().find(caption);
    // A caption the atlas lacks reads as not drawn, so a check that something is absent only means
    // something for a caption the atlas holds.
    if (!e) return false;
    for (const SFTexVertex& v : p.texVerts())
        if (v.uv[0] == static_cast<float>(e->u) && v.uv[1] == static_cast<float>(e->v)) return true;
    return false;
}

std::set<float> alphas(const std::vector<SFVertex>& verts) {
    std::set<float> out;
    // Rounding to thousandths lets computed alphas equal the literals they are compared with, and
    // the set folds the many vertices of one shape into a single value.
    for (const SFVertex& v : verts) out.insert(std::round(v.color[3] * 1000) / 1000);
    return out;
}

// The lists are handed over as raw bytes, 32 to a vertex, so these offsets are a contract with
// whatever reads the buffers. In SFVertex the position fills 8 bytes and the colour starts at 16,
// which leaves bytes 8 to 15 as padding.
TEST(SignalFlowPlanner, RecordsAreThirtyTwoBytesWithTheirFieldsInPlace) {
    EXPECT_EQ(sizeof(SFVertex), 32u);
    EXPECT_EQ(offsetof(SFVertex, pos), 0u);
    EXPECT_EQ(offsetof(SFVertex, color), 16u);
    EXPECT_EQ(offsetof(SFPointVertex, pos), 0u);
    EXPECT_EQ(offsetof(SFPointVertex, size), 8u);
    EXPECT_EQ(offsetof(SFPointVertex, pad), 12u);
    EXPECT_EQ(offsetof(SFPointVertex, color), 16u);
    EXPECT_EQ(offsetof(SFTexVertex, pos), 0u);
    EXPECT_EQ(offsetof(SFTexVertex, uv), 8u);
    EXPECT_EQ(offsetof(SFTexVertex, color), 16u);
}

TEST(SignalFlowPlanner, RibbonsAndLabelsJoinIntoOneStripEach) {
    SignalFlowPlanner p = sizedFlow();
    p.clearVertices();
    const SFColor c{1, 0, 0, 1};
    const std::vector<Point2> line{{0, 0}, {10, 0}};
    p.ribbon(line, 2, c);
    ASSERT_EQ(p.lineVerts().size(), 4u);
    // A width of 2 puts the edges 1 to either side of the line. For a direction (dx, dy) the first
    // vertex of a pair lies towards (−dy, dx), so a line running right starts at y + 1.
    const std::vector<std::array<float, 2>> first{{0, 1}, {0, -1}, {10, 1}, {10, -1}};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(p.lineVerts()[i].pos, first[i]) << i;
    const std::vector<Point2> one{{5, 5}};
    p.ribbon(one, 2, c);
    EXPECT_EQ(p.lineVerts().size(), 4u) << "one point adds nothing";
    const std::vector<Point2> down{{20, 0}, {20, 10}};
    p.ribbon(down, 2, c);
    // 4 old vertices, 2 to join and 4 new ones. The joining pair repeats the end of one ribbon and
    // the start of the next, so the triangles between them have no area and the gap stays empty.
    ASSERT_EQ(p.lineVerts().size(), 10u);
    EXPECT_EQ(p.lineVerts()[4], p.lineVerts()[3]); // the previous last vertex again
    EXPECT_EQ(p.lineVerts()[5], p.lineVerts()[6]); // then the new ribbon's first
    // The line runs towards larger y, so (−dy, dx) points to smaller x: 20 − 1 = 19.
    EXPECT_EQ(p.lineVerts()[6].pos, (std::array<float, 2>{19, 0}));

    const SignalFlowAtlasEntry* e = atlas().find("OUT");
    p.label("OUT", {100, 50}, 0.5f, c);
    // An unknown caption adds no vertices, so the count below is still that of one quad.
    p.label("NOT A CAPTION", {0, 0}, 1, c);
    ASSERT_EQ(p.texVerts().size(), 4u);
    const float w = 0.5f * static_cast<float>(e->widthPx), h = 0.5f * static_cast<float>(e->heightPx);
    // The label is centred on the point given, and its quad is the whole grown box at half scale,
    // margin included.
    const float x0 = 100 - w / 2, y0 = 50 - h / 2;
    // The sum is made in double and narrowed afterwards. Adding two floats could round differently
    // and break the exact comparisons below.
    const float uL = static_cast<float>(e->u), uR = static_cast<float>(e->u + e->uWidth);
    const float vT = static_cast<float>(e->v), vB = static_cast<float>(e->v + e->vHeight);
    // Strip order is bottom left, top left, bottom right, top right, with y growing downwards.
    EXPECT_EQ(p.texVerts()[0].pos, (std::array<float, 2>{x0, y0 + h}));
    EXPECT_EQ(p.texVerts()[0].uv, (std::array<float, 2>{uL, vB}));
    EXPECT_EQ(p.texVerts()[1].pos, (std::array<float, 2>{x0, y0}));
    EXPECT_EQ(p.texVerts()[1].uv, (std::array<float, 2>{uL, vT}));
    EXPECT_EQ(p.texVerts()[2].uv, (std::array<float, 2>{uR, vB}));
    EXPECT_EQ(p.texVerts()[3].pos, (std::array<float, 2>{x0 + w, y0}));
    p.label("OUT", {0, 0}, 1, c);
    EXPECT_EQ(p.texVerts().size(), 10u);
    EXPECT_EQ(p.texVerts()[4], p.texVerts()[3]);

    SignalFlowPlanner bare = sizedFlow(false);
    // Without an atlas no caption can be found, so even a known one draws nothing.
    bare.label("OUT", {0, 0}, 1, c);
    EXPECT_TRUE(bare.texVerts().empty());
}

TEST(SignalFlowPlanner, TheClockStepsAtMostAFrameAndNeverBack) {
    // A first frame steps from time 0, so 10.0 is cut to the 0.05 limit and 0.0 gives no step.
    // Going back from 10 to 9 counts as 0, and a jump of 2 s as 0.05.
    const struct {
        std::vector<double> times;
        float lastDt;
    } cases[] = {
        {{10.0}, 0.05f}, {{0.0}, 0.0f}, {{10.0, 10.02}, 0.02f}, {{10.0, 9.0}, 0.0f}, {{10.0, 12.0}, 0.05f}};
    for (const auto& c : cases) {
        SignalFlowPlanner p = sizedFlow();
        // The exciter envelope follows a full onset by min(18 dt, 1): it tells the step taken.
        for (std::size_t i = 0; i + 1 < c.times.size(); ++i) p.encode(flowFrameAt(c.times[i]));
        // Clears what the earlier frames left, so exc starts from 0 and shows the last step alone:
        // 18 × 0.02 = 0.36, or 0.9 at the 0.05 limit.
        p.env() = {};
        VizFrameInput last = flowFrameAt(c.times.back());
        last.noteOnsets.push_back({0, 60, 1});
        p.encode(last);
        EXPECT_NEAR(p.env().exc, std::min(18 * c.lastDt, 1.0f), 1e-5) << c.times.back();
    }
    // A time that is not a number steps nothing and keeps the clock.
    SignalFlowPlanner p = sizedFlow();
    p.encode(flowFrameAt(10));
    // If the NaN were stored as the last time, every later difference would be NaN as well.
    p.encode(flowFrameAt(std::nan("")));
    EXPECT_EQ(p.lastTime(), 10);
    EXPECT_TRUE(std::isfinite(p.bellAngle()));
}

TEST(SignalFlowPlanner, AnOnsetKicksTheEnvelopesAndTheBell) {
    SignalFlowPlanner p = sizedFlow();
    VizFrameInput f = flowFrameAt(10);
    f.noteOnsets = {{0, 60, 0.4f}, {1, 64, 1.0f}};
    p.encode(f);
    // This first frame steps by 0.05. The kick reads 0.85 here and 0.7 after another 0.05, so it
    // falls by 3 a second from 1; exc rises by 18 × 0.05 = 0.9.
    EXPECT_FLOAT_EQ(p.env().noteKick, 0.85f);
    EXPECT_FLOAT_EQ(p.env().exc, 0.9f);
    EXPECT_EQ(p.env().bus, 0.0f);
    EXPECT_EQ(p.lastOnsetTime(), 10);
    EXPECT_FALSE(p.pulses().streaks.empty());
    p.encode(flowFrameAt(10.05));
    EXPECT_NEAR(p.env().noteKick, 0.7f, 1e-6);
    EXPECT_NE(p.bellAngle(), 0.0f);
    // Four seconds of full feedback with an onset in each frame push the bell as hard as the
    // inputs allow here; its swing must stay within 0.32 at every step, not only at the end.
    for (int i = 0; i < 200; ++i) {
        VizFrameInput loud = flowFrameAt(10.1 + i * 0.02);
        loud.feedbackLevel = 1;
        loud.noteOnsets.push_back({0, 60, 1});
        p.encode(loud);
        EXPECT_LE(std::fabs(p.bellAngle()), 0.32f);
    }

    // Samples that are not numbers count as silence: nothing kept across frames turns NaN.
    VizFrameInput bad = flowFrameAt(20);
    bad.scopeExciter = {std::nanf(""), 0.5f};
    bad.feedbackLevel = std::nanf("");
    bad.touch.strength = std::nanf("");
    bad.patch.reverbMix = std::nanf("");
    p.encode(bad);
    for (float v : {p.env().exc, p.env().fb, p.env().touch, p.env().verb, p.bellAngle(), p.bellVel()})
        EXPECT_TRUE(std::isfinite(v));
}

TEST(SignalFlowPlanner, FeedbackWiresWeighByTheParallelMode) {
    SFEnvelopes env;
    env.fb = 0.8f;
    VizPatchState patch;
    // Mode 0 favours the upward feedback wire and leaves 0.15 of the level on the one to B, here
    // 0.12. Mode 2 turns this round, with 0.2 of the level, 0.16, left on the upward wire.
    patch.parallelMode = 0;
    auto styles = SignalFlowPlanner::wireStylesFor(env, patch, nullptr);
    EXPECT_FLOAT_EQ(styles[WireID::fbToB].intensity, 0.15f * 0.8f);
    EXPECT_FLOAT_EQ(styles[WireID::fbUp].intensity, 0.8f);
    // Without a chain its wires have no style at all, which is not the same as a style of
    // intensity 0.
    EXPECT_EQ(styles.count(WireID::notesToA), 0u);
    patch.parallelMode = 2;
    styles = SignalFlowPlanner::wireStylesFor(env, patch, nullptr);
    EXPECT_FLOAT_EQ(styles[WireID::fbToB].intensity, 0.8f);
    EXPECT_FLOAT_EQ(styles[WireID::fbUp].intensity, 0.2f * 0.8f);
    const VizExciterChain chain = perVoiceChain();
    env.noteKick = 0.5f;
    styles = SignalFlowPlanner::wireStylesFor(env, patch, &chain);
    EXPECT_EQ(styles.size(), 18u);
    // The kick of 0.5 is shared out by the mix, so at mix 0 slot B's wire gets nothing.
    EXPECT_FLOAT_EQ(styles[WireID::aToMix].intensity, 0.5f); // mix 0: all of A
    EXPECT_FLOAT_EQ(styles[WireID::bToMix].intensity, 0.0f);
}

TEST(SignalFlowPlanner, DashesCrawlAndCometsRunFromTheWiresStart) {
    SignalFlowPlanner p = sizedFlow();
    const float u = p.layout().unit;
    ASSERT_GT(u, 0);
    // Lengths are in layout units, and the wire's stored length has to match its polyline for
    // dashes and comets to end in the right place.
    const auto straight = [&](float length) { return Wire{{{0, 0}, {length * u, 0}}, length * u}; };
    const SFWireStyle style{SFPalette::green, 0.5f};
    p.clearVertices();
    p.drawDashes(straight(100), 0, false, style);
    // Seven two-point dashes of four vertices, joined by two each.
    ASSERT_EQ(p.lineVerts().size(), 7u * 4 + 6 * 2);
    // A dash and its join take six vertices, so the seventh begins at 36. It would end at 103u and
    // is cut at the wire's end, 100u.
    EXPECT_NEAR(p.lineVerts()[36].pos[0], 96 * u, 1e-3);
    EXPECT_NEAR(p.lineVerts()[38].pos[0], 100 * u, 1e-3);
    // Intensity adds to a base alpha, 0.28 + 0.5 × 0.5 = 0.53, so a wire at intensity 0 can still
    // be seen.
    EXPECT_FLOAT_EQ(p.lineVerts()[0].color[3], 0.28f + 0.5f * 0.5f);
    p.clearVertices();
    // Only one dash fits: the next would start at 16u, past the end at 10u.
    p.drawDashes(straight(10), 0, false, style);
    ASSERT_EQ(p.lineVerts().size(), 4u);
    EXPECT_NEAR(p.lineVerts()[0].pos[0], 0, 1e-4);
    EXPECT_NEAR(p.lineVerts()[2].pos[0], 7 * u, 1e-3);

    p.clearVertices();
    p.drawStreak({WireID::aToCloud, 5.0, false}, straight(100), 5.1);
    // A tenth of a second after its birth the comet is nine short ribbons joined into one strip.
    // The first sits at the wire's start with the faint alpha 0.06.
    ASSERT_EQ(p.lineVerts().size(), 9u * 4 + 8 * 2);
    EXPECT_NEAR(p.lineVerts()[0].pos[0], 0, 1e-4);
    EXPECT_FLOAT_EQ(p.lineVerts()[0].color[3], 0.06f);
    EXPECT_EQ(p.lineVerts()[0].color[0], SFPalette::ice[0]);
    p.clearVertices();
    p.drawStreak({WireID::aToCloud, 6.0, false}, straight(100), 5.1); // not born yet
    EXPECT_TRUE(p.lineVerts().empty());
}

TEST(SignalFlowPlanner, BlocksFollowTheirLevels) {
    SignalFlowPlanner p = sizedFlow();
    const float u = p.layout().unit;
    const Node node{{640, 380}, 40};
    VizFrameInput f = flowFrameAt(3);
    // Density is held to 0..1, so 5 draws as many grains as 1, and NaN draws the 6 of density 0.
    for (const auto& [density, grains] : {std::pair{0.0f, 6}, {1.0f, 28}, {5.0f, 28}, {std::nanf(""), 6}}) {
        f.patch.cloudDensity = density;
        p.clearVertices();
        p.drawCloud(node, f);
        EXPECT_EQ(p.pointVerts().size(), static_cast<std::size_t>(grains) + 1) << density; // and the halo
    }
    // One alpha follows the level as 0.5 + verb / 2: 0.67, 0.7 and 0.5. The 0.85 is missing at
    // level 0, and the faint 0.17 shows at 0.4 but not yet at 0.34.
    for (const auto& [verb, waves] :
         {std::pair{0.34f, std::set<float>{0.67f, 0.85f}},
          std::pair{0.4f, std::set<float>{0.7f, 0.85f, 0.17f}}, std::pair{0.0f, std::set<float>{0.5f}}}) {
        p.env().verb = verb;
        p.clearVertices();
        p.drawOut(node);
        EXPECT_EQ(alphas(p.lineVerts()), waves) << verb;
    }
    p.env().delay = 1;
    f.patch.delayFeedback = 0;
    p.clearVertices();
    p.drawDelay(node, f);
    EXPECT_EQ(p.pointVerts().size(), 2u); // the first tap and the halo
    // Full feedback draws five taps and the halo, where no feedback leaves one tap and the halo.
    f.patch.delayFeedback = 1;
    p.clearVertices();
    p.drawDelay(node, f);
    EXPECT_EQ(p.pointVerts().size(), 6u);
    // The feedback is still 1, so the drop to a single point comes from the level alone.
    p.env().delay = 0.02f;
    p.clearVertices();
    p.drawDelay(node, f);
    EXPECT_EQ(p.pointVerts().size(), 1u);

    // The pressure ring: none at 0.02, on the pad ring (8u) at full strength.
    f.touch.strength = 0.02f;
    p.clearVertices();
    p.drawTouch(node, f, "TOUCH");
    const std::size_t padOnly = p.lineVerts().size();
    f.touch.strength = 1;
    p.clearVertices();
    p.drawTouch(node, f, "TOUCH");
    // The pressure ring has as many vertices as the pad's own drawing, and two more join them into
    // one strip.
    ASSERT_EQ(p.lineVerts().size(), 2 * padOnly + 2);
    // The ring's first point lies between its first two vertices.
    const SFVertex& inner = p.lineVerts()[padOnly + 2];
    const SFVertex& outer = p.lineVerts()[padOnly + 3];
    EXPECT_NEAR(std::hypot((inner.pos[0] + outer.pos[0]) / 2 - 640, (inner.pos[1] + outer.pos[1]) / 2 - 380),
                8 * u, 1e-3);

    // With the reverb mix at 0 the mist has no droplets once the level has settled.
    VizFrameInput dry = flowFrameAt(4);
    dry.patch.reverbMix = 0;
    SignalFlowPlanner settled = sizedFlow();
    // Five seconds of frames let the planner settle; the level is then set to exactly 0, so
    // neither it nor the frame's mix calls for droplets.
    for (int i = 0; i < 100; ++i) settled.encode(flowFrameAt(4 + i * 0.05));
    settled.env().verb = 0;
    settled.clearVertices();
    settled.drawMist(node, dry);
    EXPECT_TRUE(settled.pointVerts().empty());

    // An empty scope window draws the resonator's wave as its rim circle.
    p.clearVertices();
    p.drawRing(node, {}, 0);
    // A ribbon of 49 points and one of 9, with two vertices between them: 98 + 2 + 18 = 118.
    ASSERT_EQ(p.lineVerts().size(), 49u * 2 + 2 + 9 * 2);
}

TEST(SignalFlowPlanner, TheChainBlocksShowMixEnvelopeAndFilter) {
    SignalFlowPlanner p = sizedFlow();
    const float u = p.layout().unit;
    const Node node{{300, 300}, 30};
    VizExciterChain chain = perVoiceChain();
    // Averaging the two edges of the ribbon's first point gives the knob's centre line whatever
    // its thickness.
    const auto knobY = [&] {
        // The knob is the last ribbon: its two points are the last four vertices.
        const auto& v = p.lineVerts();
        return (v[v.size() - 4].pos[1] + v[v.size() - 3].pos[1]) / 2;
    };
    // At either end of the mix the slot in use has alpha 1 and the other 0.3. The knob runs from
    // 8u inside the top edge (mix 0) to 8u inside the bottom edge (mix 1).
    for (const auto& [mix, aAlpha, bAlpha, atTop] :
         {std::tuple{0.0f, 1.0f, 0.3f, true}, std::tuple{1.0f, 0.3f, 1.0f, false}}) {
        chain.mix = mix;
        p.clearVertices();
        p.drawMix(node, chain);
        ASSERT_EQ(p.pointVerts().size(), 2u);
        EXPECT_NEAR(p.pointVerts()[0].color[3], aAlpha, 1e-6);
        EXPECT_NEAR(p.pointVerts()[1].color[3], bAlpha, 1e-6);
        EXPECT_NEAR(knobY(), atTop ? 300 - 30 + 8 * u : 300 + 30 - 8 * u, 1e-3);
    }
    chain.slotBName.reset();
    // Mix 1 would put the knob at the bottom if slot B were there, so this shows that the missing
    // slot overrides the mix.
    chain.mix = 1;
    p.clearVertices();
    p.drawMix(node, chain);
    EXPECT_NEAR(knobY(), 300 - 30 + 8 * u, 1e-3) << "without slot B the knob stays at the top";

    // The mode picks LP, BP or HP only while the filter is engaged and not inert. Inert wins over
    // engaged, as the last row has both set and expects BYPASSED.
    const struct {
        float mode;
        bool engaged;
        bool inert;
        const char* caption;
    } filters[] = {{0.5f, true, false, "BP"},
                   {0.2f, true, false, "LP"},
                   {0.8f, true, false, "HP"},
                   {0.5f, false, false, "FOLLOW"},
                   {0.5f, true, true, "BYPASSED"}};
    for (const auto& c : filters) {
        chain.filterMode = c.mode;
        chain.filterEngaged = c.engaged;
        chain.filterInert = c.inert;
        chain.filterCutoff.reset();
        p.clearVertices();
        p.drawFilter(node, chain, 0.5f, 1);
        EXPECT_TRUE(drawn(p, "FILTER"));
        EXPECT_TRUE(drawn(p, c.caption)) << c.caption;
    }

    // The envelope's dot: none before any onset; with no delay, attack or decay only on the hold
    // segment for 0.6 s after the onset; at 0.27 in shared-bus mode.
    chain = perVoiceChain();
    p.clearVertices();
    p.drawEnvelope(node, chain, 1, 5);
    EXPECT_TRUE(p.pointVerts().empty());
    VizFrameInput f = flowFrameAt(5);
    f.patch.exciterChain = chain;
    f.noteOnsets.push_back({0, 60, 1});
    // The dot is timed from the last onset, which encode() records; the drawing calls below only
    // read it.
    p.encode(f);
    ASSERT_EQ(p.lastOnsetTime(), 5);
    // The times stand on both sides of the limit at 5.6 without touching it, where rounding could
    // decide the result.
    for (const auto& [t, shown] : {std::pair{5.0, true}, {5.3, true}, {5.59, true}, {5.61, false}}) {
        p.clearVertices();
        p.drawEnvelope(node, chain, 0, t);
        EXPECT_EQ(p.pointVerts().size(), shown ? 1u : 0u) << t;
        if (shown) {
            EXPECT_NEAR(p.pointVerts()[0].color[3], 0.27f, 1e-6);
            // On the hold segment: at the sustain level, 0.6 × 46u above the base line.
            EXPECT_NEAR(p.pointVerts()[0].pos[1], 300 + 23 * u - 46 * u * 0.6f, 1e-3);
        }
    }
}

TEST(SignalFlowPlanner, FlavourSizeAndResetTreatThePulsesAsTheyShould) {
    SignalFlowPlanner p = sizedFlow();
    VizFrameInput f = flowFrameAt(1);
    f.noteOnsets.push_back({0, 60, 1});
    p.encode(f);
    ASSERT_FALSE(p.pulses().streaks.empty());
    EXPECT_TRUE(p.layout().nodes.count(NodeID::bell));
    // A new size only moves things, so comets under way go on; a change of flavour below replaces
    // the wires they run on.
    p.drawableSizeWillChange({800, 800});
    EXPECT_FALSE(p.pulses().streaks.empty()) << "a size change keeps the pulses";

    VizFrameInput chained = flowFrameAt(1.02);
    chained.patch.exciterChain = perVoiceChain();
    p.encode(chained);
    EXPECT_TRUE(p.layout().exciterChain);
    EXPECT_TRUE(p.layout().nodes.count(NodeID::slotA));
    // An onset under the chain layout makes pulses for the removal to clear; without it the last
    // check could pass on an empty list.
    chained.time = 1.04;
    chained.noteOnsets.push_back({0, 62, 1});
    p.encode(chained);
    ASSERT_FALSE(p.pulses().streaks.empty());
    // Removing the chain rebuilds the layout and clears the pulses in the same frame.
    p.encode(flowFrameAt(1.06));
    EXPECT_FALSE(p.layout().exciterChain);
    EXPECT_TRUE(p.pulses().streaks.empty());

    // Gives reset() something to clear, and levels that must outlive it.
    VizFrameInput again = flowFrameAt(1.08);
    again.noteOnsets.push_back({0, 60, 1});
    p.encode(again);
    // Copied before the reset, since env() gives access to the planner's own state.
    const SFEnvelopes env = p.env();
    const float bell = p.bellAngle();
    p.reset();
    EXPECT_TRUE(p.pulses().streaks.empty());
    EXPECT_EQ(p.env(), env);
    EXPECT_EQ(p.bellAngle(), bell);
}

TEST(SignalFlowPlanner, AFrameIsThreeDrawsAndAReplayPlansTheSameBytes) {
    SignalFlowPlanner a = sizedFlow(), b = sizedFlow();
    std::vector<VizFrameInput> frames;
    // The inputs are fixed before either planner runs. They bring in onsets every tenth frame,
    // feedback from frame 21 and the chain from frame 30, so the replay also crosses a change of
    // layout.
    for (int i = 0; i < 40; ++i) {
        VizFrameInput f = flowFrameAt(2 + i / 30.0);
        if (i % 10 == 0) f.noteOnsets.push_back({0, 60.0f + i, 0.8f});
        f.scopeResA.assign(64, std::sin(i * 0.3f) * 0.4f);
        f.feedbackLevel = i > 20 ? 0.5f : 0;
        if (i >= 30) f.patch.exciterChain = perVoiceChain();
        frames.push_back(f);
    }
    for (const VizFrameInput& f : frames) {
        const VizFramePlan& plan = a.encode(f);
        // Both planners see the same frames in the same order; skipping one would leave their
        // envelopes and clocks apart from then on.
        EXPECT_EQ(plan, b.encode(f));
        ASSERT_EQ(plan.passes.size(), 1u);
        EXPECT_EQ(plan.passes[0].load, VizPlanLoad::clear);
        EXPECT_NEAR(plan.passes[0].clearColor[2], 0.07, 1e-6);
        ASSERT_EQ(plan.passes[0].draws.size(), 3u);
        const auto& [lines, points, labels] =
            std::tie(plan.passes[0].draws[0], plan.passes[0].draws[1], plan.passes[0].draws[2]);
        EXPECT_EQ(lines.pipeline, "sf_line");
        EXPECT_EQ(lines.primitive, VizPlanPrimitive::triangleStrip);
        EXPECT_EQ(lines.vertexCount, static_cast<int>(a.lineVerts().size()));
        EXPECT_EQ(points.pipeline, "sf_point");
        // A point is a four-vertex quad drawn once per instance, so the list's length is the
        // instance count, not the vertex count.
        EXPECT_EQ(points.vertexCount, 4);
        EXPECT_EQ(points.instanceCount, static_cast<int>(a.pointVerts().size()));
        EXPECT_EQ(labels.pipeline, "sf_tex");
        EXPECT_EQ(labels.bindings.size(), 4u);
        ASSERT_NE(plan.buffer("sf_lines"), nullptr);
        EXPECT_EQ(plan.buffer("sf_lines")->bytes.size(), a.lineVerts().size() * 32);
        EXPECT_EQ(lines.bindings[1].bytes.size(), 8u); // the viewport at vertex index 1
    }
    // The last frame has the chain, so its captions are the ones in the list. EXCITER is in the
    // atlas, so its absence here is a real result of the layout.
    EXPECT_TRUE(drawn(a, "NOTES"));
    EXPECT_FALSE(drawn(a, "EXCITER"));

    // Without an atlas the labels' draw is left out.
    SignalFlowPlanner bare = sizedFlow(false);
    // Only the lines and points are left.
    EXPECT_EQ(bare.encode(frames[0]).drawCount(), 2u);
}

} // namespace
