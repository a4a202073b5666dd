// The radial mandala's planner without a GPU: the seeded state, the early bloom, touches stepping
// the fold count and cross-fading the palette, the ramp probe (its iteration limit and what it
// keeps when too little escapes), the records byte by byte and the plan's two passes, replays and
// resets.
#include "visualizers/RadialMandalaPlanner.h"
#include "viz/FieldPresentPlans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;
namespace FP = FieldPresent;

using viz_test::kMake;

// The time follows k at 60 frames per second whatever dt is, so a test can feed a long, negative
// or NaN step without disturbing the clock.
VizFrameInput mandalaFrameAt(int k, float dt = 1.0f / 60.0f, VizQuality quality = VizQuality::high) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = dt;
    f.drawableSize = {1280, 760};
    f.quality = quality;
    return f;
}

// The generation tells one press from the next: frames that repeat it are the same finger held or
// dragged, and a changed number is a new touch.
VizFrameInput mandalaTouched(int k, std::uint32_t generation, float u = 0.5f) {
    VizFrameInput f = mandalaFrameAt(k);
    f.touch.active = true;
    f.touch.generation = generation;
    f.touch.uv = {u, 0.4f};
    return f;
}

// The size has to be announced before the first checks, since that call also seeds the state and
// runs the ramp probe.
RadialMandalaPlanner sizedMandalaPlanner() {
    RadialMandalaPlanner p;
    p.drawableSizeWillChange({1280, 760}, VizQuality::high, kMake);
    return p;
}

using viz_test::read;

TEST(RadialMandalaPlanner, SeedingStartsAtSixWedgesTheFirstPaletteAndTheFullBoost) {
    RadialMandalaPlanner p = sizedMandalaPlanner();
    EXPECT_EQ(p.foldCountCurrent(), 6.0f);
    EXPECT_EQ(p.foldCountTarget(), 6.0f);
    EXPECT_EQ(p.paletteIndexCurrent(), 0);
    EXPECT_EQ(p.paletteBlendT(), 1.0f);
    EXPECT_FLOAT_EQ(p.boost(), 4.5f);
    EXPECT_EQ(p.cArcPhase(), 0.0f);
    // The ramp span was set by the probe at once (no follow) at quality high.
    const auto target = OrvaneKit::RadialMandalaAutoRamp::targetSpan(
        OrvaneKit::RadialMandalaAutoRamp::escapedNu(p.c(), 6, 0, 0.65f, 256, 128, 20), 6, 0.22f, 8, 48);
    // The target is optional because a probe with too few escaped samples gives none, so it must
    // be checked before it is dereferenced.
    ASSERT_TRUE(target.has_value());
    // Exact equality holds only because the planner ran the same probe with the same arguments; a
    // span still following its target would differ.
    EXPECT_EQ(p.rampSpanCurrent(), *target);
}

TEST(RadialMandalaPlanner, ALongFrameAdvancesOnlyTheStepAndTheBoostSettlesOverEightSeconds) {
    RadialMandalaPlanner p = sizedMandalaPlanner();
    // The step is capped at 0.05 s, so a dt of 0.2 advances the state by a quarter of what was
    // asked.
    p.plan(mandalaFrameAt(1, 0.2f), kMake);
    EXPECT_FLOAT_EQ(p.timeSinceSeed(), 0.05f);
    // These 159 frames and the capped one above make 160 steps of 0.05 s, which is 8 s since the
    // seed.
    for (int k = 2; k <= 160; ++k) p.plan(mandalaFrameAt(k, 0.05f), kMake);
    EXPECT_NEAR(p.timeSinceSeed(), 8.0f, 1e-4f);
    // The expected value equals 1 + 3.5 * exp(-8 / 8) = 2.2875781; the same curve gives the seeded
    // 4.5 at time zero.
    EXPECT_NEAR(p.boost(), 2.2875781f, 2e-5f);
    // A frame without a usable dt moves nothing.
    const float phase = p.foldPhase();
    // The frame times still move on in these two calls, so an unchanged phase also shows that it
    // is accumulated from dt and not read from the clock.
    p.plan(mandalaFrameAt(161, std::nanf("")), kMake);
    p.plan(mandalaFrameAt(162, -1.0f), kMake);
    EXPECT_EQ(p.foldPhase(), phase);
}

TEST(RadialMandalaPlanner, TouchesStepTheFoldCountAndCrossFadeThePalette) {
    RadialMandalaPlanner p = sizedMandalaPlanner();
    // The targets after each touch, starting from the seeded 6; the sixth touch comes round to 6
    // again.
    const float expected[] = {7, 8, 10, 12, 5, 6};
    int k = 0;
    for (std::uint32_t g = 1; g <= 6; ++g) {
        p.plan(mandalaTouched(k++, g), kMake);
        EXPECT_EQ(p.foldCountTarget(), expected[g - 1]) << g;
        // The palettes wrap after four touches and the fold counts after six, so the two cycles
        // drift apart: touch 4 is back at palette 0 while the fold count is at 12.
        EXPECT_EQ(p.paletteIndexCurrent(), static_cast<int>(g % 4)) << "four combos";
        EXPECT_EQ(p.paletteIndexPrev(), static_cast<int>((g - 1) % 4));
        // Held and dragged: nothing more.
        for (int i = 0; i < 3; ++i)
            p.plan(mandalaTouched(k++, g, 0.2f + 0.1f * static_cast<float>(i)), kMake);
        // Lifting the finger must not count as a touch either, so both targets are checked again
        // after this frame.
        p.plan(mandalaFrameAt(k++), kMake);
        EXPECT_EQ(p.foldCountTarget(), expected[g - 1]);
        EXPECT_EQ(p.paletteIndexCurrent(), static_cast<int>(g % 4));
    }
    // The count glides on its spring rather than jumping.
    RadialMandalaPlanner q = sizedMandalaPlanner();
    // The first generation seen need not be 1; here 9 is simply a new touch and moves the target
    // one step.
    q.plan(mandalaTouched(0, 9), kMake);
    EXPECT_GT(q.foldCountCurrent(), 6.0f);
    EXPECT_LT(q.foldCountCurrent(), 6.5f);
    // The fade lasts 1.6 s and already advances on the frame of the touch, so one frame gives
    // (1/60) / 1.6, about 0.0104, and not 0.
    EXPECT_FLOAT_EQ(q.paletteBlendT(), (1.0f / 60.0f) / 1.6f);
}

TEST(RadialMandalaPlanner, ATouchDuringACrossFadeStartsFromTheComboCurrentBeforeIt) {
    RadialMandalaPlanner p = sizedMandalaPlanner();
    p.plan(mandalaTouched(0, 1), kMake);
    // With the touch frame this is 30 frames, or 0.5 s, which puts the fade at 0.5 / 1.6 = 0.3125,
    // well inside the bounds asserted next.
    for (int k = 1; k < 30; ++k) p.plan(mandalaFrameAt(k), kMake);
    ASSERT_GT(p.paletteBlendT(), 0.2f);
    ASSERT_LT(p.paletteBlendT(), 1.0f);
    p.plan(mandalaTouched(30, 2), kMake);
    // The second fade starts from combo 1 in full, not from the mixture of 0 and 1 on screen at
    // that moment.
    EXPECT_EQ(p.paletteIndexPrev(), 1);
    EXPECT_EQ(p.paletteIndexCurrent(), 2);
    EXPECT_FLOAT_EQ(p.paletteBlendT(), (1.0f / 60.0f) / 1.6f);
    const auto& combos = OrvaneKit::RadialMandalaPalette::combos();
    // The linear fade is eased by a smoothstep before it mixes colours: s = 0.0104 gives t of
    // about 0.00032, so the first frame is almost wholly the old combo.
    const float s = p.paletteBlendT(), t = s * s * (3 - 2 * s);
    EXPECT_EQ(p.blendedPalette(), OrvaneKit::RadialMandalaPalette::blend(combos[1], combos[2], t));
}

TEST(RadialMandalaPlanner, UltraProbesAndDrawsWith192Iterations) {
    RadialMandalaPlanner p;
    p.drawableSizeWillChange({1280, 760}, VizQuality::ultra, kMake);
    EXPECT_EQ(p.textures().current, 1280);
    const VizFramePlan& plan = p.plan(mandalaFrameAt(1, 1.0f / 60.0f, VizQuality::ultra), kMake);
    ASSERT_EQ(plan.passes.size(), 2u);
    // Byte 16 of the field record holds the iteration limit as a float, so drawing uses the same
    // count as the probe.
    EXPECT_EQ(read<float>(plan.passes[0].draws[0].bindings[0].bytes, 16), 192.0f);
    struct Case {
        VizQuality quality;
        int limit;
    } cases[] = {
        {VizQuality::low, 56}, {VizQuality::medium, 96}, {VizQuality::high, 128}, {VizQuality::ultra, 192}};
    for (const auto& c : cases) {
        EXPECT_EQ(RadialMandalaPlanner::iterationLimit(c.quality), c.limit);
        // Passing no elapsed time makes the span take its target at once, so each case can be
        // compared exactly without waiting for it to follow.
        p.recalibrateRampSpan(std::nullopt, c.quality);
        // The probe is repeated with the planner's present c, fold count and phase, because the
        // frame planned above has moved them from their seeded values.
        const auto target = OrvaneKit::RadialMandalaAutoRamp::targetSpan(
            OrvaneKit::RadialMandalaAutoRamp::escapedNu(p.c(), p.foldCountCurrent(), p.foldPhase(), 0.65f,
                                                        256, c.limit, 20),
            6, 0.22f, 8, 48);
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(p.rampSpanCurrent(), *target) << c.limit;
    }
}

TEST(RadialMandalaPlanner, TooFewEscapedSamplesKeepTheRampSpan) {
    RadialMandalaPlanner p = sizedMandalaPlanner();
    // c only ever lies just outside the cardioid, where nearly every probe point escapes; a fold
    // count that is no number lets none escape.
    p.setFoldCount(std::nanf(""));
    // This proves the setup before the real check: with the low quality's 56 iterations the probe
    // must yield fewer than 24 samples, or the span would be free to change.
    ASSERT_LT(OrvaneKit::RadialMandalaAutoRamp::escapedNu(p.c(), std::nanf(""), 0, 0.65f, 256, 56, 20).size(),
              24u);
    const float before = p.rampSpanCurrent();
    // Both ways of recalibrating are tried, following over 0.05 s and jumping at once, and neither
    // may touch the span.
    p.recalibrateRampSpan(0.05f, VizQuality::low);
    p.recalibrateRampSpan(std::nullopt, VizQuality::low);
    EXPECT_EQ(p.rampSpanCurrent(), before);
}

TEST(RadialMandalaPlanner, RecordsByteByByteAndThePlansTwoPasses) {
    RadialMandalaPlanner p = sizedMandalaPlanner();
    // Frame 30 puts the time at 0.5 s, the value the rotation and zoom expected below are worked
    // out from.
    VizFrameInput f = mandalaFrameAt(30);
    // The gated voice lifts the breathing envelope above zero, so the terms that depend on breath
    // are really exercised.
    f.voices = {{0, 1, 60, 0.8f, true}};
    const VizFramePlan& plan = p.plan(f, kMake);
    ASSERT_EQ(plan.passes.size(), 2u);
    const VizPlanPass& field = plan.passes[0];
    EXPECT_EQ(field.target, "field");
    EXPECT_EQ(field.load, VizPlanLoad::dontCare);
    ASSERT_EQ(field.draws.size(), 1u);
    EXPECT_EQ(field.draws[0].pipeline, "mandala_field");
    EXPECT_EQ(field.draws[0].vertexStart, 0);
    EXPECT_EQ(field.draws[0].vertexCount, 3);
    ASSERT_EQ(field.draws[0].bindings.size(), 1u);
    const auto& fu = field.draws[0].bindings[0].bytes;
    // Twelve floats take 48 bytes and five colours of 16 bytes take 80, which makes 128.
    ASSERT_EQ(fu.size(), 128u);
    // The envelope is scaled by 1.1 and clamped to 0..1, so the factor at byte 28 stays between
    // 1.15 and 1.15 * 1.03 = 1.1845.
    const float breath = std::clamp(p.breatheEnv() / 1.1f, 0.0f, 1.0f);
    EXPECT_GT(breath, 0.0f);
    EXPECT_EQ(read<float>(fu, 0), p.c().x);
    EXPECT_EQ(read<float>(fu, 4), p.c().y);
    EXPECT_EQ(read<float>(fu, 8), p.foldCountCurrent());
    EXPECT_EQ(read<float>(fu, 12), p.foldPhase());
    EXPECT_EQ(read<float>(fu, 16), 128.0f);
    EXPECT_EQ(read<float>(fu, 20), 256.0f);
    EXPECT_EQ(read<float>(fu, 24), 0.65f);
    EXPECT_FLOAT_EQ(read<float>(fu, 28), 1.15f * (1.0f + 0.03f * breath));
    EXPECT_EQ(read<float>(fu, 32), p.rampSpanCurrent());
    EXPECT_EQ(read<float>(fu, 36), 6.0f);
    EXPECT_EQ(read<float>(fu, 40), 0.12f);
    EXPECT_EQ(read<float>(fu, 44), 0.045f);
    const auto& combo = OrvaneKit::RadialMandalaPalette::combos()[0];
    const OrvaneKit::OKLabColor stops[] = {combo.stopNear, combo.stopMid, combo.stopHigh, combo.stopPeak,
                                           combo.interior};
    // Each colour fills 16 bytes with three components and a zero; the interior, i = 4, starts at
    // 112 and ends exactly at the record's 128.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(read<float>(fu, 48 + 16 * i), stops[i].l);
        EXPECT_EQ(read<float>(fu, 52 + 16 * i), stops[i].a);
        EXPECT_EQ(read<float>(fu, 56 + 16 * i), stops[i].b);
        EXPECT_EQ(read<float>(fu, 60 + 16 * i), 0.0f);
    }

    const VizPlanPass& present = plan.passes[1];
    EXPECT_TRUE(present.target.empty());
    ASSERT_EQ(present.draws.size(), 1u);
    EXPECT_EQ(present.draws[0].pipeline, "mandala_present");
    const auto& b = present.draws[0].bindings;
    ASSERT_EQ(b.size(), 3u);
    // The texture name matches the first pass's target, which is why the field pass has to come
    // first in the plan.
    EXPECT_EQ(b[1], VizPlanBinding::ofTexture(VizPlanStage::fragment, 0, "field"));
    EXPECT_EQ(b[2], VizPlanBinding::ofSampler(VizPlanStage::fragment, 0, "linear"));
    const auto& pu = b[0].bytes;
    ASSERT_EQ(pu.size(), 32u);
    EXPECT_EQ(read<float>(pu, 0), 1.0f);
    // This is the drawable's height over its width, 760 / 1280.
    EXPECT_EQ(read<float>(pu, 4), 0.59375f);
    // One turn takes 120 s, so half a second is about 0.0262 radians; the record carries the sine
    // and cosine, not the angle.
    const float rotation = static_cast<float>(2.0 * 3.1415925 * (0.5 / 120.0));
    EXPECT_FLOAT_EQ(read<float>(pu, 8), std::sin(rotation));
    EXPECT_FLOAT_EQ(read<float>(pu, 12), std::cos(rotation));
    // The zoom swings over 20 s. At 0.5 s its sine is about 0.156, so the zoom lies between 1.0031
    // without breath and 1.0047 at full breath.
    const float zoomAngle = static_cast<float>(2.0 * 3.1415925 * (0.5 / 20.0));
    EXPECT_FLOAT_EQ(read<float>(pu, 16), 1.0f + std::sin(zoomAngle) * (0.02f + 0.01f * breath));
    EXPECT_FLOAT_EQ(read<float>(pu, 20), 1.1f / 640.0f);
    EXPECT_EQ(read<float>(pu, 24), 0.0f);
    EXPECT_EQ(read<float>(pu, 28), 0.0f);
}

TEST(RadialMandalaPlanner, WithoutAFieldTextureNothingIsPlanned) {
    RadialMandalaPlanner p;
    const FP::TextureMaker refuse = [](int) { return false; };
    p.drawableSizeWillChange({1280, 760}, VizQuality::high, refuse);
    // The refusing maker is passed again because plan tries to make the texture itself when it has
    // none.
    EXPECT_TRUE(p.plan(mandalaFrameAt(0), refuse).passes.empty());
    EXPECT_EQ(p.timeSinceSeed(), 0.0f) << "an undrawn frame does not advance";
    // No second size call is needed: the planner kept the size and makes the texture as soon as
    // the maker agrees.
    EXPECT_EQ(p.plan(mandalaFrameAt(1), kMake).passes.size(), 2u) << "a later frame retries";
}

TEST(RadialMandalaPlanner, ReplaysPlanTheSameBytesAndAResetReseeds) {
    std::vector<VizFrameInput> frames;
    for (int k = 0; k < 40; ++k) {
        VizFrameInput f = k == 10 ? mandalaTouched(k, 3) : mandalaFrameAt(k);
        // The slots cycle through four and the energy rises from 0 to 0.78, so the replay covers
        // changing voices as well as the touch at frame 10.
        f.voices = {{k % 4, 1, 60, 0.02f * static_cast<float>(k), true}};
        frames.push_back(f);
    }
    RadialMandalaPlanner a = sizedMandalaPlanner(), b = sizedMandalaPlanner();
    for (const auto& f : frames) EXPECT_EQ(a.plan(f, kMake), b.plan(f, kMake));
    // The size is not announced again after the reset, so it has to survive it for the plans below
    // to match those of a fresh planner.
    a.reset();
    RadialMandalaPlanner fresh = sizedMandalaPlanner();
    EXPECT_EQ(a.foldCountTarget(), 6.0f);
    EXPECT_EQ(a.paletteIndexCurrent(), 0);
    // The touch at frame 10 reuses generation 3, which this planner saw before its reset, and it
    // must step the fold count again as it does in the fresh one.
    for (const auto& f : frames) EXPECT_EQ(a.plan(f, kMake), fresh.plan(f, kMake));
}

} // namespace
