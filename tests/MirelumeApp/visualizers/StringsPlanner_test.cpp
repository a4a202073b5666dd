// The strings' planner without a GPU: the hashed rates and grain strings, the note and pointer
// plucks, frame-rate independent decay, the swell, guards against frame values that are not
// finite, and the record bytes.
#include "visualizers/StringsPlanner.h"
#include "AppTestNumbers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

using States = std::array<StringState, StringsPlanner::maxStrings>;
using app_test::kNaN;

// A frame carries only a step and a quality here; the rest stays at the struct's defaults. Passing
// a step of 0 lets a test compare plucked values exactly, because nothing decays in that frame.
VizFrameInput stringsFrame(float dt = 1.0f / 60, VizQuality quality = VizQuality::high) {
    VizFrameInput f;
    f.dt = dt;
    f.quality = quality;
    return f;
}

// The braces zero the other fields, so amplitude alone decides whether a grain plucks and how
// hard.
OrvaneKit::VizImpulse stringsGrain(float amplitude) {
    OrvaneKit::VizImpulse g{};
    g.amplitude = amplitude;
    return g;
}

TEST(StringsPlanner, RatesAndGrainStringsAreFixedHashes) {
    // Exact values pin the hash itself, which the bounds below could not do: another hash within
    // 2.1 to 3.9 would still change how the strings move.
    EXPECT_FLOAT_EQ(StringsPlanner::rateOf(0), 2.5807617f);
    EXPECT_FLOAT_EQ(StringsPlanner::rateOf(1), 2.9419923f);
    for (int i = 0; i < 64; ++i) {
        EXPECT_GE(StringsPlanner::rateOf(i), 2.1f);
        EXPECT_LE(StringsPlanner::rateOf(i), 3.9f);
    }
    // Plucks are numbered from 1, so this is the string that the first grain of a new planner
    // reaches when 64 strings are in use.
    EXPECT_EQ(StringsPlanner::grainString(1, 64), 54);
    StringsPlanner p;
    States s{};
    // Planning over zeroed states with no input fills in the rates and leaves the other three
    // fields at 0, so the caller needs no separate set-up step.
    p.plan(stringsFrame(), s);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(s[std::size_t(i)], (StringState{0, StringsPlanner::rateOf(i), 0, 0}));
}

TEST(StringsPlanner, NotesPluckTheStringAtTheirPitch) {
    struct Case {
        float note;
        VizQuality quality;
        int string;
    };
    // Notes outside 36 to 84 land where the nearer end does: 20 goes with 36, and 100 with 84.
    // With 64 strings those ends are strings 1 and 62, not 0 and 63. Note 60 is halfway, (60 - 36)
    // / 48 = 0.5, which gives string 24 of medium's 48 and string 32 of 64.
    const Case cases[] = {
        {36, VizQuality::high, 1},  {20, VizQuality::high, 1},   {84, VizQuality::high, 62},
        {100, VizQuality::low, 35}, {84, VizQuality::low, 35},   {60, VizQuality::medium, 24},
        {36, VizQuality::low, 0},   {60, VizQuality::ultra, 32},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringsPlanner::noteString(c.note, StringsPlanner::stringCount(c.quality)), c.string)
            << c.note << " at " << StringsPlanner::stringCount(c.quality);
    }
    StringsPlanner p;
    States s{};
    auto f = stringsFrame(0);
    // The expected values fit an amp of 0.7 + 0.5 * velocity and a flash of 0.7 + 0.3 * velocity.
    // The first onset brings string 32 to 1.2 and 1.0; the second, at velocity 0, is too weak to
    // raise the amp but overwrites the flash with 0.7. Swapping the two would leave the flash at
    // 1.0.
    f.noteOnsets = {{0, 60, 1.0f, 1}, {1, 60, 0.0f, 1}, {2, 36, 0.5f, 1}, {3, kNaN, 1.0f, 1}};
    p.plan(f, s);
    EXPECT_FLOAT_EQ(s[32].amp, 1.2f) << "every onset plucks; the amp only rises";
    EXPECT_FLOAT_EQ(s[32].flash, 0.7f) << "the flash is set, by the last onset";
    EXPECT_FLOAT_EQ(s[1].amp, 0.95f);
    EXPECT_FLOAT_EQ(s[1].flash, 0.85f);
    int plucked = 0;
    for (const auto& st : s) plucked += st.amp > 0 ? 1 : 0;
    EXPECT_EQ(plucked, 2) << "a note that is not finite is skipped";
}

TEST(StringsPlanner, GrainPlucksFollowTheCounterAtMostSixPerFrame) {
    StringsPlanner p;
    States s{};
    auto f = stringsFrame(0);
    // Of the four, 0.04 is below the floor and one is not a number. The skipped grains do not use
    // up a pluck number either, so 0.5 goes to the string of pluck 1 and 2.0 to that of pluck 2.
    f.impulses = {stringsGrain(0.04f), stringsGrain(0.5f), stringsGrain(kNaN), stringsGrain(2.0f)};
    p.plan(f, s);
    EXPECT_EQ(p.pluckCounter(), 2u) << "quiet and non-finite grains pluck nothing";
    EXPECT_FLOAT_EQ(s[std::size_t(StringsPlanner::grainString(1, 64))].amp, 0.5f);
    EXPECT_FLOAT_EQ(s[std::size_t(StringsPlanner::grainString(2, 64))].amp, 1.0f) << "amplitude capped at 1";
    // All ten are loud enough, so only the limit can stop them. The counter carries on from the
    // last frame: 2 + 6 = 8.
    f.impulses.assign(10, stringsGrain(0.8f));
    p.plan(f, s);
    EXPECT_EQ(p.pluckCounter(), 8u);
}

TEST(StringsPlanner, ThePointerPlucksEachStringItEntersOnce) {
    StringsPlanner p;
    States s{};
    auto f = stringsFrame(0);
    f.touch.active = true;
    // The middle of string 10: 10.5 / 64 of the width times 64 strings is 10.5, which falls in
    // string 10. Staying off the border keeps rounding from choosing the neighbour.
    f.touch.uv = {10.5f / 64, 0.5f};
    f.touch.speed = 0.2f;
    p.plan(f, s);
    EXPECT_EQ(p.lastTouchString(), 10);
    // The factor 0.5 is the pluck's strength at speed 0.2; the last check of this test shows 0.4
    // when the speed counts as 0.
    EXPECT_FLOAT_EQ(s[10].amp, 1.4f * 0.5f);
    EXPECT_FLOAT_EQ(s[10].flash, 0.5f);
    for (int j = 1; j <= 3; ++j) {
        // Three neighbours on each side are plucked too, weaker by 0.55 per string. For j = 1 the
        // amp is 0.7 * 0.6 * 0.55 = 0.231 and the flash 0.8 * 0.55 * 0.5 = 0.22. The amp is
        // checked on the left and the flash on the right.
        const float w = std::pow(0.55f, float(j));
        EXPECT_FLOAT_EQ(s[std::size_t(10 - j)].amp, 0.7f * 0.6f * w) << j;
        EXPECT_FLOAT_EQ(s[std::size_t(10 + j)].flash, 0.8f * w * 0.5f) << j;
    }
    // Four strings away, the pluck has no effect at all.
    EXPECT_EQ(s[14].amp, 0.0f);
    // A pluck can only raise the amp, so a repeated one would go unnoticed at 0.7. Clearing it by
    // hand makes a second pluck visible.
    s[10].amp = 0;
    p.plan(f, s);
    EXPECT_EQ(s[10].amp, 0.0f) << "held still, it plucks once";
    f.touch.uv = {11.5f / 64, 0.5f};
    p.plan(f, s);
    EXPECT_FLOAT_EQ(s[11].amp, 0.7f) << "entering the neighbour plucks it";
    f.touch.active = false;
    p.plan(f, s);
    // Lifting the pointer forgets the string. As -1 is no string's index, the next touch counts as
    // entering, even on string 0 as below.
    EXPECT_EQ(p.lastTouchString(), -1);
    f.touch = {true, {kNaN, 0.5f}, {0, 0}, kNaN, 0, 1};
    p.plan(f, s);
    EXPECT_EQ(p.lastTouchString(), 0) << "values that are not finite count as 0";
    EXPECT_FLOAT_EQ(s[0].amp, 1.4f * 0.4f);
}

TEST(StringsPlanner, DecayIsFrameRateIndependentAndBadStepsFreezeIt) {
    StringsPlanner a, b;
    States sa{}, sb{};
    // The pluck comes in a frame with step 0, so both planners start the second from exactly 1.2
    // whatever their frame rate.
    auto pluck = stringsFrame(0);
    pluck.noteOnsets = {{0, 60, 1.0f, 1}};
    a.plan(pluck, sa);
    b.plan(pluck, sb);
    // Both loops cover one second. The amp keeps 0.965 of itself per 1/30 s, so a frame of 1/60 s
    // must keep the square root, about 0.9823. After the second, 1.2 * 0.965^30 is about 0.412
    // either way.
    for (int i = 0; i < 30; ++i) a.plan(stringsFrame(1.0f / 30), sa);
    for (int i = 0; i < 60; ++i) b.plan(stringsFrame(1.0f / 60), sb);
    EXPECT_NEAR(sa[32].amp, 1.2f * std::pow(0.965f, 30.0f), 1e-5f);
    EXPECT_NEAR(sb[32].amp, sa[32].amp, 1e-5f);
    EXPECT_NEAR(sb[32].flash, sa[32].flash, 1e-5f);
    const StringState before = sa[32];
    // Taken literally, a negative step would make the amp grow and an infinite one would wipe it
    // out. The whole state must stay equal, which also rules out a NaN in it, since NaN equals
    // nothing.
    for (float bad : {-1.0f, kNaN, std::numeric_limits<float>::infinity()}) {
        a.plan(stringsFrame(bad), sa);
        EXPECT_EQ(sa[32], before) << bad;
        EXPECT_TRUE(std::isfinite(a.soundEnv()));
    }
}

TEST(StringsPlanner, TheSwellFollowsTheLevelAndSettlesAtIdle) {
    StringsPlanner p;
    States s{};
    auto loud = stringsFrame(1.0f / 30);
    // Five grains of 0.6 add up to 3, above the cap of 2. From 0, one step of 1/30 s takes the
    // envelope a tenth of the way, to 0.2, and the swell to 0.08 * 0.2 + 0.03 = 0.046.
    loud.impulses.assign(5, stringsGrain(0.6f));
    const StringsU& u = p.plan(loud, s);
    EXPECT_FLOAT_EQ(p.soundEnv(), 0.1f * 2.0f) << "the level is capped at 2";
    EXPECT_FLOAT_EQ(u.swell, 0.08f * 0.2f + 0.03f);
    // Ten seconds of silence drain the envelope, and only the constant 0.03 is left of the swell.
    for (int i = 0; i < 600; ++i) p.plan(stringsFrame(1.0f / 60), s);
    EXPECT_NEAR(p.plan(stringsFrame(1.0f / 60), s).swell, 0.03f, 1e-6f);
}

TEST(StringsPlanner, RecordBytesResetAndReplay) {
    StringsPlanner p;
    p.setDrawableSize({1280, 760});
    States s{};
    auto f = stringsFrame(1.0f / 60, VizQuality::medium);
    f.time = 2.5;
    f.patch.brightness = 1.7f;
    const StringsU u = p.plan(f, s);
    EXPECT_EQ(u.colDim, (std::array<float, 4>{0.12f, 0.18f, 0.3f, 1}));
    EXPECT_EQ(u.colBright, (std::array<float, 4>{0.8f, 0.95f, 1, 1}));
    EXPECT_EQ(u.time, 2.5f);
    EXPECT_EQ(u.halfThickness, 0.0045f);
    EXPECT_EQ(u.aspect, float(1280.0 / 760.0));
    EXPECT_EQ(u.brightness, 1.0f);
    EXPECT_EQ(u.ampScale, 0.045f);
    EXPECT_EQ(u.glow, 0.7f);
    EXPECT_EQ(u.count, 48u);
    EXPECT_EQ(u.segments, 64u);
    // The filler fields need a fixed value, because the replay below compares whole records byte
    // by byte.
    EXPECT_EQ(u.zero0, 0.0f);
    EXPECT_EQ(u.zero1 + u.zero2, 0u);
    // A strip of 64 segments has 65 cross-sections with two vertices each, so 130.
    EXPECT_EQ(p.stripVertices(), 130);
    EXPECT_EQ(StringsPlanner::stateBytes, 1024u);

    States x{}, y{};
    StringsPlanner px, py;
    // The frames mix all the inputs: 0 to 3 grains each, a note every ninth frame, and from frame
    // 21 a pointer moving right. Two planners fed alike must agree to the last bit, so any hidden
    // clock or random source would show.
    for (int i = 0; i < 40; ++i) {
        auto g = stringsFrame(1.0f / 60);
        g.time = i / 60.0;
        g.impulses.assign(std::size_t(i % 4), stringsGrain(0.3f + 0.1f * float(i % 5)));
        if (i % 9 == 0) g.noteOnsets = {{0, 40.0f + float(i), 0.7f, 1}};
        g.touch.active = i > 20;
        g.touch.uv = {0.02f * float(i), 0.4f};
        const StringsU ux = px.plan(g, x), uy = py.plan(g, y);
        ASSERT_EQ(std::memcmp(&ux, &uy, sizeof ux), 0);
        ASSERT_EQ(std::memcmp(x.data(), y.data(), StringsPlanner::stateBytes), 0);
    }
    px.reset();
    EXPECT_EQ(px.lastTouchString(), -1);
    EXPECT_EQ(px.soundEnv(), 0.0f);
    // The buffer still holds the plucks of the replay. With a step of 0 they cannot have decayed,
    // so the zeros below prove that the first plan after a reset starts the strings afresh.
    px.plan(stringsFrame(0), x);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(x[std::size_t(i)], (StringState{0, StringsPlanner::rateOf(i), 0, 0}));
}

} // namespace
