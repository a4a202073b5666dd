// The scope planned without a device: gain and breathing from the two envelopes, the seeding after
// a reset, followers per 1/30 s, the flash, and the frame's draw list with its records and bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "visualizers/ScopePlanner.h"

using namespace MirelumeApp;
using pen::FigureU;
using pen::Vec2;

namespace {

// Checks ScopePlanner without a GPU: hand-made stereo windows go through plan(), and the tests
// read back its envelopes, gain, traces and the bytes of the returned plan. The planner carries
// its envelopes, DC trackers, flash and past traces from one plan() call to the next, so the
// number and order of calls are part of a case. Tests that need a known start call reset() once
// the drawable size is set; a planner that was only created reacts differently to silence.
VizFrameInput scopeFrameWith(std::vector<VizFloatPair> scope, float dt = 1.0f / 30.0f) {
    VizFrameInput f;
    f.dt = dt;
    f.drawableSize = {1280, 760};
    f.scope = std::move(scope);
    return f;
}

// The channels run at different rates and phases, so the pairs trace an open figure instead of the
// mono diagonal. 320 pairs cover 0.07 × 319 = 22.3 rad on the left, about three and a half cycles.
std::vector<VizFloatPair> stereo(int pairs, float amplitude, float skew = 1.3f) {
    std::vector<VizFloatPair> s;
    for (int i = 0; i < pairs; ++i) {
        const float ph = 0.07f * static_cast<float>(i);
        s.push_back({amplitude * std::sin(ph), amplitude * std::sin(skew * ph + 0.5f)});
    }
    return s;
}

float rmsOf(const std::vector<VizFloatPair>& s) {
    float sl = 0, sr = 0;
    for (const auto& p : s) sl += p.first, sr += p.second;
    // The trackers move 0.006 of the way to the means from 0 on the first window.
    const float dl = 0.006f * sl / static_cast<float>(s.size()),
                dr = 0.006f * sr / static_cast<float>(s.size());
    float q = 0;
    // Both channels go into one mean, hence the 2n below. The offsets come off first, because the
    // planner's RMS is taken after its trackers have moved.
    for (const auto& p : s) q += (p.first - dl) * (p.first - dl) + (p.second - dr) * (p.second - dr);
    return std::sqrt(q / (2.0f * static_cast<float>(s.size())));
}

ScopePlanner sized() {
    ScopePlanner p;
    p.drawableSizeWillChange({1280, 760});
    return p;
}

} // namespace

TEST(ScopePlanner, RightAfterCreationSilenceGivesFullGainAndACollapsedFigure) {
    auto p = sized();
    p.plan(scopeFrameWith(std::vector<VizFloatPair>(320)));
    EXPECT_FLOAT_EQ(p.gain(), 12.0f);
    EXPECT_TRUE(p.pendingSeed()) << "silence does not seed";
    for (const auto& v : p.traces()[0]) ASSERT_EQ(v, (Vec2{0, 0}));
}

TEST(ScopePlanner, AResetStartsAtTheTargetAndTheFirstLoudWindowSeedsBothEnvelopes) {
    auto p = sized();
    p.reset();
    EXPECT_FLOAT_EQ(p.rmsEnv(), 0.34f);
    EXPECT_FLOAT_EQ(p.fastEnv(), 0.34f);
    const auto loud = stereo(320, 0.6f);
    p.plan(scopeFrameWith(loud));
    EXPECT_FALSE(p.pendingSeed());
    // Seeding copies the window's RMS: this pair gives about 0.42 at once, where an ordinary step
    // of 0.025 from 0.34 would reach only about 0.342.
    EXPECT_FLOAT_EQ(p.rmsEnv(), rmsOf(loud));
    EXPECT_EQ(p.rmsEnv(), p.fastEnv());
    // Exact, because both envelopes were seeded with the same value.
    EXPECT_EQ(p.breathe(), 1.0f);
    EXPECT_FLOAT_EQ(p.gain(), 0.34f / rmsOf(loud));

    // After a reset, silence lets the slow envelope decay from 0.34, so the gain rises from 1.
    auto quiet = sized();
    quiet.reset();
    // The envelope falls to 0.34 × 0.975 = 0.3315, and the gain becomes 0.34 / 0.3315, about
    // 1.026.
    quiet.plan(scopeFrameWith(std::vector<VizFloatPair>(320)));
    EXPECT_LT(quiet.rmsEnv(), 0.34f);
    EXPECT_NEAR(quiet.rmsEnv(), 0.34f * 0.975f, 1e-6f);
    EXPECT_GT(quiet.gain(), 1.0f);
}

TEST(ScopePlanner, AMonoSignalLiesOnTheDiagonal) {
    auto p = sized();
    p.reset();
    std::vector<VizFloatPair> mono;
    for (int i = 0; i < 320; ++i) {
        // The 0.1 offset gives the DC trackers something to follow, so a difference between the
        // two channels' trackers would show too.
        const float v = 0.4f * std::sin(0.09f * static_cast<float>(i)) + 0.1f;
        mono.push_back({v, v});
    }
    // Several frames, so that older traces hold points as well as the newest.
    for (int k = 0; k < 3; ++k) p.plan(scopeFrameWith(mono));
    for (std::size_t t = 0; t < p.traces().size(); ++t)
        for (const auto& v : p.traces()[t]) ASSERT_EQ(v[0], v[1]);
}

TEST(ScopePlanner, FollowersMoveByTheirWeightPerThirtiethAndHoldAtDtZero) {
    struct Case {
        float dt;
        float slowFraction;
    };
    // One window of rms r after a seeded start at 0.34: the slow envelope moves 1 − 0.975^(30 dt).
    for (const Case c : {Case{1.0f / 30.0f, 0.025f}, Case{1.0f / 15.0f, 1.0f - 0.975f * 0.975f},
                         Case{0.0f, 0.0f}, Case{-0.5f, 0.0f}, Case{NAN, 0.0f}}) {
        SCOPED_TRACE(c.dt);
        auto p = sized();
        p.reset();
        // This window uses up the pending seed and leaves both envelopes equal. Without it the
        // quieter window would seed, and no follower step could be seen.
        p.plan(scopeFrameWith(stereo(320, 0.6f)));
        const float before = p.rmsEnv(), fastBefore = p.fastEnv();
        const float dcL = p.dcL();
        const auto quieter = stereo(320, 0.3f);
        p.plan(scopeFrameWith(quieter, c.dt));
        // A zero fraction selects exact equality: a dt of 0, below 0 or NaN must leave the state
        // untouched. Doubling dt to 1/15 s compounds the weight instead, 1 − 0.975² = 0.0494.
        if (c.slowFraction == 0.0f) {
            EXPECT_EQ(p.rmsEnv(), before);
            EXPECT_EQ(p.fastEnv(), fastBefore);
            EXPECT_EQ(p.dcL(), dcL);
        } else {
            EXPECT_LT(p.rmsEnv(), before);
            EXPECT_LT(p.fastEnv(), p.rmsEnv()) << "the fast envelope follows faster";
        }
    }
}

TEST(ScopePlanner, OnsetsFlashAndTheFlashDecaysWithTime) {
    auto p = sized();
    p.reset();
    VizFrameInput f = scopeFrameWith({});
    f.noteOnsets = {{0, 60, 0.5f, 1}, {1, 62, 1.0f, 1}, {2, 64, 0.2f, 1}, {3, 65, 0.9f, 1}};
    p.plan(f);
    EXPECT_FLOAT_EQ(p.noteFlash(), 0.9f);
    // With the onsets gone, the next two frames show the decay alone: none at dt 0, then 0.9 ×
    // 0.88 = 0.792 after 1/30 s.
    f.noteOnsets.clear();
    f.dt = 0;
    p.plan(f);
    EXPECT_FLOAT_EQ(p.noteFlash(), 0.9f) << "dt 0 holds the flash";
    f.dt = 1.0f / 30.0f;
    p.plan(f);
    EXPECT_FLOAT_EQ(p.noteFlash(), 0.9f * 0.88f);
    auto fresh = sized();
    fresh.reset();
    f.noteOnsets = {{0, 60, NAN, 1}};
    fresh.plan(f);
    EXPECT_FLOAT_EQ(fresh.noteFlash(), 1.05f * 0.6f * 0.5f) << "a velocity that is not a number counts as 0";
}

TEST(ScopePlanner, TheFrameIsPlannedRecordForRecord) {
    auto p = sized();
    p.reset();
    const float ps = 0.7037037f, aspect = 1280.0f / 760.0f;
    // Every window has its own length, so a trace can be told by its count: of 300 to 305 the
    // planner keeps 305, 304, 303 and 302, newest first.
    for (int k = 0; k < 5; ++k) p.plan(scopeFrameWith(stereo(300 + k, 0.5f)));
    const VizFramePlan& plan = p.plan(scopeFrameWith(stereo(305, 0.5f)));
    const auto& d = plan.passes.at(0).draws;
    ASSERT_EQ(d.size(), 1u + 4u * 3u);
    EXPECT_EQ(d[0].pipeline, "scope_halo");
    // The dot sits behind room for 2048 points of 8 bytes, at byte 16384, which makes the buffer
    // 16392 bytes long.
    EXPECT_EQ(d[0].bindings[0].offset, 2048u * 8u);
    EXPECT_EQ(d[0].vertexCount, 1);
    EXPECT_EQ(pen::recordOf<FigureU>(d[0]),
              (FigureU{{0.35f, 1.0f, 0.55f, 1.0f}, aspect, 0.1f, 1.6f * 16.0f * ps, 0.0f}));
    const int counts[] = {305, 304, 303, 302};
    std::size_t offset = 0;
    const auto* vbuf = plan.buffer("vbuf");
    ASSERT_TRUE(vbuf);
    ASSERT_EQ(vbuf->bytes.size(), 16392u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Age dims a trace through alpha only: 1, 0.55, 0.3025, 0.166. The sizes stay the same.
        const float a = std::pow(0.55f, static_cast<float>(i));
        const auto& halo = d[1 + 3 * i];
        const auto& body = d[2 + 3 * i];
        const auto& core = d[3 + 3 * i];
        // Traces are packed without gaps, starting at points 0, 305, 609 and 912, so offset must
        // advance by the real counts.
        EXPECT_EQ(halo.bindings[0].offset, offset * 8);
        EXPECT_EQ(halo.vertexCount, counts[i]);
        EXPECT_EQ(pen::recordOf<FigureU>(halo),
                  (FigureU{{0.35f, 1.0f, 0.55f, 1.0f}, aspect, 0.38f * a, 16.0f * ps, 0.9f}));
        EXPECT_EQ(pen::recordOf<FigureU>(body),
                  (FigureU{{0.35f, 1.0f, 0.55f, 1.0f}, aspect, 0.5f * a, 6.0f * ps, 0.9f}));
        EXPECT_EQ(core.pipeline, "scope_core");
        EXPECT_EQ(core.primitive, VizPlanPrimitive::lineStrip);
        EXPECT_EQ(pen::recordOf<FigureU>(core),
                  (FigureU{{0.35f, 1.0f, 0.55f, 1.0f}, aspect, 0.85f * a, 16.0f * ps, 0.9f}));
        const auto& fig = p.traces()[static_cast<std::size_t>(i)];
        EXPECT_EQ(std::memcmp(vbuf->bytes.data() + offset * 8, fig.data(), fig.size() * 8), 0);
        offset += static_cast<std::size_t>(counts[i]);
    }
    Vec2 dot;
    std::memcpy(&dot, vbuf->bytes.data() + 2048 * 8, 8);
    EXPECT_EQ(dot, (Vec2{0, 0}));
}

TEST(ScopePlanner, LongWindowsAreStridedAndTheSameFramesPlanTheSameBytes) {
    auto p = sized();
    p.reset();
    p.plan(scopeFrameWith(stereo(1100, 0.3f)));
    EXPECT_EQ(p.traces()[0].size(), 550u) << "stride 2";
    auto a = sized(), b = sized();
    for (int k = 0; k < 6; ++k) {
        // The amplitude climbs from silence at k = 0 to 0.5, and one frame has an onset, so the
        // comparison covers the waiting seed and the flash.
        auto f = scopeFrameWith(stereo(320, 0.1f * static_cast<float>(k)));
        if (k == 3) f.noteOnsets.push_back({1, 60, 0.7f, 1});
        ASSERT_EQ(a.plan(f), b.plan(f));
    }
}
