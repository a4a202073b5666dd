// The obsidian bloom's planner without a GPU: tiers from the device, the host's quality and thermal
// pressure; texture sizes and when they are remade; the scissor round the bulb; nodules, loudness,
// camera, touch and glow pages; the records' bytes; and what each reset keeps.
#include "visualizers/ObsidianBloomPlanner.h"
#include "AppTestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;
using OrvaneKit::VizResetReason;
using Pressure = OrvaneKit::ThermalTierGovernor::Pressure;
using Planner = ObsidianBloomPlanner;

using app_test::kNaN;

VizFrameInput obsidianFrame(double time, float dt, VizQuality quality = VizQuality::high) {
    VizFrameInput f;
    f.time = time;
    f.dt = dt;
    f.drawableSize = f.viewSize = {1280, 760};
    f.quality = quality;
    return f;
}

VizFrameInput touched(VizFrameInput f, std::uint32_t generation, float dx = 0, float dy = 0) {
    f.touch.active = true;
    f.touch.generation = generation;
    f.touch.delta = {dx, dy};
    return f;
}

Planner::Allocate counting(int& calls, bool succeed = true) {
    return [&calls, succeed](ObsidianTextureSize) {
        ++calls;
        return succeed;
    };
}

// A planner with its textures made for 1280 x 760.
Planner ready(MbulbTier tier = MbulbTier::high) {
    Planner p(tier, Pressure::nominal);
    int calls = 0;
    p.ensureTextures({1280, 760}, counting(calls));
    return p;
}

} // namespace

TEST(ObsidianBloomPlanner, TierSettingsKeysAndTheLowPowerStep) {
    const struct {
        MbulbTier tier;
        float scale;
        std::uint8_t key;
    } rows[] = {{MbulbTier::low, 0.35f, 0x1F}, {MbulbTier::mid, 0.40f, 0x1F}, {MbulbTier::high, 0.45f, 0x1D}};
    for (const auto& r : rows) {
        const ObsidianTierSettings s = Planner::settings(r.tier);
        EXPECT_EQ(s.renderScale, r.scale);
        EXPECT_TRUE(s.constants[0] && s.constants[4]);
        EXPECT_EQ(Planner::fieldPipelineKey(s), r.key);
    }
    const struct {
        MbulbTier device;
        bool lowPower;
        MbulbTier base;
    } grades[] = {{MbulbTier::high, true, MbulbTier::mid},
                  {MbulbTier::mid, true, MbulbTier::low},
                  {MbulbTier::low, true, MbulbTier::low},
                  {MbulbTier::mid, false, MbulbTier::mid},
                  {MbulbTier::belowFloor, true, MbulbTier::belowFloor}};
    for (const auto& g : grades) EXPECT_EQ(Planner::baseTierFor(g.device, g.lowPower), g.base);
    EXPECT_THROW(Planner(MbulbTier::belowFloor, Pressure::nominal), ObsidianBloomError);
}

TEST(ObsidianBloomPlanner, TheFramesQualityCapsTheTier) {
    const struct {
        MbulbTier base;
        VizQuality quality;
        MbulbTier tier;
    } rows[] = {{MbulbTier::high, VizQuality::medium, MbulbTier::mid},
                {MbulbTier::high, VizQuality::low, MbulbTier::low},
                {MbulbTier::high, VizQuality::ultra, MbulbTier::high},
                {MbulbTier::low, VizQuality::medium, MbulbTier::low},
                {MbulbTier::mid, VizQuality::high, MbulbTier::mid}};
    for (const auto& r : rows) {
        Planner p(r.base, Pressure::nominal);
        EXPECT_EQ(p.updateTier(obsidianFrame(0, 0.1f, r.quality)), r.tier);
    }
}

// Critical pressure drops a high device to low at once; nominal gives back one tier per 30 s of
// the frame clock, and a fair report in between restarts the wait.
TEST(ObsidianBloomPlanner, ThermalPressureLowersTheTierAndNominalGivesItBackSlowly) {
    Planner p = ready();
    const struct {
        double time;
        Pressure pressure;
        MbulbTier tier;
    } steps[] = {{0, Pressure::critical, MbulbTier::low},   {1, Pressure::nominal, MbulbTier::low},
                 {30.9, Pressure::nominal, MbulbTier::low}, {31, Pressure::nominal, MbulbTier::mid},
                 {45, Pressure::fair, MbulbTier::mid},      {46, Pressure::nominal, MbulbTier::mid},
                 {75.9, Pressure::nominal, MbulbTier::mid}, {76, Pressure::nominal, MbulbTier::high},
                 {80, Pressure::serious, MbulbTier::mid}};
    for (const auto& s : steps) {
        p.setThermalPressure(s.pressure);
        EXPECT_EQ(p.updateTier(obsidianFrame(s.time, 0.1f)), s.tier) << s.time;
    }
}

// A tier change marks the textures for remaking at the next frame, and the first reprojection
// after it writes the new frame whole.
TEST(ObsidianBloomPlanner, ATierChangeRemakesTheTexturesAndRestartsTheHistory) {
    Planner p = ready();
    int calls = 0;
    p.updateTier(obsidianFrame(0, 0.1f));
    ASSERT_TRUE(p.ensureTextures({1280, 760}, counting(calls)));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(p.plan(obsidianFrame(0, 0.1f)).reproject.blend, 1.0f);
    EXPECT_EQ(p.plan(obsidianFrame(0.1, 0.1f)).reproject.blend, 0.15f);

    p.updateTier(obsidianFrame(0.2, 0.1f, VizQuality::low));
    EXPECT_TRUE(p.texturesDirty());
    EXPECT_FALSE(p.historyPrimed());
    ASSERT_TRUE(p.ensureTextures({1280, 760}, counting(calls)));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(p.allocated(), (ObsidianTextureSize{448, 266}));
    EXPECT_EQ(p.cur(), 0);
    EXPECT_EQ(p.plan(obsidianFrame(0.2, 0.1f)).reproject.blend, 1.0f);
}

TEST(ObsidianBloomPlanner, TextureSizesFollowTheRenderScaleWithAFloorOf64) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        VizSize drawable;
        MbulbTier tier;
        std::optional<ObsidianTextureSize> size;
    } rows[] = {{{1000, 600}, MbulbTier::mid, ObsidianTextureSize{400, 240}},
                {{100, 100}, MbulbTier::low, ObsidianTextureSize{64, 64}},
                {{1280, 760}, MbulbTier::low, ObsidianTextureSize{448, 266}},
                {{1280, 760}, MbulbTier::high, ObsidianTextureSize{576, 342}},
                {{8, 600}, MbulbTier::low, std::nullopt},
                {{600, 8}, MbulbTier::low, std::nullopt},
                {{9, 9}, MbulbTier::low, ObsidianTextureSize{64, 64}},
                {{std::nan(""), 600}, MbulbTier::low, std::nullopt},
                {{600, inf}, MbulbTier::low, std::nullopt},
                {{1e12, 600}, MbulbTier::low, ObsidianTextureSize{16384, 210}}};
    for (const auto& r : rows)
        EXPECT_EQ(Planner::textureSize(r.drawable, Planner::settings(r.tier).renderScale), r.size)
            << r.drawable.width << " x " << r.drawable.height;
}

// Textures are made on the first frame, again after a size change or a quality reset, and every
// frame while a set is incomplete; an 8-pixel side makes none and draws none.
TEST(ObsidianBloomPlanner, TexturesAreRemadeOnlyWhenSomethingChanged) {
    Planner p(MbulbTier::mid, Pressure::nominal);
    int calls = 0;
    EXPECT_FALSE(p.ensureTextures({8, 600}, counting(calls)));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(p.ensureTextures({1000, 600}, counting(calls, false)));
    EXPECT_FALSE(p.ensureTextures({1000, 600}, counting(calls, false)));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(p.ensureTextures({1000, 600}, counting(calls)));
    EXPECT_TRUE(p.ensureTextures({1000, 600}, counting(calls)));
    EXPECT_EQ(calls, 3);
    p.drawableSizeWillChange({1000, 600});
    EXPECT_FALSE(p.texturesDirty());
    p.drawableSizeWillChange({800, 600});
    EXPECT_TRUE(p.texturesDirty());
    EXPECT_TRUE(p.ensureTextures({800, 600}, counting(calls)));
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(p.allocated(), (ObsidianTextureSize{320, 240}));
    p.reset(VizResetReason::qualityChanged);
    EXPECT_TRUE(p.ensureTextures({800, 600}, counting(calls)));
    EXPECT_EQ(calls, 5);
}

TEST(ObsidianBloomPlanner, TheScissorBoundsTheBulbsCircleOrIsNone) {
    const struct {
        float dist;
        int width, height;
        std::optional<ObsidianScissor> scissor;
    } rows[] = {{3.2f, 400, 240, ObsidianScissor{90, 10, 220, 220}},
                {3.2f, 1000, 240, ObsidianScissor{390, 10, 220, 220}},
                {100.0f, 400, 240, ObsidianScissor{191, 111, 18, 18}},
                {1.3f, 400, 240, std::nullopt}, // inside the bounding sphere
                {1.4f, 400, 240, std::nullopt}, // the circle covers the target
                {kNaN, 400, 240, std::nullopt}};
    for (const auto& r : rows) EXPECT_EQ(Planner::roiScissor(r.dist, r.width, r.height), r.scissor) << r.dist;
    // The plan carries it: at rest the camera sits at 3.2.
    Planner p(MbulbTier::mid, Pressure::nominal);
    int calls = 0;
    p.ensureTextures({1000, 600}, counting(calls));
    EXPECT_EQ(p.plan(obsidianFrame(0, 0)).scissor, (ObsidianScissor{90, 10, 220, 220}));
}

TEST(ObsidianBloomPlanner, NodulesTakeTheOldestSlotAndPointAlongTheirHash) {
    Planner p = ready();
    VizFrameInput f = obsidianFrame(0, 0);
    f.noteOnsets = {{0, 60.0f, 0.8f, 1}};
    p.advance(f);
    const auto& n = p.nodules();
    // MIDI 60 at time 0, with the C library's single-precision sine.
    EXPECT_NEAR(n[0].dir[0], -0.7529446f, 2e-6f);
    EXPECT_NEAR(n[0].dir[1], 0.5512930f, 2e-6f);
    EXPECT_NEAR(n[0].dir[2], 0.3593750f, 2e-6f);
    EXPECT_EQ(n[0].t0, 0.0f);
    for (int k = 1; k <= 4; ++k) {
        VizFrameInput g = obsidianFrame(k, 1.0f);
        g.noteOnsets = {{0, 60.0f + k, 0.8f, 1}};
        p.advance(g);
    }
    // Slots 1, 2, 3 filled at 1, 2, 3 s; the fifth note replaced the first.
    EXPECT_EQ(n[0].t0, 4.0f);
    EXPECT_EQ(n[1].t0, 1.0f);
    EXPECT_EQ(n[2].t0, 2.0f);
    EXPECT_EQ(n[3].t0, 3.0f);
    for (const auto& nodule : n)
        EXPECT_NEAR(std::sqrt(nodule.dir[0] * nodule.dir[0] + nodule.dir[1] * nodule.dir[1] +
                              nodule.dir[2] * nodule.dir[2]),
                    1.0f, 1e-5f);
}

TEST(ObsidianBloomPlanner, OnsetsSetTheNodulesAmplitudeAndMoveTheLane) {
    const struct {
        std::vector<VizNoteOnset> onsets;
        float amp;
        float laneTarget;
    } rows[] = {{{{0, 50, 0.3f, 1}, {1, 60, 0.5f, 1}, {2, 70, 0.2f, 1}}, 0.65f, 0.4f},
                {{{0, 36, 0.1f, 1}}, 0.2f, 0.0f},
                {{{0, 100, 1.0f, 4}}, 1.0f, 1.0f},
                {{{0, 66, kNaN, 1}}, 0.2f, 0.5f}};
    for (const auto& r : rows) {
        Planner p = ready();
        VizFrameInput f = obsidianFrame(0, 0.05f);
        f.noteOnsets = r.onsets;
        p.advance(f);
        EXPECT_FLOAT_EQ(p.nodules()[0].amp, r.amp);
        EXPECT_FLOAT_EQ(p.nodules()[0].lane, r.laneTarget);
        EXPECT_NEAR(p.lane(), 0.5f + (1.0f - std::exp(-0.05f / 1.2f)) * (r.laneTarget - 0.5f), 1e-6f);
    }
    // A note that is not a number raises nothing and leaves the lane.
    Planner p = ready();
    VizFrameInput f = obsidianFrame(0, 0.05f);
    f.noteOnsets = {{0, kNaN, 1.0f, 1}};
    p.advance(f);
    EXPECT_EQ(p.nodules()[0], ObsidianNodule{});
    EXPECT_EQ(p.lane(), 0.5f);
}

// A nodule rises in 45 ms, decays over 1.5 s, peaks near 0.16 s and is idle from exactly 4 s.
TEST(ObsidianBloomPlanner, ANodulesEnvelopePeaksEarlyAndEndsAtFourSeconds) {
    const auto envelopeAt = [](float age) {
        Planner p = ready();
        VizFrameInput f = obsidianFrame(0, 0);
        f.noteOnsets = {{0, 66, 1.0f, 1}};
        p.advance(f);
        p.advance(obsidianFrame(age, age));
        return p.noduleUniforms(0);
    };
    float best = 0, bestAge = 0;
    for (int i = 1; i < 100; ++i) {
        const float age = static_cast<float>(i) * 0.01f;
        const float w = envelopeAt(age)[0][3];
        if (w > best) best = w, bestAge = age;
    }
    EXPECT_NEAR(bestAge, 0.16f, 0.02f);
    const auto active = envelopeAt(3.99f), idle = envelopeAt(4.0f);
    EXPECT_GT(active[0][3], 0.0f);
    EXPECT_EQ(active[1][3], 1.0f); // the amplitude
    EXPECT_EQ(idle[0][3], -1.0f);
    EXPECT_EQ(idle[1], (ObsidianFloat4{0, 0, 0, 0}));
    // Before any note every slot is idle.
    EXPECT_EQ(ready().noduleUniforms(3)[0][3], -1.0f);
}

TEST(ObsidianBloomPlanner, LoudnessDrivesTheFollowersAndTheCameraDistance) {
    const struct {
        std::vector<float> energies;
        float target;
    } rows[] = {{{1.2f, 1.2f, 1.2f, 1.2f}, 1.0f}, {{1.1f}, 0.5f}, {{}, 0.0f}, {{kNaN, -3.0f, 1.1f}, 0.5f}};
    for (const auto& r : rows) {
        Planner p = ready();
        VizFrameInput f = obsidianFrame(0, 0.1f);
        for (float e : r.energies) f.voices.push_back({0, 1, 60, e, true});
        p.advance(f);
        EXPECT_NEAR(p.energy(), (1.0f - std::exp(-0.1f / 0.2f)) * r.target, 1e-6f);
        EXPECT_NEAR(p.level(), (1.0f - std::exp(-0.1f / 0.4f)) * r.target, 1e-6f);
    }
    // At rest the camera breathes about 3.2, at full level about 2.6; the orbit turns at 0.1 rad/s.
    for (const float energy : {0.0f, 1.2f}) {
        Planner p = ready();
        for (int k = 1; k <= 400; ++k) {
            VizFrameInput f = obsidianFrame(k * 0.05, 0.05f);
            f.voices.assign(4, {0, 1, 60, energy, true});
            p.advance(f);
        }
        const float phase = 2.0f * Planner::pi * p.simTime();
        // The follower lags the slow sine by up to 0.08.
        const float rest = (energy > 0 ? 2.6f : 3.2f) + 0.1f * std::sin(0.23f * phase);
        EXPECT_NEAR(p.camDist(), rest, 0.1f);
        EXPECT_NEAR(p.autoYaw(), 0.6f + 0.1f * 20.0f, 1e-4f);
    }
}

// A quick press with little travel is a tap: the next page, a cross-fade, no fling. More travel or
// a longer press is not.
TEST(ObsidianBloomPlanner, ATapTurnsThePageAndCancelsTheFling) {
    const struct {
        float travel;
        double held;
        bool tap;
    } rows[] = {{0.01f, 0.2, true}, {0.03f, 0.2, false}, {0.01f, 0.35, false}};
    for (const auto& r : rows) {
        Planner p = ready();
        p.advance(touched(obsidianFrame(0, 0.02f), 1));
        p.advance(touched(obsidianFrame(0.02, 0.02f), 1, r.travel, 0));
        p.advance(obsidianFrame(r.held, 0.02f));
        EXPECT_EQ(p.pageIndex(), r.tap ? 1 : 0) << r.travel << " " << r.held;
        if (r.tap) {
            EXPECT_EQ(p.pagePrev(), 0);
            EXPECT_EQ(p.dragYawVelocity(), 0.0f);
            EXPECT_NEAR(p.pageBlendT(), 0.02f / 0.35f, 1e-6f);
        }
    }
    // The pages cycle, and the glow cross-fades from the previous page over 0.35 s.
    Planner p = ready();
    for (std::uint32_t g = 1; g <= 3; ++g) {
        p.advance(touched(obsidianFrame(g, 0.0f), g));
        p.advance(obsidianFrame(g + 0.1, 0.0f));
    }
    EXPECT_EQ(p.pageIndex(), 0);
    EXPECT_EQ(p.pagePrev(), 2);
    const auto amber = Planner::hsv(0.055f + 0.04f * 0.5f, 0.62f, 1), sun = Planner::hsv(0.115f, 0.45f, 1);
    EXPECT_EQ(p.currentGlowColor(0.5f, 1.0f), amber);
    p.advance(obsidianFrame(4.0, 0.175f));
    const auto halfway = p.currentGlowColor(0.5f, 1.0f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(halfway[i], 0.5f * (amber[i] + sun[i]), 1e-6f);
}

// A horizontal drag of a tenth of the width turns the view 0.3 rad against it; on release the view
// keeps turning, slowing with 1.1 s, until the velocity falls below 0.01 rad/s.
TEST(ObsidianBloomPlanner, ADragTurnsTheViewAndFlingsOnRelease) {
    Planner p = ready();
    const float dt = 1.0f / 60.0f;
    p.advance(touched(obsidianFrame(0, dt), 7));
    for (int k = 1; k <= 10; ++k) p.advance(touched(obsidianFrame(k * dt, dt), 7, 0.01f, 0));
    EXPECT_NEAR(p.dragYaw(), -0.3f, 1e-5f);
    EXPECT_EQ(p.dragPitch(), 0.0f);
    const float velocity = p.dragYawVelocity();
    ASSERT_LT(velocity, -0.5f);
    p.advance(obsidianFrame(11 * dt, dt));
    EXPECT_NEAR(p.dragYaw(), -0.3f + velocity * dt, 1e-5f);
    EXPECT_NEAR(p.dragYawVelocity(), velocity * std::exp(-dt / 1.1f), 1e-5f);
    EXPECT_EQ(p.pageIndex(), 0);
    int k = 12;
    for (; p.dragYawVelocity() != 0.0f && k < 2000; ++k) p.advance(obsidianFrame(k * dt, dt));
    const float settled = p.dragYaw();
    p.advance(obsidianFrame(k * dt, dt));
    EXPECT_EQ(p.dragYaw(), settled);
    EXPECT_LT(k, 2000);
    // A vertical drag turns the pitch by its own gain; a delta that is not a number moves nothing.
    Planner q = ready();
    q.advance(touched(obsidianFrame(0, dt), 1, 0, 0.1f));
    q.advance(touched(obsidianFrame(dt, dt), 1, kNaN, kNaN));
    EXPECT_NEAR(q.dragPitch(), -0.2f, 1e-6f);
    EXPECT_EQ(q.dragYaw(), 0.0f);
}

// A reset for `selected` or `userRequested` restores the animation and restarts the history but
// keeps the textures, tiers, governor, jitter and texture index; a quality reset remakes the
// textures and a return to the foreground only restarts the history. A touch already under way
// at the reset is not taken up.
TEST(ObsidianBloomPlanner, EachResetKeepsWhatItShould) {
    for (const auto reason : {VizResetReason::selected, VizResetReason::userRequested,
                              VizResetReason::qualityChanged, VizResetReason::foregrounded}) {
        Planner p = ready();
        p.setThermalPressure(Pressure::serious);
        p.updateTier(obsidianFrame(0, 0.1f));
        int calls = 0;
        p.ensureTextures({1280, 760}, counting(calls));
        VizFrameInput f = touched(obsidianFrame(0, 0.5f), 3, 0.05f, 0);
        f.noteOnsets = {{0, 80, 1, 1}};
        p.plan(f);
        p.plan(touched(obsidianFrame(0.5, 0.5f), 3, 0.05f, 0));
        const auto governor = p.governor();
        const auto jitter = p.jitterIndex();
        const int cur = p.cur();
        const float time = p.simTime();
        ASSERT_TRUE(p.historyPrimed());

        p.reset(reason);
        const bool restores = reason == VizResetReason::selected || reason == VizResetReason::userRequested;
        EXPECT_FALSE(p.historyPrimed());
        EXPECT_EQ(p.texturesDirty(), reason == VizResetReason::qualityChanged);
        EXPECT_EQ(p.simTime(), restores ? 0.0f : time);
        EXPECT_EQ(p.nodules()[0].t0, restores ? -1.0e9f : 0.5f);
        EXPECT_EQ(p.dragYaw() == 0.0f, restores);
        EXPECT_EQ(p.camDist() == 3.2f, restores);
        EXPECT_EQ(p.effectiveTier(), MbulbTier::mid);
        EXPECT_EQ(p.governor(), governor);
        EXPECT_EQ(p.jitterIndex(), jitter);
        EXPECT_EQ(p.cur(), cur);
        if (restores) {
            p.advance(touched(obsidianFrame(1.0, 0.1f), 3, 0.05f, 0));
            EXPECT_EQ(p.dragYaw(), 0.0f) << "the touch under way at the reset";
        }
    }
}

// A negative or non-number frame step advances nothing but the touch logic still runs.
TEST(ObsidianBloomPlanner, ABadFrameStepAdvancesNothingButTouchStillCounts) {
    for (const float dt : {-1.0f, kNaN}) {
        Planner p = ready();
        p.advance(touched(obsidianFrame(0, dt), 1));
        p.advance(obsidianFrame(0.1, dt));
        EXPECT_EQ(p.simTime(), 0.0f);
        EXPECT_EQ(p.autoYaw(), 0.6f);
        EXPECT_EQ(p.pageIndex(), 1);
        EXPECT_EQ(p.pageBlendT(), 0.0f);
    }
}

TEST(ObsidianBloomPlanner, GlowColoursComeFromThePagesThroughHsv) {
    const struct {
        float h, s, v;
        std::array<float, 3> rgb;
    } rows[] = {
        {0.115f, 0.45f, 1, {1, 0.8605f, 0.55f}}, {0.5f, 1, 1, {0, 1, 1}},      {1.25f, 1, 1, {0.5f, 1, 0}},
        {0.0f, 0, 0.7f, {0.7f, 0.7f, 0.7f}},     {-0.25f, 1, 1, {0.5f, 0, 1}}, {0.95f, 1, 1, {1, 0, 0.3f}}};
    for (const auto& r : rows) {
        const auto rgb = Planner::hsv(r.h, r.s, r.v);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], r.rgb[i], 1e-5f) << r.h;
    }
    Planner p = ready();
    int calls = 0;
    p.ensureTextures({1280, 760}, counting(calls));
    const ObsidianFieldU& field = p.plan(obsidianFrame(0, 0)).field;
    EXPECT_NEAR(field.glow[0], 1.0f, 1e-6f);
    EXPECT_NEAR(field.glow[1], 0.8605f, 1e-5f);
    EXPECT_NEAR(field.glow[2], 0.55f, 1e-6f);
    EXPECT_EQ(field.glow[3], 0.7f);
}

TEST(ObsidianBloomPlanner, TheRotationTurnsYawThenPitchThenRoll) {
    const float q = Planner::pi / 2;
    const struct {
        float yaw, pitch, roll;
        std::array<float, 3> in, out;
    } rows[] = {{q, 0, 0, {0, 0, 1}, {1, 0, 0}},
                {0, q, 0, {0, 1, 0}, {0, 0, 1}},
                {0, 0, q, {1, 0, 0}, {0, 1, 0}},
                {q, q, 0, {0, 1, 0}, {1, 0, 0}}, // pitch first, then yaw
                {0, q, q, {1, 0, 0}, {0, 0, 1}}};
    for (const auto& r : rows) {
        const ObsidianMat3 m = Planner::rotation(r.yaw, r.pitch, r.roll);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m[i][0] * r.in[0] + m[i][1] * r.in[1] + m[i][2] * r.in[2], r.out[i], 1e-6f);
    }
}

// The records' bytes: the field record's offsets, its values for one frame, and the reprojection
// record carrying the previous frame's rotation (transposed), distance and jitter.
TEST(ObsidianBloomPlanner, TheRecordsCarryThisFrameAndThePrevious) {
    EXPECT_EQ(offsetof(ObsidianFieldU, rot), 0u);
    EXPECT_EQ(offsetof(ObsidianFieldU, resolution), 48u);
    EXPECT_EQ(offsetof(ObsidianFieldU, jitter), 56u);
    EXPECT_EQ(offsetof(ObsidianFieldU, camDist), 64u);
    EXPECT_EQ(offsetof(ObsidianFieldU, time), 68u);
    EXPECT_EQ(offsetof(ObsidianFieldU, energy), 72u);
    EXPECT_EQ(offsetof(ObsidianFieldU, level), 76u);
    EXPECT_EQ(offsetof(ObsidianFieldU, glow), 80u);
    EXPECT_EQ(offsetof(ObsidianFieldU, noduleDir), 96u);
    EXPECT_EQ(offsetof(ObsidianFieldU, noduleColor), 160u);
    EXPECT_EQ(offsetof(ObsidianReprojectU, resolution), 48u);
    EXPECT_EQ(offsetof(ObsidianReprojectU, prevJitter), 56u);
    EXPECT_EQ(offsetof(ObsidianReprojectU, prevDist), 64u);
    EXPECT_EQ(offsetof(ObsidianReprojectU, blend), 68u);
    EXPECT_EQ(offsetof(ObsidianReprojectU, tolerance), 72u);

    Planner p(MbulbTier::low, Pressure::nominal);
    int calls = 0;
    p.ensureTextures({1280, 760}, counting(calls));
    ObsidianMat3 previous{};
    for (int k = 0; k < 10; ++k) {
        VizFrameInput f = obsidianFrame(k * 0.1, 0.1f);
        f.voices = {{0, 1, 60, 1.1f, true}};
        const ObsidianFramePlan plan = p.plan(f);
        EXPECT_EQ(plan.field.jitter, Planner::jitterSeq[static_cast<std::size_t>(k % 8)]);
        EXPECT_EQ(plan.field.resolution, (std::array<float, 2>{448, 266}));
        EXPECT_EQ(plan.aspect, 448.0f / 266.0f);
        EXPECT_EQ(plan.cur, k % 2);
        EXPECT_EQ(plan.prev, 1 - k % 2);
        EXPECT_FLOAT_EQ(plan.field.energy, 0.15f + 0.85f * p.energy());
        EXPECT_EQ(plan.field.level, p.level());
        EXPECT_EQ(plan.field.camDist, p.camDist());
        EXPECT_EQ(plan.field.time, p.simTime());
        const auto a = p.cameraAngles();
        const ObsidianMat3 r = Planner::rotation(a[0], a[1], a[2]);
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row) {
                EXPECT_EQ(plan.field.rot[c][row], r[row][c]);
                if (k > 0) {
                    EXPECT_EQ(plan.reproject.prevRotT[c][row], previous[c][row]);
                }
            }
        EXPECT_EQ(plan.reproject.prevJitter, k == 0
                                                 ? (std::array<float, 2>{0, 0})
                                                 : Planner::jitterSeq[static_cast<std::size_t>((k - 1) % 8)]);
        EXPECT_EQ(plan.reproject.tolerance, 0.035f);
        EXPECT_EQ(plan.reproject.blend, k == 0 ? 1.0f : 0.15f);
        previous = r;
    }
    EXPECT_EQ(Planner::jitterSeq[7], (std::array<float, 2>{-7.0f / 16.0f, 7.0f / 18.0f}));
}
