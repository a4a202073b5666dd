// The harmonograph's planner without a GPU: the followers, the pitch lock's band-pass (against its
// own magnitude response) and glide, excitation and tilt, the deposit alphas and fade, the clip
// ellipse and live size, the point layout, the records and the passes' draw lists.
#include "visualizers/HarmonographPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

// Left is a sine and right a cosine of the same phase, so the window traces a circle in x and y.
// The RMS of each channel is amplitude / √2 over whole cycles, which the calibration test relies
// on, and dc shifts both channels alike.
std::vector<VizFloatPair> sine(std::size_t n, float amplitude, float cycles, float dc = 0) {
    std::vector<VizFloatPair> out;
    for (std::size_t i = 0; i < n; ++i) {
        const float t =
            2.0f * std::numbers::pi_v<float> * cycles * static_cast<float>(i) / static_cast<float>(n);
        out.push_back({dc + amplitude * std::sin(t), dc + amplitude * std::cos(t)});
    }
    return out;
}

// The step is 1/60 s, so expected values elsewhere that depend on time use that number. Leaving
// out dry gives an empty dry window, and with it no dry points.
VizFrameInput frameWith(std::vector<VizFloatPair> wet, std::vector<VizFloatPair> dry = {}) {
    VizFrameInput f;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {1280, 760};
    f.scope = std::move(wet);
    f.scopeDry = std::move(dry);
    return f;
}

TEST(HarmonographPlanner, TrailEdgesFollowTheQualityAndEachAllocationIsCleared) {
    EXPECT_EQ(HarmonographPlanner::trailEdge(VizQuality::low), 256);
    EXPECT_EQ(HarmonographPlanner::trailEdge(VizQuality::medium), 384);
    EXPECT_EQ(HarmonographPlanner::trailEdge(VizQuality::high), 512);
    EXPECT_EQ(HarmonographPlanner::trailEdge(VizQuality::ultra), 768);
    HarmonographPlanner p;
    // An allocation raises the clear request and the next plan uses it up, so the second plan must
    // not clear again. Without the request, new trail textures would be drawn over whatever they
    // held. A reset raises it as well, with no new allocation.
    p.allocated(512);
    EXPECT_TRUE(p.plan(frameWith({})).clearTrails);
    EXPECT_FALSE(p.plan(frameWith({})).clearTrails);
    p.allocated(768);
    EXPECT_TRUE(p.plan(frameWith({})).clearTrails);
    p.reset();
    EXPECT_TRUE(p.plan(frameWith({})).clearTrails);
    // 5128 bytes is 641 points of 8 bytes: 320 wet, 320 dry and one dot. A longer point list would
    // overrun the buffer.
    EXPECT_EQ(HarmonographPlanner::pointBufferBytes, 5128u);
}

TEST(HarmonographPlanner, AShortWindowDrawsOnlyTheCentreDot) {
    HarmonographPlanner p;
    // One frame cannot form a line, so it counts as no window: no points, no live beams and no
    // change to the follower. The dot is still planned, which keeps the list from being empty.
    const auto& plan = p.plan(frameWith({{0.3f, 0.2f}}, {}));
    EXPECT_EQ(plan.wetCount, 0);
    EXPECT_EQ(plan.dryCount, 0);
    ASSERT_EQ(plan.points.size(), 1u);
    EXPECT_EQ(plan.points[0], (HarmonographPoint{0, 0}));
    ASSERT_EQ(plan.beams.size(), 1u);
    EXPECT_EQ(plan.beams[0].pipe, HarmonographPipe::halo);
    EXPECT_EQ(plan.beams[0].count, 1);
    EXPECT_TRUE(plan.live.empty());
    EXPECT_EQ(p.wetFollower(), HarmonographFollower{}) << "a window under two frames leaves it as it was";
}

TEST(HarmonographPlanner, TheFollowerCalibratesOnTheFirstAudibleWindowAndCapsItsGain) {
    HarmonographStyle style;
    HarmonographFollower f;
    std::vector<HarmonographPoint> out;
    // 512 frames come out as 320 points, the most one figure may hold. A window this quiet must
    // not set the reference level, or the gain would later be worked out from noise.
    f.process(sine(512, 0.001f, 3), style, out);
    EXPECT_FALSE(f.calibSeeded) << "silence never seeds the calibration";
    EXPECT_EQ(out.size(), 320u);
    // Gain at most 10 and envelope at least 0.22: a 0.001 signal stays tiny.
    for (const auto& q : out) EXPECT_LE(std::abs(q.x), 0.001f * 10 * 0.22f + 1e-6f);
    f.process(sine(512, 0.2f, 3), style, out);
    EXPECT_TRUE(f.calibSeeded);
    // The first audible window sets the reference directly instead of easing towards it, so it
    // lands on the RMS of the sine: 0.2 / √2, about 0.1414.
    EXPECT_NEAR(f.calibEnv, 0.2f / std::sqrt(2.0f), 1e-3f);
    // A burst far above the reference is limited to a level of 2 and clamped to ±1.
    HarmonographFollower loud = f;
    // This runs on a copy, so f still holds the level from before the burst. The envelope covers
    // 45 percent of the way to the limited level of 2; from 0.5, for example, it would go to 0.5 +
    // 1.5 × 0.45 = 1.175.
    loud.process(sine(512, 50.0f, 3), style, out);
    EXPECT_NEAR(loud.levelEnv, f.levelEnv + (2.0f - f.levelEnv) * 0.45f, 1e-5f);
    for (const auto& q : out) {
        EXPECT_LE(std::abs(q.x), 1.0f);
        EXPECT_LE(std::abs(q.y), 1.0f);
    }
}

TEST(HarmonographPlanner, TheFollowerTracksDcAndSmoothsInteriorPointsOnly) {
    HarmonographStyle style;
    style.smoothPasses = 1;
    HarmonographFollower f;
    std::vector<HarmonographPoint> out;
    // Eight frames are below the 320-point limit, so there is one output point per frame and the
    // indices below match the window's. The single raised frame makes the effect of the smoothing
    // visible.
    std::vector<VizFloatPair> window(8, {0.5f, -0.5f});
    window[3] = {0.9f, -0.1f};
    f.process(window, style, out);
    const float mean = (7 * 0.5f + 0.9f) / 8;
    // The DC estimate starts at zero and moves 0.6 percent of the way to the window's mean: the
    // mean is 0.55, so dcL becomes 0.0033. Being this slow keeps it from following the signal
    // itself.
    EXPECT_FLOAT_EQ(f.dcL, 0.006f * mean);
    ASSERT_EQ(out.size(), 8u);
    const float gain = std::min(std::max(0.6f, 0.34f / f.calibEnv), 10.0f);
    const float env = std::min(std::max(0.22f, f.levelEnv), 1.6f);
    // The order matters: DC is removed, gain and envelope applied, then the value is clamped to
    // ±1, and the smoothing works on the clamped values.
    const auto raw = [&](float v) { return std::clamp((v - f.dcL) * gain * env, -1.0f, 1.0f); };
    EXPECT_FLOAT_EQ(out[0].x, raw(0.5f)) << "end points stay";
    // The weights are 1-2-1 over the unsmoothed neighbours. Point 2 also changes in this pass, yet
    // point 3 expects its old value, so a pass that overwrote its input from left to right would
    // fail here.
    EXPECT_FLOAT_EQ(out[3].x, (raw(0.5f) + 2 * raw(0.9f) + raw(0.5f)) / 4);
    EXPECT_FLOAT_EQ(out[2].x, (raw(0.5f) + 2 * raw(0.5f) + raw(0.9f)) / 4);
}

TEST(HarmonographPlanner, NonFiniteSamplesEnterAsSilence) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    HarmonographPlanner p;
    auto window = sine(256, 0.3f, 2);
    window[10] = {nan, std::numeric_limits<float>::infinity()};
    VizFrameInput f = frameWith(window, window);
    f.dt = nan;
    f.voices = {{0, 1, nan, 1.0f, true}, {1, 1, 64, nan, true}};
    // Filter and envelope states feed back into themselves, so one NaN let in would stay for good.
    // Several damaged frames followed by a clean one show that none of it was kept.
    for (int k = 0; k < 5; ++k) p.plan(f);
    const auto& plan = p.plan(frameWith(sine(256, 0.3f, 2)));
    EXPECT_TRUE(std::isfinite(p.wetFollower().dcL) && std::isfinite(p.wetFollower().calibEnv));
    EXPECT_TRUE(std::isfinite(p.wetPitchLock().l.y1) && std::isfinite(p.wetPitchLock().r.y2));
    EXPECT_FLOAT_EQ(p.pitchLockHz(), 220.0f) << "voices without a finite note or energy hold the lock";
    for (const auto& q : plan.points) ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    EXPECT_GT(plan.wetCount, 2);
}

TEST(HarmonographPlanner, TheBandPassPeaksAtTheLockAndFallsAwayTwoOctavesOff) {
    HarmonographStyle style;
    const auto c220 = HarmonographBandpassCoeffs::bandpass(220, style);
    // These numbers fit a band-pass of Q 6 at 12 kHz. For 220 Hz, alpha = sin(2π × 220 / 12000) /
    // 12, about 0.009578, and b0 = alpha / (1 + alpha) = 0.009487. It follows that b2 = -b0 and a2
    // = 1 - 2 × b0.
    EXPECT_NEAR(c220.b0, 0.0094872f, 1e-6f);
    EXPECT_EQ(c220.b1, 0.0f);
    EXPECT_NEAR(c220.b2, -0.0094872f, 1e-6f);
    EXPECT_NEAR(c220.a1, -1.9678967f, 1e-6f);
    EXPECT_NEAR(c220.a2, 0.9810255f, 1e-6f);
    const auto c440 = HarmonographBandpassCoeffs::bandpass(440, style);
    EXPECT_NEAR(c440.b0, 0.0186739f, 1e-6f);
    EXPECT_NEAR(c440.a1, -1.9107968f, 1e-6f);
    EXPECT_NEAR(c440.a2, 0.9626522f, 1e-6f);
    for (const float hz : {110.0f, 440.0f, 1760.0f}) {
        const auto c = HarmonographBandpassCoeffs::bandpass(hz, style);
        // Unit gain at the centre means the lock changes which part of the signal is shown without
        // changing its size. Two octaves away less than 0.3 may remain.
        EXPECT_NEAR(c.magnitudeAt(hz, 12000), 1.0f, 1e-3f) << hz;
        EXPECT_LT(c.magnitudeAt(hz * 4, 12000), 0.3f) << hz;
        EXPECT_LT(c.magnitudeAt(hz / 4, 12000), 0.3f) << hz;
    }
    // The centre never passes 0.49 × 12 kHz.
    EXPECT_EQ(HarmonographBandpassCoeffs::bandpass(20000, style),
              HarmonographBandpassCoeffs::bandpass(5880, style));
}

TEST(HarmonographPlanner, TheBiquadStateRunsOnAcrossWindows) {
    HarmonographStyle style;
    const auto c = HarmonographBandpassCoeffs::bandpass(440, style);
    std::vector<HarmonographPoint> whole, first, second;
    for (int i = 0; i < 64; ++i) whole.push_back({std::sin(0.23f * i), std::cos(0.23f * i)});
    // Filtering works in place, so both halves must be copied out before whole is processed;
    // copied afterwards, they would be filtered twice.
    first.assign(whole.begin(), whole.begin() + 32);
    second.assign(whole.begin() + 32, whole.end());
    HarmonographPitchLock once, split;
    once.process(whole, c);
    split.process(first, c);
    split.process(second, c);
    // The second half is where a filter state lost between windows would show. Equality is exact
    // because both routes carry out the same operations in the same order.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(second[static_cast<std::size_t>(i)], whole[static_cast<std::size_t>(i) + 32]);
}

TEST(HarmonographPlanner, TheLockGlidesTowardTheLoudestGatedVoice) {
    HarmonographPlanner p;
    VizFrameInput f = frameWith(sine(256, 0.3f, 2));
    // Note 81 is the loudest but not gated. Notes 69 and 57 tie at 0.5 and the earlier one wins,
    // which gives a target of 440 Hz. Had 57 won, its 220 Hz would equal the starting lock and
    // nothing would move.
    f.voices = {{0, 1, 81, 0.9f, false}, {1, 1, 69, 0.5f, true}, {2, 1, 57, 0.5f, true}};
    p.plan(f);
    // The glide has a time constant of 0.05 s, so one frame of 1/60 s covers 1 - exp(-1/3) of the
    // distance: from 220 to about 282.4 Hz. The exponential form keeps the speed independent of
    // the frame rate.
    const float k = 1.0f - std::exp(-(1.0f / 60.0f) / 0.05f);
    EXPECT_NEAR(k, 0.2834687f, 1e-6f);
    EXPECT_FLOAT_EQ(p.pitchLockHz(), 220.0f + (440.0f - 220.0f) * k) << "ungated voices and later ties lose";
    for (int i = 0; i < 100; ++i) p.plan(f);
    EXPECT_NEAR(p.pitchLockHz(), 440.0f, 0.01f);
    f.voices.clear();
    p.plan(f);
    EXPECT_NEAR(p.pitchLockHz(), 440.0f, 0.01f) << "no gated voice holds the lock";
}

TEST(HarmonographPlanner, OnsetsSwellTheFigureNudgeItsRotationAndTiltItByPitch) {
    HarmonographPlanner p;
    VizFrameInput f = frameWith({});
    f.noteOnsets = {{0, 108, 1.0f, 6}};
    p.plan(f);
    EXPECT_FLOAT_EQ(p.exciteEnv(), 1.7f) << "1.9 capped";
    // The angle is a nudge of 0.22 for the onset plus the steady turn of one revolution in 210 s,
    // which adds about 0.0005 in this frame.
    EXPECT_NEAR(p.rotationAngle(), 0.22f + (1.0f / 60.0f) * 2 * std::numbers::pi_v<float> / 210, 1e-6f);
    EXPECT_FLOAT_EQ(p.pitchAngleTarget(), 0.55f);
    // The tilt eases to its target and covers a tenth of the way in the first frame, so a jump in
    // pitch does not snap the figure round.
    EXPECT_FLOAT_EQ(p.pitchAngleCurrent(), 0.055f);
    f.noteOnsets = {{0, 12, 0.2f, 1}};
    p.plan(f);
    EXPECT_FLOAT_EQ(p.pitchAngleTarget(), -0.55f);
    // A fresh planner is used because p still carries excitation from its first onset. Even an
    // onset of zero strength gives a swell of 0.5.
    HarmonographPlanner q;
    f.noteOnsets = {{0, 60, 0.0f, 1}};
    q.plan(f);
    EXPECT_FLOAT_EQ(q.exciteEnv(), 0.5f);
}

TEST(HarmonographPlanner, AtRestTheAlphasAndFadeAreTheLockedRestingOnes) {
    HarmonographPlanner p;
    const auto& plan =
        p.plan(frameWith(std::vector<VizFloatPair>(300, {0, 0}), std::vector<VizFloatPair>(300, {0, 0})));
    // Silence of 300 frames still makes lines, unlike an empty window, so the dot and the four
    // beams are present. At rest there is no excitation to scale the alphas.
    ASSERT_EQ(plan.beams.size(), 5u);
    EXPECT_NEAR(plan.beams[0].u.alpha, 0.0208167f, 1e-6f); // the dot
    EXPECT_FLOAT_EQ(plan.beams[0].u.size, 8.4f);
    EXPECT_NEAR(plan.beams[3].u.alpha, 0.0224537f, 1e-6f); // wet halo
    EXPECT_NEAR(plan.beams[4].u.alpha, 0.0401663f, 1e-6f); // wet core
    // The dry beam has 0.42 of the wet one's alpha, about 0.00943, so it stays the fainter of the
    // two.
    EXPECT_NEAR(plan.beams[1].u.alpha, 0.0224537f * 0.42f, 1e-6f);
    EXPECT_FLOAT_EQ(plan.beams[1].u.size, 4.5f);
    // The trail fades very slowly: sixty frames at this factor leave about 92 percent.
    EXPECT_NEAR(plan.decay.keep, 0.9986781f, 1e-6f);
    EXPECT_EQ(plan.decay.maxAccum, 1.8f);
    EXPECT_EQ(plan.beams[4].u.color, (std::array<float, 4>{0.55f, 0.85f, 1.0f, 1.0f}));
}

TEST(HarmonographPlanner, TheClipEllipseAndLiveSizeFollowTheDrawable) {
    HarmonographStyle style;
    const auto r = HarmonographPlanner::clipRadii(style, {1280, 760});
    // The shorter side gets a radius of 1.05 and the longer one 1.05 times the aspect ratio: 1.05
    // × 1280 / 760 = 1.76842. Turning the drawable swaps the two.
    EXPECT_NEAR(r[0], 1.7684209f, 1e-6f);
    EXPECT_FLOAT_EQ(r[1], 1.05f);
    const auto portrait = HarmonographPlanner::clipRadii(style, {760, 1280});
    EXPECT_FLOAT_EQ(portrait[0], 1.05f);
    EXPECT_NEAR(portrait[1], 1.7684209f, 1e-6f);
    // Sizes are relative to 1080 pixels: 760 / 1080 gives 0.7037 and 2160 / 1080 gives 2. A
    // drawable of 9000 × 8000 would give about 7.4 and is held at 3.
    EXPECT_NEAR(HarmonographPlanner::liveSizeFactor({1280, 760}), 0.7037037f, 1e-6f);
    EXPECT_FLOAT_EQ(HarmonographPlanner::liveSizeFactor({3840, 2160}), 2.0f);
    EXPECT_FLOAT_EQ(HarmonographPlanner::liveSizeFactor({400, 540}), 0.5f);
    EXPECT_FLOAT_EQ(HarmonographPlanner::liveSizeFactor({9000, 8000}), 3.0f);
}

TEST(HarmonographPlanner, PointsAreWetThenDryThenTheDotAllInsideTheEllipse) {
    HarmonographPlanner p;
    // Near the 220 Hz lock (at the assumed 12 kHz), so the band-pass keeps the figure's size.
    VizFrameInput f = frameWith(sine(2048, 0.5f, 37.5f), sine(2048, 0.5f, 37.5f));
    // Thirty frames let the followers and the filter settle before the swell.
    for (int k = 0; k < 30; ++k) p.plan(f);
    f.noteOnsets = {{0, 72, 1.0f, 4}}; // a swell of 1.7 pushes the figure against the ellipse
    const auto& plan = p.plan(f);
    EXPECT_EQ(plan.wetCount, 320);
    EXPECT_EQ(plan.dryCount, 320);
    ASSERT_EQ(plan.points.size(), 641u);
    EXPECT_EQ(plan.points.size() * sizeof(HarmonographPoint), 5128u);
    EXPECT_EQ(plan.points.back(), (HarmonographPoint{0, 0}));
    const auto r = HarmonographPlanner::clipRadii(p.style(), f.drawableSize);
    bool touches = false;
    for (const auto& q : plan.points) {
        // This is the distance from the centre measured in ellipse radii, so 1 lies on the edge.
        // Finding a point there shows that the clipping really acted and the figure was not merely
        // small.
        const float k = std::hypot(q.x / r[0], q.y / r[1]);
        EXPECT_LE(k, 1.0f + 1e-5f);
        touches = touches || k > 0.999f;
    }
    EXPECT_TRUE(touches);
    // The draws: the dot, dry halo and core, wet halo and core; live dry then wet.
    ASSERT_EQ(plan.beams.size(), 5u);
    // The draw's own u is put into the expected value, so this pins the pipe, the topology and the
    // range only. The dry points start at 320, behind the wet ones, and the dot follows at 640.
    EXPECT_EQ(plan.beams[1],
              (HarmonographBeamDraw{HarmonographPipe::halo, false, 320, 320, plan.beams[1].u}));
    EXPECT_EQ(plan.beams[2].pipe, HarmonographPipe::core);
    EXPECT_TRUE(plan.beams[2].lineStrip);
    EXPECT_EQ(plan.beams[3].first, 0);
    EXPECT_EQ(plan.beams[0].first, 640);
    ASSERT_EQ(plan.live.size(), 4u);
    const float s = 0.7037037f;
    EXPECT_NEAR(plan.live[0].u.size, 12 * s * 0.75f, 1e-5f);
    EXPECT_NEAR(plan.live[2].u.size, 12 * s, 1e-5f);
    // An envelope of 1.7 gives a boost of 3.72, so the dry halo's alpha is 0.22 × 0.55 × 3.72,
    // about 0.45. The wet core passes 1 and is capped.
    const float boost = 1 + 1.6f * p.exciteEnv();
    EXPECT_FLOAT_EQ(plan.live[0].u.alpha, std::min(0.22f * 0.55f * boost, 1.0f));
    EXPECT_FLOAT_EQ(plan.live[3].u.alpha, 1.0f);
    EXPECT_EQ(plan.live[3].pipe, HarmonographPipe::liveCore);
    EXPECT_EQ(plan.present, (HarmonographPresentU{1280.0f / 760.0f, 1, 0.92f, 0}));
    EXPECT_EQ(plan.view, (HarmonographViewU{1280.0f / 760.0f, 0.92f, 0, 0}));
}

TEST(HarmonographPlanner, ThePointBuffersRotateThroughThree) {
    HarmonographPlanner p;
    std::vector<int> used;
    // With three buffers in turn, the points of a frame stay untouched while the next two are
    // planned; the fourth plan reuses the first buffer.
    for (int k = 0; k < 4; ++k) used.push_back(p.plan(frameWith({})).pointBuffer);
    EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 0}));
}

} // namespace
