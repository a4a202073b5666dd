// The ink fluid's CPU side: palettes and looks per skin, the per-frame records byte for byte, the
// pass list, sizing, the splats a frame makes, the weather's statistics and cell grid, the tracers'
// start and the glyph atlas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "visualizers/InkGlyphAtlas.h"
#include "visualizers/InkPlanner.h"
#include "AppTestNumbers.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using OrvaneKit::VizQuality;
using K = InkPass::Kind;

namespace {

using app_test::kNaN;

std::size_t countOf(const InkFramePlan& plan, K kind) {
    return static_cast<std::size_t>(std::count_if(plan.passes.begin(), plan.passes.end(),
                                                  [kind](const InkPass& p) { return p.kind == kind; }));
}

// Position and amplitude are the parameters because the tests damage the one and scale the other;
// the remaining fields are fixed, finite values.
OrvaneKit::VizImpulse inkGrain(float x, float y, float amplitude) {
    return {1, {x, y}, {1.0f, 0.4f}, amplitude, 0.5f, 0.2f, 0.6f, 0, 1.0f, 0.3f};
}

// The default step of 1/30 s is the longest one simulated, so it passes through plan unchanged.
VizFrameInput inkFrame(double time = 1.0, float dt = 1.0f / 30.0f) {
    VizFrameInput f;
    f.time = time;
    f.dt = dt;
    f.drawableSize = {1280, 760};
    return f;
}

// The defaults make a splat that is accepted. Passing a NaN coordinate or a radius of 0 makes one
// that must be dropped.
InkSplat splatAt(float x, float y, float radius = 0.02f) {
    InkSplat s;
    s.pos = {x, y};
    s.vel = {1, 0};
    s.color = {1, 1, 1, 0.5f};
    s.radius = radius;
    s.inkWeight = 1;
    return s;
}

} // namespace

TEST(InkPalette, EachSkinTakesItsLookAndTheStreakSkinsGetAGentleDrive) {
    struct Row {
        VisualizerSkinID skin;
        InkLook look;
        float drive;
    };
    const Row rows[] = {
        {VisualizerSkinID::ink, InkLook::marble, 0.0f},
        {VisualizerSkinID::inkCherry, InkLook::marble, 0.02f},
        {VisualizerSkinID::inkSquid, InkLook::marble, 0.0f},
        {VisualizerSkinID::inkCreamsicle, InkLook::marble, 0.0f},
        {VisualizerSkinID::inkCurrent, InkLook::streaklines, 0.012f},
        {VisualizerSkinID::inkBio, InkLook::streaklines, 0.012f},
        {VisualizerSkinID::inkJetStream, InkLook::streaklines, 0.012f},
        {VisualizerSkinID::inkMagma, InkLook::streaklines, 0.012f},
        {VisualizerSkinID::fieldRorschachWall, InkLook::blotWall, 0.0f},
        {VisualizerSkinID::fieldRorschach, InkLook::boundedBlot, 0.0f},
        {VisualizerSkinID::fieldAscii, InkLook::characters, 0.0f},
        {VisualizerSkinID::fieldHalftone, InkLook::halftone, 0.0f},
        {VisualizerSkinID::fieldBands, InkLook::bands, 0.0f},
    };
    // Look and drive are checked on the renderer's palette, then the drive again on the base
    // palette. The 0.012 of the streak skins exists only in the former, while the 0.02 of
    // inkCherry belongs to its base and stays.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(OrvaneKit::rawValue(row.skin)));
        const InkPalette p = InkPalette::forRenderer(row.skin);
        EXPECT_EQ(p.look(), row.look);
        EXPECT_FLOAT_EQ(p.currentDrive, row.drive);
        EXPECT_EQ(InkPalette::baseForSkin(row.skin).currentDrive,
                  row.skin == VisualizerSkinID::inkCherry ? 0.02f : 0.0f);
        EXPECT_TRUE(isInkSkin(row.skin));
    }
    // A skin outside the ink family falls back to the ink palette instead of failing.
    EXPECT_EQ(InkPalette::baseForSkin(VisualizerSkinID::cloud),
              InkPalette::baseForSkin(VisualizerSkinID::ink));

    // The expected halftone palette is built from the bands one by changing seven fields. The
    // whole palettes are compared, so a difference in another field fails as well.
    InkPalette halftone = InkPalette::baseForSkin(VisualizerSkinID::fieldBands);
    halftone.bandCount = 0;
    halftone.bandDropletGain = 1.5f;
    halftone.bandFieldTau = 0.25f;
    halftone.bandWarpGain = 0.008f;
    halftone.halftonePitch = 0.014f;
    halftone.weatherRate = 10;
    halftone.inkZeroMean = 1;
    EXPECT_EQ(InkPalette::baseForSkin(VisualizerSkinID::fieldHalftone), halftone);

    // Halftone wins over bands when both are set.
    InkPalette both = InkPalette::baseForSkin(VisualizerSkinID::fieldBands);
    both.halftonePitch = 0.01f;
    EXPECT_EQ(both.look(), InkLook::halftone);
}

TEST(InkPalette, DropletRunsThroughTheFourStopsAndClampsOutside) {
    const InkPalette p = InkPalette::baseForSkin(VisualizerSkinID::ink);
    const auto& s = p.dropletStops;
    // With the stops numbered 0 to 3, an x of 0.5 lies at 0.5 × 3 = 1.5, halfway between the
    // second and the third. NaN takes the first stop, so a damaged value still gives a defined
    // colour.
    const InkRgb mid{(s[1][0] + s[2][0]) / 2, (s[1][1] + s[2][1]) / 2, (s[1][2] + s[2][2]) / 2};
    const struct {
        float x;
        InkRgb want;
    } rows[] = {{0.0f, s[0]}, {1.0f, s[3]}, {0.5f, mid}, {-3.0f, s[0]}, {7.0f, s[3]}, {kNaN, s[0]}};
    for (const auto& row : rows) {
        const InkRgb got = p.droplet(row.x);
        for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[c], row.want[c], 1e-6f) << row.x;
    }
}

TEST(InkPlanner, FluidParamsFollowTheStepAndLieAtTheirOffsets) {
    InkPlanner ink(VisualizerSkinID::ink);
    // At 1/30 s the factors appear at their nominal values, because the rates are given for that
    // step. No quality has been applied yet, so the grid has its starting edge of 256.
    const InkFluidParams f = ink.step({}, 1.0f / 30.0f).fluid;
    EXPECT_FLOAT_EQ(f.texel[0], 1.0f / 256.0f);
    EXPECT_NEAR(f.velDiss, 0.99f, 1e-6f);
    EXPECT_NEAR(f.dyeDiss, 0.993f, 1e-6f);
    EXPECT_NEAR(f.replenish, 0.012f, 1e-6f);
    EXPECT_EQ(f.gridN, 256u);
    EXPECT_NEAR(f.inkDiss, 0.9985f, 1e-6f);
    EXPECT_EQ(f.currentDrive, 0.0f);
    EXPECT_EQ(f.bandRelaxK, 0.0f);
    // The warp decays with a time constant of 2 s: exp(-(1/30) / 2) = 0.98347.
    EXPECT_NEAR(f.bandWarpKeep, 0.9834715f, 1e-6f);
    const InkFluidParams slow = ink.step({}, 1.0f / 60.0f).fluid;
    // Half the step takes the square root of the factor, √0.99 = 0.99499, and the replenishment
    // becomes 1 - √(1 - 0.012) = 0.00602. Two steps of 1/60 s therefore equal one of 1/30 s;
    // scaling the factors linearly would make the ink depend on the frame rate.
    EXPECT_NEAR(slow.velDiss, 0.9949874f, 1e-6f);
    EXPECT_NEAR(slow.replenish, 0.0060181f, 1e-6f);

    InkPlanner bands(VisualizerSkinID::fieldBands);
    const InkFramePlan plan = bands.step({}, 1.0f / 30.0f);
    // The bands relax with a time constant of 0.75 s: 1 - exp(-(1/30) / 0.75) = 0.04347.
    EXPECT_NEAR(plan.fluid.bandRelaxK, 0.0434713f, 1e-6f);
    EXPECT_NEAR(plan.fluid.bandWarpGain, 0.0001f, 1e-9f);
    // Priming uses a factor of 1, so the field reaches its target in a single pass instead of
    // easing in over the first seconds.
    EXPECT_EQ(plan.priming.bandRelaxK, 1.0f);

    // The record is read back as raw bytes, since a shader finds its fields by offset and not by
    // name. A field added or moved ahead of these would shift them and give the shader wrong
    // values without any compile error.
    unsigned char bytes[sizeof(InkFluidParams)];
    std::memcpy(bytes, &plan.fluid, sizeof bytes);
    std::uint32_t gridN = 0;
    float medBrightR = 0;
    std::memcpy(&gridN, bytes + 28, 4);
    std::memcpy(&medBrightR, bytes + 80, 4);
    EXPECT_EQ(gridN, 256u);
    EXPECT_FLOAT_EQ(medBrightR, 0.955f);
    EXPECT_EQ(offsetof(InkPresentParams, fieldScale), 48u);
    EXPECT_EQ(offsetof(InkPresentParams, veinFloor), 96u);
    EXPECT_EQ(offsetof(InkStreakParams, frame), 28u);
    EXPECT_EQ(offsetof(InkStreakParams, rampLo), 48u);

    // A long or damaged frame time is simulated as 1/30 s.
    InkPlanner a(VisualizerSkinID::ink), b(VisualizerSkinID::ink), c(VisualizerSkinID::ink);
    // Each call gets a planner of its own, because planning advances the state and a second call
    // on the same one would not be comparable.
    const InkFramePlan thirty = a.plan(inkFrame(1.0, 1.0f / 30.0f));
    EXPECT_EQ(b.plan(inkFrame(1.0, 0.1f)).fluid, thirty.fluid);
    EXPECT_EQ(c.plan(inkFrame(1.0, kNaN)).fluid, thirty.fluid);
}

TEST(InkPlanner, SizingFollowsQualityAndTheDrawable) {
    const std::pair<VizQuality, int> grids[] = {
        {VizQuality::low, 128}, {VizQuality::medium, 192}, {VizQuality::high, 256}, {VizQuality::ultra, 384}};
    for (const auto& [quality, edge] : grids) {
        InkPlanner p(VisualizerSkinID::ink);
        // The step seeds the fields first, so the check below shows that applying a quality drops
        // the seeded state. This holds at high too, whose 256 is also the starting edge: new
        // textures hold nothing and must be seeded again.
        p.step({}, 1.0f / 30.0f);
        p.applyQuality(quality, [](int) { return true; });
        EXPECT_EQ(p.gridN(), edge);
        EXPECT_FALSE(p.seeded());
    }

    InkPlanner ultra(VisualizerSkinID::ink);
    std::vector<int> asked;
    // The callback stands in for the allocation: it receives the edge and answers whether it could
    // be made. This one refuses 384 and records what it was asked.
    const auto no384 = [&asked](int edge) {
        asked.push_back(edge);
        return edge != 384;
    };
    ultra.applyQuality(VizQuality::ultra, no384);
    // Two calls lead to two requests in total, 384 refused and 256 granted. The refused edge is
    // not requested a second time, which would otherwise repeat a failing allocation.
    ultra.applyQuality(VizQuality::ultra, no384);
    EXPECT_EQ(ultra.gridN(), 256);
    EXPECT_EQ(asked, (std::vector<int>{384, 256})) << "tried again";

    InkPlanner current(VisualizerSkinID::inkCurrent);
    // The first step after a fresh trail has a decay of 0, which discards whatever the texture
    // held. From the second step on the trail is kept and fades.
    EXPECT_EQ(current.step({}, 1.0f / 30.0f).streak.decay, 0.0f);
    EXPECT_GT(current.step({}, 1.0f / 30.0f).streak.decay, 0.0f);
    int trailAsked = 0;
    // The trail already in place serves this drawable, so the allocator must not be called at all.
    current.applyTrail({1280, 760}, VizQuality::ultra, [&](int) { return ++trailAsked, true; });
    EXPECT_EQ(trailAsked, 0);
    current.applyTrail({1500, 760}, VizQuality::high, [](int) { return true; });
    EXPECT_EQ(current.trailRes(), 2048);
    const InkStreakParams wide = current.step({}, 1.0f / 30.0f).streak;
    // A trail of a new size starts from nothing, so the decay is 0 for one step again.
    EXPECT_EQ(wide.decay, 0.0f);
    EXPECT_FLOAT_EQ(wide.width, 8.0f);
    current.applyTrail({1500, 760}, VizQuality::ultra, [](int) { return true; });
    EXPECT_EQ(current.trailRes(), 2816);
    // With an allocator that would refuse, the trail stays at 2816, so there is still one to draw
    // into.
    current.applyTrail({800, 600}, VizQuality::ultra, [](int) { return false; });
    EXPECT_EQ(current.trailRes(), 2816);

    // The longer side of the view spans the whole field and the shorter one its share: 760 / 1280
    // = 0.59375.
    const InkVec2 view = InkPlanner::fieldScaleFor(1280.0f / 760.0f);
    EXPECT_FLOAT_EQ(view[0], 1.0f);
    EXPECT_FLOAT_EQ(view[1], 0.59375f);
    // An aspect of 1/25 would give 0.04; the scale is held at 0.05, so a very narrow view keeps
    // some width.
    const InkVec2 narrow = InkPlanner::fieldScaleFor(1.0f / 25.0f);
    EXPECT_FLOAT_EQ(narrow[0], 0.05f);
    EXPECT_FLOAT_EQ(narrow[1], 1.0f);
}

TEST(InkPlanner, ViscosityPassesAreNormalisedToThirtyHertz) {
    InkPlanner ink(VisualizerSkinID::ink);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(countOf(ink.step({}, 1.0f / 30.0f), K::viscosity), 2u);
    InkPlanner jet(VisualizerSkinID::inkJetStream);
    std::vector<std::size_t> counts;
    // Each step of 1/60 s earns half a pass and the remainder is carried over, which gives one
    // pass in every second step. Rounding within the step would lose the passes altogether or
    // double them.
    for (int i = 0; i < 8; ++i) counts.push_back(countOf(jet.step({}, 1.0f / 60.0f), K::viscosity));
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 1, 0, 1, 0, 1, 0, 1}));
}

TEST(InkPlanner, APlanSeedsFirstSplatsOnlyWhatIsGivenAndSwapsEachPair) {
    InkPlanner p(VisualizerSkinID::fieldBands);
    // More splats than one upload can hold, with two bad ones near the front: a NaN position and a
    // radius of 0.
    std::vector<InkSplat> many(600, splatAt(0.5f, 0.5f));
    many[1] = splatAt(0.5f, kNaN);
    many[2] = splatAt(0.5f, 0.5f, 0.0f);
    const InkFramePlan first = p.step(many, 1.0f / 30.0f);
    ASSERT_GE(first.passes.size(), 5u);
    // Seeding and priming come before the first advection, since that pass already reads the
    // seeded velocity.
    EXPECT_EQ(first.passes[0].kind, K::seedMedium);
    EXPECT_EQ(first.passes[1].kind, K::seedDye);
    EXPECT_EQ(first.passes[2].kind, K::seedVel);
    EXPECT_EQ(first.passes[3].kind, K::primeBand);
    EXPECT_EQ(first.passes[4].kind, K::advectVel);
    // A full upload that holds no bad splat shows that the bad ones are dropped before the cut to
    // maxSplats. Cutting first would leave two slots unused.
    EXPECT_EQ(first.upload.size(), InkPlanner::maxSplats);
    EXPECT_TRUE(std::all_of(first.upload.begin(), first.upload.end(),
                            [](const InkSplat& s) { return std::isfinite(s.pos[1]) && s.radius > 0; }));
    EXPECT_EQ(countOf(first, K::splat), 1u);
    EXPECT_EQ(countOf(first, K::jacobi), 30u);
    EXPECT_EQ(countOf(first, K::bandRelax), 1u);
    EXPECT_EQ(countOf(first, K::trailDecay), 0u);
    EXPECT_FALSE(first.streaks);

    // Each pass reads the member the one before it wrote.
    const auto advect = std::find_if(first.passes.begin(), first.passes.end(),
                                     [](const InkPass& s) { return s.kind == K::advectVel; });
    // A pass cannot read the texture it is writing, so velocity is kept in a pair that swaps
    // roles. Two passes in a row naming the same member would mean a missed swap.
    EXPECT_NE(advect->vel, std::next(advect)->vel);

    // Seeding happens once. With no splats given, the splat pass is left out, and the splat buffer
    // still changes so that the first frame's data is not overwritten.
    const InkFramePlan second = p.step({}, 1.0f / 30.0f);
    EXPECT_EQ(second.passes[0].kind, K::advectVel);
    EXPECT_EQ(countOf(second, K::splat), 0u);
    EXPECT_NE(second.splatBuffer, first.splatBuffer);

    p.reset();
    const InkFramePlan again = p.step(std::vector<InkSplat>{splatAt(0.3f, 0.3f)}, 1.0f / 30.0f);
    EXPECT_EQ(again.passes[0].kind, K::seedMedium);
    const auto splatAt_ = std::find_if(again.passes.begin(), again.passes.end(),
                                       [](const InkPass& s) { return s.kind == K::splat; });
    const auto primeAt = std::find_if(again.passes.begin(), again.passes.end(),
                                      [](const InkPass& s) { return s.kind == K::primeBand; });
    // The iterators are compared by position: priming must come before the splat, so that the
    // frame's splat lands on a primed field.
    EXPECT_LT(primeAt, splatAt_);

    InkPlanner ink(VisualizerSkinID::ink);
    EXPECT_EQ(countOf(ink.step({}, 1.0f / 30.0f), K::bandRelax), 0u);
    // The band clock wraps at 4096: 4095.99 + 0.0333 = 4096.0233, which becomes 0.0233. Floats
    // just below 4096 are about 0.00024 apart, hence the wide tolerance.
    ink.setBandTime(4095.99f);
    EXPECT_NEAR(ink.step({}, 1.0f / 30.0f).present.veinFloor[3], 0.0233f, 1e-3f);
}

TEST(InkPlanner, AStreakFrameDecaysAdvancesAndDepositsIntoTheOtherTrail) {
    InkPlanner p(VisualizerSkinID::inkCurrent);
    const InkFramePlan first = p.step({}, 1.0f / 30.0f);
    ASSERT_TRUE(first.streaks);
    ASSERT_GE(first.passes.size(), 2u);
    // The trail work closes the pass list, behind the fluid passes, with the decay before the
    // tracers advance.
    EXPECT_EQ(first.passes[first.passes.size() - 2].kind, K::trailDecay);
    EXPECT_EQ(first.passes.back().kind, K::tracerAdvance);
    EXPECT_EQ(first.streak.decay, 0.0f);
    EXPECT_EQ(first.streak.frame, 0u);
    // The trail is a pair too: the deposit goes into the member that the advance pass does not
    // name, and the same member is then presented, so a frame shows its own deposits.
    EXPECT_NE(first.depositInto, first.passes.back().trail);
    EXPECT_EQ(first.presentTrail, first.depositInto);
    EXPECT_NEAR(first.streak.respawnP, 0.003f, 1e-6f);
    EXPECT_FLOAT_EQ(first.present.streakTrailK, 2.4f);
    const InkFramePlan second = p.step({}, 1.0f / 30.0f);
    // The frame counter rises by one with each step, and frameIndex holds the number of the next
    // one, here 2 after frames 0 and 1.
    EXPECT_NEAR(second.streak.decay, 0.985f, 1e-6f);
    EXPECT_EQ(second.streak.frame, 1u);
    EXPECT_EQ(p.frameIndex(), 2u);
    // Applying a palette restarts the trail even when it is the same palette, so streaks in old
    // colours do not linger.
    p.applyPalette(p.palette());
    EXPECT_EQ(p.step({}, 1.0f / 30.0f).streak.decay, 0.0f);
}

TEST(InkPlanner, OnlyTheBlotAndCharacterLooksMeasureTheStandingField) {
    for (const VisualizerSkinID skin :
         {VisualizerSkinID::ink, VisualizerSkinID::inkCurrent, VisualizerSkinID::fieldBands,
          VisualizerSkinID::fieldHalftone, VisualizerSkinID::fieldRorschach, VisualizerSkinID::fieldAscii,
          VisualizerSkinID::fieldRorschachWall}) {
        InkPlanner p(skin);
        // A clock away from zero makes the weather drift, so the statistics are not those of the
        // starting pattern alone.
        p.setBandTime(37.0f);
        const InkPresentParams pr = p.step({}, 1.0f / 30.0f).present;
        const InkLook look = p.palette().look();
        if (look == InkLook::boundedBlot || look == InkLook::characters || look == InkLook::blotWall) {
            // The statistics are read after the step, so they use the clock that step has set and
            // must equal the presented values exactly.
            const InkStandingStats stats = p.standingStats();
            EXPECT_EQ(pr.fieldMean, stats.mean);
            EXPECT_EQ(pr.fieldInvStd, stats.invStd);
            EXPECT_GT(stats.mean, 0.2f);
            EXPECT_LT(stats.mean, 0.8f);
            EXPECT_GT(stats.invStd, 1.0f);
            EXPECT_TRUE(std::isfinite(stats.invStd));
        } else {
            // A mean of 0 and an inverse spread of 1 leave a value unchanged when it is normalised
            // as (value - mean) × invStd, so these looks pay nothing for the measurement.
            EXPECT_EQ(pr.fieldMean, 0.0f);
            EXPECT_EQ(pr.fieldInvStd, 1.0f);
        }
    }
}

// The measurement keeps each lattice corner's hash once it has computed it: the statistics must be
// those of the 400 samples evaluated one by one, to the last bit, whatever the clock and crop.
TEST(InkPlanner, TheStandingFieldIsTheMeanAndSpreadOfItsFourHundredSamples) {
    struct Case {
        VisualizerSkinID skin;
        float bandTime, aspect;
    };
    // The cases cover the clock at zero and close to its wrap at 4096, wide and tall crops, and an
    // aspect of 0.01 that meets the lower limit of the field scale.
    const Case cases[] = {{VisualizerSkinID::fieldRorschach, 0.0f, 1280.0f / 760.0f},
                          {VisualizerSkinID::fieldRorschach, 37.25f, 0.6f},
                          {VisualizerSkinID::fieldAscii, 4095.5f, 1280.0f / 760.0f},
                          {VisualizerSkinID::fieldAscii, 12.0f, 0.01f},
                          {VisualizerSkinID::fieldRorschachWall, 2222.0f, 3.0f}};
    for (const Case& c : cases) {
        InkPlanner p(c.skin);
        p.setBandTime(c.bandTime);
        p.setViewAspect(c.aspect);
        const float t = c.bandTime * p.palette().weatherRate;
        const InkVec2 s = InkPlanner::fieldScaleFor(c.aspect);
        const float scale = 2.1f * p.palette().weatherScale;
        float sum = 0.0f, sumSq = 0.0f;
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j) {
                // Samples sit at the centres of a 20 × 20 grid over the visible crop. With a
                // vertical scale of 0.59375 the first row lies at (0.025 - 0.5) × 0.59375 + 0.5 =
                // 0.218 and the last at 0.782.
                const float u = ((static_cast<float>(j) + 0.5f) / 20.0f - 0.5f) * s[0] + 0.5f;
                const float v = ((static_cast<float>(i) + 0.5f) / 20.0f - 0.5f) * s[1] + 0.5f;
                // The pattern drifts with time, by different amounts on the two axes and in
                // opposite directions.
                const InkVec2 q{u * scale + 0.015f * t, v * scale - 0.0084f * t};
                const float sx = 0.0042f * t, sy = 0.0032f * t;
                // The weather is looked up at a point displaced by two further noise values.
                // Subtracting 0.5 lets the displacement go both ways, and the different offsets,
                // 11.3 and 41.7, keep the two from being the same.
                const float wx =
                    InkPlanner::fbmRot({0.52f * q[0] + sx + 11.3f, 0.52f * q[1] + sy + 11.3f}) - 0.5f;
                const float wy =
                    InkPlanner::fbmRot({0.52f * q[0] - sx + 41.7f, 0.52f * q[1] - sy + 41.7f}) - 0.5f;
                const float value = InkPlanner::fbmRot({q[0] + 0.85f * wx, q[1] + 0.85f * wy});
                // Rows are summed in order, one sample at a time. Float addition depends on the
                // order, so a regrouped sum in the planner could differ in the last bit and fail
                // the exact comparison.
                sum += value;
                sumSq += value * value;
            }
        const float mean = sum / 400.0f;
        const InkStandingStats stats = p.standingStats();
        EXPECT_EQ(stats.mean, mean) << c.bandTime;
        // The floor of 1e-8 under the variance limits the inverse spread to 10,000. Without it a
        // flat field would divide by zero, and rounding could even put a negative number under the
        // root.
        EXPECT_EQ(stats.invStd, 1.0f / std::sqrt(std::max(1e-8f, sumSq / 400.0f - mean * mean)))
            << c.bandTime;
    }
}

// The character and halftone looks evaluate the weather once per cell: the cell grid must hold the
// cell of every position the field can show, and only those two looks have one.
TEST(InkPlanner, TheCellGridHoldsEveryCellTheFieldCanShow) {
    for (const VisualizerSkinID skin :
         {VisualizerSkinID::ink, VisualizerSkinID::inkCurrent, VisualizerSkinID::fieldBands,
          VisualizerSkinID::fieldRorschach, VisualizerSkinID::fieldRorschachWall})
        EXPECT_TRUE(InkPlanner::cellGrid(InkPalette::forRenderer(skin)).empty()) << OrvaneKit::rawValue(skin);
    for (const VisualizerSkinID skin : {VisualizerSkinID::fieldAscii, VisualizerSkinID::fieldHalftone}) {
        const InkPalette palette = InkPalette::forRenderer(skin);
        const InkCellGrid grid = InkPlanner::cellGrid(palette);
        ASSERT_FALSE(grid.empty());
        const bool characters = palette.look() == InkLook::characters;
        // The bounds start beyond reachable cell numbers, so the first position sets both.
        std::int32_t lo[2] = {1 << 30, 1 << 30}, hi[2] = {-(1 << 30), -(1 << 30)};
        // The scan takes 401 steps on each axis so that both 0 and 1 are included; the outermost
        // cells are found at the edges and corners.
        for (int i = 0; i <= 400; ++i)
            for (int j = 0; j <= 400; ++j) {
                const float u = static_cast<float>(j) / 400.0f, v = static_cast<float>(i) / 400.0f;
                float k[2];
                if (characters) {
                    k[0] = std::floor(u / palette.asciiCell);
                    k[1] = std::floor(v / palette.asciiCell);
                } else {
                    // The halftone grid is turned by 30 degrees, so its cells can be negative: at
                    // u = 0 and v = 1 with a pitch of 0.014, the first index is floor(-35.7) =
                    // -36. Truncation instead of floor would give -35 and merge the cells around
                    // zero.
                    k[0] = std::floor((0.8660254f * u - 0.5f * v) / palette.halftonePitch);
                    k[1] = std::floor((0.5f * u + 0.8660254f * v) / palette.halftonePitch);
                }
                for (int a = 0; a < 2; ++a) {
                    lo[a] = std::min(lo[a], static_cast<std::int32_t>(k[a]));
                    hi[a] = std::max(hi[a], static_cast<std::int32_t>(k[a]));
                }
            }
        for (int a = 0; a < 2; ++a) {
            EXPECT_LT(grid.origin[a], lo[a]) << OrvaneKit::rawValue(skin);
            EXPECT_GT(grid.origin[a] + grid.count[a] - 1, hi[a]) << OrvaneKit::rawValue(skin);
            // The range lo to hi covers hi - lo + 1 cells, and one more on each side makes hi - lo
            // + 3. The spare cells serve lookups that reach just past the edge.
            EXPECT_LE(grid.count[a], hi[a] - lo[a] + 3) << "a cell to spare on each side, no more";
        }
    }
    InkPalette tiny = InkPalette::forRenderer(VisualizerSkinID::fieldAscii);
    // A cell of 1e-6 would need about a million cells per axis, far too many to store, so the
    // planner answers with an empty grid.
    tiny.asciiCell = 1e-6f;
    EXPECT_TRUE(InkPlanner::cellGrid(tiny).empty()) << "too many cells: the look reads per pixel";
}

TEST(InkSplats, GrainsAreThrottledByTheirRate) {
    InkPlanner p(VisualizerSkinID::ink);
    VizFrameInput f = inkFrame();
    f.impulses = {inkGrain(0.3f, 0.4f, 0.2f)};
    const std::vector<InkSplat> quiet = p.buildSplats(f, 1.0f / 30.0f);
    ASSERT_GE(quiet.size(), 1u);
    // A quiet grain is not throttled and gets the full factor of 4: 0.35 × 0.2 × 4 = 0.28.
    EXPECT_NEAR(quiet[0].color[3], 0.35f * 0.2f * 1.0f * 4.0f, 1e-6f);

    InkPlanner dense(VisualizerSkinID::ink);
    VizFrameInput loud = inkFrame();
    loud.impulses.assign(40, inkGrain(0.6f, 0.4f, 1.0f)); // 1,200 units per second
    std::vector<InkSplat> s;
    // The rate is a running estimate, so it takes a number of frames to settle. Without throttling
    // an amplitude of 1 would give 0.35 × 4 = 1.4; at this density the factor has fallen to 1 and
    // 0.35 remains.
    for (int i = 0; i < 60; ++i) s = dense.buildSplats(loud, 1.0f / 30.0f);
    EXPECT_NEAR(s[0].color[3], 0.35f, 1e-5f);

    // A grain with a non-finite field adds nothing and does not reach the rate.
    InkPlanner damaged(VisualizerSkinID::inkCurrent); // no gusts
    VizFrameInput bad = inkFrame();
    bad.impulses = {inkGrain(kNaN, 0.4f, 1.0f)};
    // An empty result can be asked for here because this skin adds no gusts of its own. The rate
    // must stay exactly 0: a NaN in a running estimate would spoil every later frame.
    EXPECT_TRUE(damaged.buildSplats(bad, 1.0f / 30.0f).empty());
    EXPECT_EQ(damaged.impulseRate(), 0.0f);
}

TEST(InkSplats, CurrentSkinsPushWithoutDyeAndGetNoGusts) {
    InkPlanner p(VisualizerSkinID::inkCurrent);
    VizFrameInput f = inkFrame();
    f.impulses = {inkGrain(0.3f, 0.4f, 0.8f)};
    f.noteOnsets = {{0, 60.0f, 0.9f, 1}};
    f.touch.active = true;
    // Generation 3 differs from the planner's starting value, so the touch counts as a new press
    // and adds a splat of its own besides the stir.
    f.touch.generation = 3;
    f.touch.uv = {0.25f, 0.3f};
    f.touch.delta = {0.01f, 0.0f};
    // The loud scope would bring gusts for a dye skin, so their absence below is due to the skin
    // and not to silence.
    f.scope.assign(64, {0.8f, 0.8f});
    const std::vector<InkSplat> s = p.buildSplats(f, 1.0f / 30.0f);
    ASSERT_EQ(s.size(), 4u) << "grain, note, touch-down, stir and no gusts";
    // The fourth colour component carries the amount of dye. At 0 the splat still pushes the fluid
    // but leaves no colour, since these skins show their motion through streaks.
    EXPECT_EQ(s[0].color[3], 0.0f);
    EXPECT_EQ(s[1].color[3], 0.0f);
    EXPECT_EQ(s[2].color[3], 0.0f);
    EXPECT_FLOAT_EQ(s[2].vel[1], 14.0f * 3.5f);
    EXPECT_EQ(s[3].color, p.palette().stir);
    EXPECT_EQ(s[3].inkWeight, 0.0f);

    InkPlanner dye(VisualizerSkinID::ink);
    // The same frame on a dye skin gives the same four sources plus the gusts.
    EXPECT_GT(dye.buildSplats(f, 1.0f / 30.0f).size(), 4u) << "gusts while sound plays";
}

TEST(InkSplats, NoteRadiusCapsAtFourOnsetsAndTheFingerIsBounded) {
    // A new planner for each count keeps the two radii independent, so only the number of onsets
    // differs.
    const auto noteRadius = [](std::int64_t count) {
        InkPlanner p(VisualizerSkinID::ink);
        VizFrameInput f = inkFrame();
        f.noteOnsets = {{0, 64.0f, 0.7f, count}};
        return p.buildSplats(f, 1.0f / 30.0f).at(0).radius;
    };
    EXPECT_FLOAT_EQ(noteRadius(4), 0.02f + 0.028f);
    EXPECT_FLOAT_EQ(noteRadius(5), noteRadius(4));

    InkPlanner p(VisualizerSkinID::ink);
    VizFrameInput f = inkFrame();
    f.touch.active = true;
    f.touch.generation = 0; // the first touch of generation 0 is not a new press
    f.touch.delta = {5.0f, -5.0f};
    const std::vector<InkSplat> s = p.buildSplats(f, 1.0f / 30.0f);
    ASSERT_EQ(s.size(), 1u);
    // The speed is limited to 180 on each axis, not by its length. The vertical sign turns over as
    // well: a delta of -5 becomes a push of +180.
    EXPECT_EQ(s[0].vel, (InkVec2{180.0f, 180.0f}));
    // The stored direction is the push after a decay of 0.86: 180 × 0.86 = 154.8. It is what the
    // next frame falls back on when the finger does not move.
    EXPECT_NEAR(p.fingerDir()[0], 180.0f * 0.86f, 1e-3f);
    // Held still, the stir keeps pushing and fades.
    f.touch.delta = {0.0f, 0.0f};
    const std::vector<InkSplat> held = p.buildSplats(f, 1.0f / 30.0f);
    EXPECT_NEAR(held.at(0).vel[0], 180.0f * 0.86f, 1e-3f);
}

TEST(InkPlanner, TracersStartFromTheGoldenRatioSequence) {
    const std::vector<InkTracer> t = InkPlanner::initialTracers();
    ASSERT_EQ(t.size(), 3072u);
    const float want[3][3] = {{0.2657792f, 0.9025214f, 24.84289f},
                              {0.3800750f, 0.8276845f, 8.60199f},
                              {0.5849979f, 0.2818128f, 87.75816f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(t[i].pos[0], want[i][0], 1e-6f);
        EXPECT_NEAR(t[i].pos[1], want[i][1], 1e-6f);
        EXPECT_NEAR(t[i].seed, want[i][2], 1e-5f);
        // Equal positions give the first streak a length of zero. Otherwise each tracer would draw
        // a line from some unrelated point in its first frame.
        EXPECT_EQ(t[i].prevPos, t[i].pos);
    }
}

TEST(InkGlyphAtlas, EachGlyphSitsCentredInItsCell) {
    const std::vector<std::uint8_t> image = InkGlyphAtlas::make();
    ASSERT_EQ(image.size(), 320u * 128u);
    for (int i = 0; i < 10; ++i) {
        // The atlas is five cells wide and two high, 64 texels each; glyph 7, for example, starts
        // at x = 128 and y = 64.
        const int cx = (i % 5) * 64, cy = (i / 5) * 64;
        // The bounds start inverted, so the first lit texel sets all four, and a blank cell leaves
        // them as they are.
        int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
        long inside = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 320; ++x) {
                if (image[static_cast<std::size_t>(y * 320 + x)] == 0) continue;
                const bool mine = x >= cx && x < cx + 64 && y >= cy && y < cy + 64;
                if (!mine) continue;
                ++inside;
                minX = std::min(minX, x - cx);
                maxX = std::max(maxX, x - cx);
                minY = std::min(minY, y - cy);
                maxY = std::max(maxY, y - cy);
            }
        if (i == 0) {
            EXPECT_EQ(inside, 0) << "the space is blank";
            continue;
        }
        ASSERT_GT(inside, 0) << i;
        // Adding 1 turns the last lit texel into the glyph's outer edge: columns 20 to 43 give (20
        // + 43 + 1) / 2 = 32, the middle of the cell.
        EXPECT_NEAR((minX + maxX + 1) / 2.0, 32.0, 1.0) << i;
        EXPECT_NEAR((minY + maxY + 1) / 2.0, 32.0, 1.0) << i;
        // Clear of the cell's edges, so nothing reaches a neighbour's cell.
        EXPECT_GT(std::min(minX, minY), 0) << i;
        // Together with the check above this leaves texel 0 and texel 63 blank, so two empty
        // texels separate neighbouring glyphs and filtered sampling at a border picks up neither.
        EXPECT_LT(std::max(maxX, maxY), 63) << i;
    }
}
