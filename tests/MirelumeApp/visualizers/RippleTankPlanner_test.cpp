// The ripple tank's planner without a GPU: the scale from the drawable's height, the ambient pair,
// which voices become sources and where the pointer goes, the levels' attack and release, the
// record's bytes, broken telemetry and replays.
#include "visualizers/RippleTankPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;

// The frame carries no drawable size here; the tests give it to the planner through
// drawableSizeWillChange. Time and dt are independent, so the ambient motion and the levels can be
// tested apart.
VizFrameInput rippleFrameAt(double time, float dt = 1.0f / 60.0f) {
    VizFrameInput f;
    f.time = time;
    f.dt = dt;
    return f;
}

OrvaneKit::VizVoice voice(std::int64_t slot, float note, float energy, bool gated) {
    return {slot, 1u, note, energy, gated};
}

// A shader reads this record by byte offset, so a reordered member or a count stored as a float
// would be misread without any compile error. The colours sit on 16-byte boundaries.
TEST(RippleTankPlanner, TheRecordHoldsTheSourceCountAsAnIntegerAtByte8) {
    EXPECT_EQ(offsetof(RippleU, sourceCount), 8u);
    EXPECT_EQ(offsetof(RippleU, waveColor), 16u);
    EXPECT_EQ(offsetof(RippleU, bgColor), 32u);
    EXPECT_EQ(offsetof(RippleU, decay), 48u);
    // Eight slots of 24 bytes each; the size stays the same however many sources a frame has.
    EXPECT_EQ(RippleTankPlanner::sourceBytes, 192u);
    RippleTankPlanner p;
    p.drawableSizeWillChange({1280, 760});
    const RippleU u = p.plan(rippleFrameAt(2.5)).u;
    EXPECT_EQ(u.time, 2.5f);
    EXPECT_FLOAT_EQ(u.aspect, 1280.0f / 760.0f);
    EXPECT_EQ(u.speed, 4.2f);
    EXPECT_EQ(u.decay, 1.7f);
    EXPECT_EQ(u.gain, 1.2f);
    EXPECT_EQ(u.zero0, 0.0f);
}

TEST(RippleTankPlanner, TheScaleFollowsTheDrawablesHeightFrom300Up) {
    // The scale is the height over 500, with heights below 300 treated as 300: 1080 gives 2.16,
    // 760 gives 1.52, and 120 gives 0.6. NaN has to land on the floor too, because the wave
    // numbers are multiplied by the scale.
    const struct {
        double height;
        float scale;
    } cases[] = {{1080, 2.16f}, {760, 1.52f}, {300, 0.6f},
                 {120, 0.6f},   {0, 0.6f},    {std::numeric_limits<double>::quiet_NaN(), 0.6f}};
    for (const auto& c : cases) {
        RippleTankPlanner p;
        p.drawableSizeWillChange({1000, c.height});
        EXPECT_FLOAT_EQ(p.scale(), c.scale) << c.height;
    }
}

TEST(RippleTankPlanner, AtTimeZeroTheAmbientPairSitsNearTheCentreInOppositePhase) {
    RippleTankPlanner p;
    p.drawableSizeWillChange({1280, 760});
    const RippleFramePlan& plan = p.plan(rippleFrameAt(0.0));
    ASSERT_EQ(plan.u.sourceCount, 2);
    const RippleSource& a = plan.sources[0];
    EXPECT_NEAR(a.x, 0.42f, 1e-6f);
    EXPECT_NEAR(a.y, 0.51f, 1e-6f);
    // The wave numbers and the damping carry the height's scale of 1.52: 31 * 1.52 = 47.12 here,
    // 39 * 1.52 = 59.28 for the second source, and 1.7 * 1.52 = 2.584 for the damping.
    EXPECT_NEAR(a.k, 47.12f, 1e-4f);
    EXPECT_NEAR(a.amp, 0.3f, 1e-6f);
    EXPECT_NEAR(a.damp, 2.584f, 1e-5f);
    const RippleSource& b = plan.sources[1];
    EXPECT_NEAR(b.x, 0.63f, 1e-6f);
    EXPECT_NEAR(b.y, 0.55f, 1e-6f);
    EXPECT_NEAR(b.k, 59.28f, 1e-4f);
    EXPECT_NEAR(b.amp, 0.3f, 1e-6f);
    // A quarter period of the breath later the two levels part: one louder, one softer.
    const RippleFramePlan& later = p.plan(rippleFrameAt(M_PI / 0.8));
    // The time is about 3.93 s. The pair's swings cancel, so the sum stays at twice the 0.3 they
    // both have at time zero.
    EXPECT_NEAR(later.sources[0].amp + later.sources[1].amp, 0.6f, 1e-5f);
    EXPECT_GT(later.sources[0].amp, later.sources[1].amp);
}

TEST(RippleTankPlanner, FiveVoicesAtMostBecomeSourcesAndThePointerTakesTheLastSlot) {
    RippleTankPlanner p;
    p.drawableSizeWillChange({1280, 760});
    VizFrameInput f = rippleFrameAt(1.0, 1.0f / 30.0f);
    // A voice's level aims at its energy plus 0.3, here 0.9. The first frame covers 0.3 of the way
    // from zero, which gives the 0.27 expected of slot 7 at the end.
    for (int slot = 0; slot < 8; ++slot) f.voices.push_back(voice(slot, 52.0f + slot, 0.6f, true));
    f.touch.active = true;
    f.touch.uv = {0.25f, 0.75f};
    f.touch.strength = 0.5f;
    const RippleFramePlan& plan = p.plan(f);
    // Two ambient sources, five voices and the pointer fill the eight slots; the other three
    // voices get no source.
    ASSERT_EQ(plan.u.sourceCount, 8);
    // Sources 0 and 1 are the ambient pair, so source i belongs to voice slot i - 2.
    for (int i = 2; i <= 6; ++i) {
        const int slot = i - 2;
        // The slot alone fixes the voice's place on a circle of radius 0.3 around the centre; slot
        // 0 gives x = 0.5 + 0.3 * cos(0.6), about 0.748.
        const float theta = 1.7f * slot + 0.6f;
        EXPECT_NEAR(plan.sources[i].x, 0.5f + 0.3f * std::cos(theta), 1e-6f) << i;
        // For slot 0, note 52 gives 12 * 0.9 + 26 = 36.8, and the height's scale makes it 55.94.
        EXPECT_NEAR(plan.sources[i].k, ((52.0f + slot - 40.0f) * 0.9f + 26.0f) * 1.52f, 1e-4f) << i;
    }
    EXPECT_EQ(plan.sources[7].x, 0.25f);
    EXPECT_EQ(plan.sources[7].y, 0.75f);
    EXPECT_NEAR(plan.sources[7].k, 40.0f * 1.52f, 1e-4f);
    EXPECT_NEAR(plan.sources[7].damp, 3.6f * 1.52f, 1e-5f);
    // Attack at 9 per second over a 1/30 s frame: 0.3 of the way to (strength + 0.5) = 1.
    EXPECT_NEAR(plan.sources[7].amp, 0.3f, 1e-6f);
    // Voices past the fifth still keep their levels for later frames.
    EXPECT_NEAR(p.voiceLevel(7), 0.27f, 1e-6f);
}

TEST(RippleTankPlanner, TheSlotsPastTheSourceCountAreZeroAfterAFullerFrame) {
    // The pass sums all eight slots, so a slot left over from a fuller frame would draw rings.
    RippleTankPlanner p;
    p.drawableSizeWillChange({1280, 760});
    VizFrameInput full = rippleFrameAt(1.0, 1.0f / 30.0f);
    for (int slot = 0; slot < 8; ++slot) full.voices.push_back(voice(slot, 52.0f + slot, 0.6f, true));
    full.touch.active = true;
    full.touch.uv = {0.25f, 0.75f};
    // The fuller frame must really have filled all eight slots, or the zeros checked later would
    // prove nothing.
    ASSERT_EQ(p.plan(full).u.sourceCount, 8);
    // Without the reset the voices and the pointer would still be fading in the next frame and
    // would keep their slots.
    p.reset();
    const RippleFramePlan& quiet = p.plan(rippleFrameAt(1.1, 1.0f / 30.0f));
    ASSERT_EQ(quiet.u.sourceCount, 2);
    const RippleSource zero{};
    // The bytes are compared rather than chosen members, so a leftover in any field of a slot is
    // caught.
    for (std::size_t i = 2; i < quiet.sources.size(); ++i)
        EXPECT_EQ(std::memcmp(&quiet.sources[i], &zero, sizeof zero), 0) << i;
}

TEST(RippleTankPlanner, AVoicesWaveNumberFollowsItsPitchDownToAFloor) {
    const struct {
        float note;
        // The value is (note - 40) * 0.9 + 26, but at least 14. Note 28 gives 15.2 and stays; note
        // 26 would give 13.4 and is raised to 14.
        float k; // before the height's scale
    } cases[] = {{40, 26.0f}, {52, 36.8f}, {28, 15.2f}, {26, 14.0f}, {0, 14.0f}};
    for (const auto& c : cases) {
        RippleTankPlanner p;
        p.drawableSizeWillChange({1000, 1080});
        // One default frame is enough for the voice to appear: its level reaches 0.8 * 9 / 60 =
        // 0.12, above the 0.015 at which a source is dropped.
        VizFrameInput f = rippleFrameAt(0.0);
        f.voices.push_back(voice(3, c.note, 0.5f, true));
        const RippleFramePlan& plan = p.plan(f);
        ASSERT_EQ(plan.u.sourceCount, 3) << c.note;
        EXPECT_NEAR(plan.sources[2].k, c.k * 2.16f, 1e-4f) << c.note;
    }
}

TEST(RippleTankPlanner, AnUngatedVoiceKeepsItsSourceWhileItRingsThenReleases) {
    RippleTankPlanner p;
    p.drawableSizeWillChange({1280, 760});
    double time = 0;
    const float dt = 1.0f / 60.0f;
    // Each frame closes 0.15 of the gap to 0.5 + 0.3 = 0.8. After 60 frames about 0.00006 of the
    // gap is left, within the tolerance below.
    for (int k = 0; k < 60; ++k) {
        VizFrameInput f = rippleFrameAt(time += dt, dt);
        f.voices.push_back(voice(2, 60, 0.5f, true));
        p.plan(f);
    }
    const float held = p.voiceLevel(2);
    EXPECT_NEAR(held, 0.8f, 1e-3f);
    // Released but still ringing above 0.03: the level holds its target.
    VizFrameInput ringing = rippleFrameAt(time += dt, dt);
    ringing.voices.push_back(voice(2, 60, 0.04f, false));
    EXPECT_EQ(p.plan(ringing).u.sourceCount, 3);
    EXPECT_LT(p.voiceLevel(2), held);
    // The target is now 0.04 + 0.3 = 0.34, so the level falls toward that and not toward zero: one
    // frame takes it from 0.8 to about 0.780.
    EXPECT_NEAR(p.voiceLevel(2), held + (0.34f - held) * 2.6f * dt, 1e-5f);
    // Quiet: it falls at 2.6 per second until its level is no longer a source.
    int frames = 0;
    // Losing 2.6 / 60 of itself per frame, the level needs about 90 frames to fall from 0.78 to
    // 0.015; the limit of 600 only stops a loop that would never end.
    for (;; ++frames) {
        VizFrameInput f = rippleFrameAt(time += dt, dt);
        f.voices.push_back(voice(2, 60, 0.02f, false));
        const float before = p.voiceLevel(2);
        const int count = p.plan(f).u.sourceCount;
        EXPECT_NEAR(p.voiceLevel(2), before * (1.0f - 2.6f * dt), 1e-6f);
        // A count of 2 means only the ambient pair is left, so the voice has just lost its source.
        if (count == 2) break;
        ASSERT_LT(frames, 600);
    }
    EXPECT_LE(p.voiceLevel(2), 0.015f);
    // A slot absent from a frame keeps its level.
    const float kept = p.voiceLevel(2);
    p.plan(rippleFrameAt(time += dt, dt));
    EXPECT_EQ(p.voiceLevel(2), kept);
}

TEST(RippleTankPlanner, ThePointersWavesFadeWhereItWasLifted) {
    RippleTankPlanner p;
    p.drawableSizeWillChange({1280, 760});
    VizFrameInput press = rippleFrameAt(0.1, 1.0f / 30.0f);
    press.touch.active = true;
    press.touch.uv = {0.8f, 0.2f};
    p.plan(press);
    const float level = p.touchLevel();
    // This frame has no active touch and sets no position, so the place checked below can only
    // come from what the planner remembered of the press.
    const RippleFramePlan& lifted = p.plan(rippleFrameAt(0.2, 1.0f / 30.0f));
    // With no voices the pointer comes straight after the ambient pair, at index 2.
    ASSERT_EQ(lifted.u.sourceCount, 3);
    EXPECT_EQ(lifted.sources[2].x, 0.8f);
    EXPECT_EQ(lifted.sources[2].y, 0.2f);
    // Release runs at 2.6 per second, so a frame of 1/30 s leaves 1 - 0.0867 = 0.913 of the level.
    EXPECT_NEAR(lifted.sources[2].amp, level * (1.0f - 2.6f / 30.0f), 1e-6f);
}

TEST(RippleTankPlanner, BrokenStepsAndTelemetryChangeNothingForGood) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RippleTankPlanner p;
    p.drawableSizeWillChange({1280, 760});
    VizFrameInput f = rippleFrameAt(0.5, 1.0f / 30.0f);
    f.voices.push_back(voice(1, 60, 0.5f, true));
    p.plan(f);
    const float level = p.voiceLevel(1);
    for (const float dt : {-1.0f, nan, std::numeric_limits<float>::infinity()}) {
        VizFrameInput g = rippleFrameAt(0.6, dt);
        // The voice is also silent and released here, so any step the planner accepted would lower
        // its level and fail the exact comparison.
        g.voices.push_back(voice(1, 60, 0.0f, false));
        p.plan(g);
        EXPECT_EQ(p.voiceLevel(1), level) << dt;
    }
    VizFrameInput broken = rippleFrameAt(0.7, 1.0f / 30.0f);
    // The voice stays gated and still has a level from the first frame, so it can remain a source
    // and carry a NaN note into the wave number.
    broken.voices.push_back(voice(1, nan, nan, true));
    broken.touch.active = true;
    broken.touch.uv = {nan, nan};
    broken.touch.strength = nan;
    const RippleFramePlan& plan = p.plan(broken);
    for (int i = 0; i < plan.u.sourceCount; ++i) {
        const RippleSource& s = plan.sources[static_cast<std::size_t>(i)];
        for (const float v : {s.x, s.y, s.k, s.amp, s.damp}) EXPECT_TRUE(std::isfinite(v)) << i;
    }
    // Each level is computed from its previous value, so a single NaN stored here would stay in
    // every later frame.
    EXPECT_TRUE(std::isfinite(p.voiceLevel(1)));
    EXPECT_TRUE(std::isfinite(p.touchLevel()));
}

TEST(RippleTankPlanner, TheSameFramesGiveTheSameBytesAndResetClearsTheLevels) {
    const auto run = [](RippleTankPlanner& p) {
        std::vector<unsigned char> bytes;
        for (int k = 0; k < 40; ++k) {
            VizFrameInput f = rippleFrameAt(k / 30.0, 1.0f / 30.0f);
            // Voices stop after frame 19 and the pointer lifts after frame 24, so the last 15
            // frames replay only fading levels and a remembered position.
            if (k < 20) f.voices.push_back(voice(k % 4, 40.0f + k, 0.5f, k % 3 != 0));
            f.touch.active = k > 10 && k < 25;
            f.touch.uv = {0.1f + 0.02f * k, 0.5f};
            const RippleFramePlan& plan = p.plan(f);
            const auto* u = reinterpret_cast<const unsigned char*>(&plan);
            // The whole plan is copied as raw bytes, unused slots and any padding included, so the
            // comparison needs the planner to leave none of them undefined.
            bytes.insert(bytes.end(), u, u + sizeof plan);
        }
        return bytes;
    };
    RippleTankPlanner a, b;
    a.drawableSizeWillChange({640, 380});
    b.drawableSizeWillChange({640, 380});
    const auto first = run(a);
    EXPECT_EQ(first, run(b));
    a.reset();
    EXPECT_EQ(a.touchLevel(), 0.0f);
    for (int slot = 0; slot < 16; ++slot) EXPECT_EQ(a.voiceLevel(slot), 0.0f);
    // Matching the first run without a new size call shows that reset clears the levels but keeps
    // the drawable's scale.
    EXPECT_EQ(run(a), first);
}

} // namespace
