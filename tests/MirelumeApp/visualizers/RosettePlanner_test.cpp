// The rosette's planner without a GPU: voice selection, rate and gear (hold, commit, glide), the
// amplitudes, strikes and their spreading, rotation, the pen curve's stamps and the records.
#include "visualizers/RosettePlanner.h"
#include "AppTestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

using app_test::kNaN;

// Voices in a frame all share slot 0, so the tests tell them apart by note, energy and gate alone.
OrvaneKit::VizVoice rosetteVoice(float note, float energy, bool gated = true) {
    return {0, 1, note, energy, gated};
}

// No time is set, because these tests drive the planner through dt.
VizFrameInput rosetteFrame(std::vector<OrvaneKit::VizVoice> voices = {}, float dt = 1.0f / 60) {
    VizFrameInput f;
    f.dt = dt;
    f.drawableSize = {1280, 760};
    f.voices = std::move(voices);
    return f;
}

// The planner must be told the edge of its accumulation texture before it plans; at high quality
// that is 768.
RosettePlanner rosettePlanner() {
    RosettePlanner p;
    p.allocated(RosettePlanner::accumEdge(VizQuality::high));
    return p;
}

TEST(RosettePlanner, EdgesAndJustRatios) {
    EXPECT_EQ(RosettePlanner::accumEdge(VizQuality::low), 384);
    EXPECT_EQ(RosettePlanner::accumEdge(VizQuality::medium), 576);
    EXPECT_EQ(RosettePlanner::accumEdge(VizQuality::high), 768);
    EXPECT_EQ(RosettePlanner::accumEdge(VizQuality::ultra), 1024);
    // The table is indexed by the interval in semitones: 4 is 5/4, 5 is 4/3, 6 is 7/5 and 7 is
    // 3/2.
    EXPECT_EQ(RosettePlanner::justRatios[4], 1.25f);
    EXPECT_EQ(RosettePlanner::justRatios[5], 4.0f / 3.0f);
    EXPECT_EQ(RosettePlanner::justRatios[6], 1.4f);
    EXPECT_EQ(RosettePlanner::justRatios[7], 1.5f);
    // Room for 384 stamps and the resting dot, 385 points of two floats, 8 bytes each.
    EXPECT_EQ(RosettePlanner::stampBufferBytes, 3080u);
}

TEST(RosettePlanner, OneVoiceSetsTheRateAndItsOwnClassAndYFollowsItsEnergy) {
    RosettePlanner p = rosettePlanner();
    p.plan(rosetteFrame({rosetteVoice(64, 0.5f)}));
    EXPECT_TRUE(p.seeded());
    // Note 64 has pitch class 4, so the rate is 2^(4/12) * 2.6, about 3.276; the octave plays no
    // part.
    EXPECT_FLOAT_EQ(p.freqX(), std::exp2(4.0f / 12.0f) * 2.6f);
    EXPECT_EQ(p.currentRatio(), 1.5f) << "the first frame starts from the interval held so far";
    // With no second voice the interval is the note's own class, 64 mod 12 = 4. It is held at
    // once, while the ratio still has to glide from 1.5 to 1.25.
    EXPECT_EQ(p.heldInterval(), 4);
    for (int i = 0; i < 60; ++i) p.plan(rosetteFrame({rosetteVoice(64, 0.5f)}));
    EXPECT_NEAR(p.currentRatio(), 1.25f, 1e-5f);
    EXPECT_FLOAT_EQ(p.freqY(), p.currentRatio() * p.freqX());
    // Y climbs toward 0.85 of the energy (less the slow decay) and X toward the energy.
    for (int i = 0; i < 300; ++i) p.plan(rosetteFrame({rosetteVoice(64, 0.5f)}));
    EXPECT_NEAR(p.ampY() / p.ampX(), 0.85f, 1e-3f);
    EXPECT_NEAR(p.ampX(), 0.5f, 0.02f);
}

TEST(RosettePlanner, WithoutAVoiceRatesHoldAndAmplitudesDecay) {
    RosettePlanner p = rosettePlanner();
    for (int i = 0; i < 120; ++i) p.plan(rosetteFrame({rosetteVoice(60, 0.8f), rosetteVoice(67, 0.4f)}));
    const float fx = p.freqX(), fy = p.freqY(), ratio = p.currentRatio(), ax = p.ampX();
    // Each of the three voices fails for one reason only: too little energy, no gate, or a note
    // that is NaN.
    p.plan(rosetteFrame({rosetteVoice(62, 0.0005f), rosetteVoice(70, 0.9f, false), rosetteVoice(kNaN, 0.9f)},
                        1.0f));
    EXPECT_EQ(p.freqX(), fx) << "quiet, released and unfinite voices count as none";
    EXPECT_EQ(p.freqY(), fy);
    EXPECT_EQ(p.currentRatio(), ratio);
    // The whole second counts, so the amplitude keeps exp(-1 / 4.5), about 0.80, of its value.
    EXPECT_FLOAT_EQ(p.ampX(), ax * std::exp(-1.0f / 4.5f));
}

// Frames of two voices until the held interval changes; returns the seconds it took.
float secondsToCommit(RosettePlanner& p, float primary, float secondary, int interval) {
    float t = 0;
    // The limit of 10 s ends the loop if the interval is never committed; the caller's upper bound
    // then fails instead of the test hanging.
    while (p.heldInterval() != interval && t < 10) {
        p.plan(rosetteFrame({rosetteVoice(primary, 0.8f), rosetteVoice(secondary, 0.3f)}));
        t += 1.0f / 60;
    }
    return t;
}

TEST(RosettePlanner, TheGearCommitsTheIntervalAfterItsHold) {
    struct Case {
        float second;
        int interval;
        float ratio;
    };
    // The interval is counted upward from the louder note within one octave: 53 lies 7 below 60
    // and so becomes 5, a fourth.
    for (const Case c : {Case{67, 7, 1.5f}, Case{53, 5, 4.0f / 3.0f}, Case{64, 4, 1.25f}}) {
        RosettePlanner p = rosettePlanner();
        p.plan(rosetteFrame(
            {rosetteVoice(60, 0.8f), rosetteVoice(c.second, 0.3f)})); // seeds with the interval class
        EXPECT_EQ(p.heldInterval(), c.interval);
        for (int i = 0; i < 60; ++i)
            p.plan(rosetteFrame({rosetteVoice(60, 0.8f), rosetteVoice(c.second, 0.3f)}));
        EXPECT_NEAR(p.currentRatio(), c.ratio, 1e-4f) << c.second;
    }
    RosettePlanner p = rosettePlanner();
    p.plan(rosetteFrame({rosetteVoice(60, 0.8f), rosetteVoice(67, 0.3f)}));
    ASSERT_EQ(p.heldInterval(), 7);
    // A change waits 1.4 s from the last commit, then at most 0.6 s more for a good moment.
    const float t = secondsToCommit(p, 60, 64, 4);
    // The margin covers rounding in the sum of many 1/60 s steps; the upper bound allows two whole
    // frames because commits fall on frame boundaries.
    EXPECT_GE(t, 1.4f - 1e-3f);
    EXPECT_LE(t, 2.0f + 2.0f / 60);
    EXPECT_FALSE(p.pendingInterval().has_value());
    // The wait is measured from the commit just made, so the second change has to hold for the
    // full 1.4 s again.
    const float again = secondsToCommit(p, 60, 65, 5);
    EXPECT_GE(again, 1.4f - 1e-3f);
    // Returning to the held interval while another is pending still commits the pending one.
    for (int i = 0; i < 10; ++i) p.plan(rosetteFrame({rosetteVoice(60, 0.8f), rosetteVoice(67, 0.3f)}));
    // Ten frames have passed since the commit to 5, too few for a change, so 7 is pending and 5 is
    // still held.
    ASSERT_EQ(p.pendingInterval(), 7);
    // About 0.17 s of the 1.4 s has been used up, which leaves some 1.23 s; the voices now ask for
    // 5, yet 7 is what gets committed.
    EXPECT_GT(secondsToCommit(p, 60, 65, 7), 1.0f);
}

TEST(RosettePlanner, StrikesAreClampedSpreadAndRestart) {
    struct Case {
        float velocity, onsetEnv;
    };
    // The velocity is limited to 0.5..1.4 for the onset envelope, and NaN falls to the lower end
    // like 0.
    for (const Case c : {Case{0, 0.5f}, Case{1, 1}, Case{3, 1.4f}, Case{kNaN, 0.5f}}) {
        RosettePlanner p = rosettePlanner();
        // A step of a millionth of a second keeps the envelope's decay far below the tolerance, so
        // the clamped value itself is seen.
        auto f = rosetteFrame({}, 1e-6f);
        f.noteOnsets = {{0, 60, c.velocity, 1}};
        p.plan(f);
        EXPECT_NEAR(p.onsetEnv(), c.onsetEnv, 1e-4f) << c.velocity;
    }
    RosettePlanner p = rosettePlanner();
    auto f = rosetteFrame({}, 1.0f / 60);
    f.noteOnsets = {{0, 60, 4, 1}};
    for (int i = 0; i < 5; ++i) p.plan(f);
    EXPECT_EQ(p.onsetEnv(), 1.4f) << "the onset envelope never passes 1.4";
    // From rest, a strike's floor lifts the amplitudes toward its clamped strength over ~0.22 s.
    RosettePlanner q = rosettePlanner();
    auto g = rosetteFrame({}, 1.0f / 60);
    g.noteOnsets = {{0, 60, 0.1f, 1}};
    q.plan(g);
    // The share of the gap closed in one frame is about 0.073, so X reaches about 0.0255 and Y,
    // aiming at 0.85 of it, about 0.0217.
    const float k = 1.0f - std::exp(-(1.0f / 60) / 0.22f);
    EXPECT_NEAR(q.ampX(), 0.35f * k, 1e-6f) << "strength clamped up to 0.35";
    EXPECT_NEAR(q.ampY(), 0.35f * 0.85f * k, 1e-6f);
    // The lift goes on after the strike's own frame; a second later X is near 0.35 * 0.80 = 0.28
    // although no voice sounds.
    for (int i = 0; i < 60; ++i) q.plan(rosetteFrame());
    // Near the floor, which itself fades with the amplitudes' time constant.
    EXPECT_NEAR(q.ampX(), 0.35f * std::exp(-1.0f / 4.5f), 0.01f);
    // The rotation: π/20 per second plus 0.05 per strike, spread.
    RosettePlanner r = rosettePlanner();
    r.plan(g);
    // With the strike's frame this makes 120 frames, or 2 s, so the angle is about 0.314 from the
    // steady turn plus 0.05 from the strike.
    for (int i = 0; i < 119; ++i) r.plan(rosetteFrame());
    EXPECT_NEAR(r.rotationAngle(), 2.0f * 0.15707962f + 0.05f, 2e-3f);
}

TEST(RosettePlanner, AStrikeFromRestStartsANewStroke) {
    RosettePlanner p = rosettePlanner();
    for (int i = 0; i < 30; ++i) p.plan(rosetteFrame({rosetteVoice(64, 0.6f)}));
    ASSERT_TRUE(p.lastPenPos().has_value());
    // Each 10 s step leaves about 0.11 of the amplitudes, so 30 of them bring both to practically
    // nothing.
    for (int i = 0; i < 30; ++i) p.plan(rosetteFrame({}, 10.0f)); // decays to rest
    ASSERT_LT(p.ampX(), 0.02f);
    auto f = rosetteFrame({rosetteVoice(72, 0.6f)});
    f.noteOnsets = {{0, 72, 0.8f, 1}};
    p.plan(f);
    EXPECT_FALSE(p.seeded()) << "the strike from rest clears the rate";
    // The strike's frame only clears the rate; the next frame with a voice seeds it anew.
    p.plan(rosetteFrame({rosetteVoice(72, 0.6f)}));
    // Note 72 has class 0, so the rate is 2.6 itself. A glide would have started from the old
    // 3.276 and still been on its way.
    EXPECT_FLOAT_EQ(p.freqX(), 2.6f) << "C at once, no glide";
}

TEST(RosettePlanner, StampsAreCappedEvenlySpacedAndEndWithTheRestingDot) {
    // A long polyline: 384 stamps at most, evenly spaced.
    std::vector<RosettePoint> curve;
    // The polyline is about 17.2 long, which would need some 4120 stamps at the normal spacing, so
    // the cap has to stretch the gaps.
    for (int i = 0; i <= 48; ++i)
        curve.push_back({std::cos(0.4f * float(i)) * 0.9f, std::sin(0.4f * float(i)) * 0.9f});
    std::vector<RosettePoint> stamps;
    RosettePlanner::resample(curve, 1.6f / 384.0f, 384, stamps);
    ASSERT_EQ(stamps.size(), 384u);
    EXPECT_EQ(stamps.front(), curve.front());
    // Stamps on one chord are exactly one spacing apart.
    const float spacing = std::hypot(stamps[2].x - stamps[1].x, stamps[2].y - stamps[1].y);
    float total = 0;
    for (std::size_t i = 1; i < curve.size(); ++i)
        total += std::hypot(curve[i].x - curve[i - 1].x, curve[i].y - curve[i - 1].y);
    // 384 stamps leave 383 gaps, each about 0.045. Stamps 1 and 2 both lie on the first chord,
    // which is 0.358 long, so their straight distance is the true spacing.
    EXPECT_NEAR(spacing, total / 383.0f, 1e-4f);
    // A short curve: stamps 1.6 texture pixels apart.
    std::vector<RosettePoint> line{{0, 0}, {0.101f, 0}};
    RosettePlanner::resample(line, 1.6f / 384.0f, 384, stamps);
    // 0.101 holds 24.24 gaps of 1.6 / 384, so 24 whole gaps give 25 stamps and the remainder gets
    // none. The output vector is reused, so the earlier 384 stamps must be gone.
    ASSERT_EQ(stamps.size(), 25u);
    EXPECT_NEAR(stamps[24].x, 24 * 1.6f / 384.0f, 1e-6f);

    RosettePlanner p = rosettePlanner();
    auto f = rosetteFrame({rosetteVoice(60, 1.0f), rosetteVoice(71, 1.0f)}, 0.5f);
    f.noteOnsets = {{0, 60, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        const auto& plan = p.plan(f);
        EXPECT_LE(plan.stampCount, 384);
        // The extra point is the resting dot, stored after the stamps at the origin, so its index
        // is always stampCount.
        EXPECT_EQ(plan.points.size(), std::size_t(plan.stampCount) + 1);
        EXPECT_EQ(plan.points.back(), (RosettePoint{0, 0}));
        // The points handed to the draw are the stamps with both coordinates doubled.
        EXPECT_EQ(plan.points[0], (RosettePoint{2 * p.stamps()[0].x, 2 * p.stamps()[0].y}));
    }
    EXPECT_GE(p.plan(f).stampCount, 383) << "a long curve fills the cap (the last may round past the end)";
}

TEST(RosettePlanner, RecordsAndReset) {
    RosettePlanner p = rosettePlanner();
    auto f = rosetteFrame({rosetteVoice(60, 0.5f)});
    const auto& plan = p.plan(f);
    // Only the first frame after allocation asks for the traces to be cleared; a repeat would wipe
    // the curve drawn so far.
    EXPECT_TRUE(plan.clearTraces);
    EXPECT_FALSE(p.plan(f).clearTraces);
    const float dt = 1.0f / 60;
    const auto& again = p.plan(f);
    const std::array<float, 4> ink{0.96f, 0.99f, 1, 1};
    // The dot's strength depends on the step as sqrt(0.25 * dt), about 0.065 at 60 frames per
    // second.
    EXPECT_EQ(again.restingDot, (RosetteStampU{ink, std::sqrt(0.25f * dt), 8.4f, 0, 0}));
    EXPECT_EQ(again.halo.size, 12.0f);
    EXPECT_EQ(again.core.size, 7.0f);
    EXPECT_EQ(again.paper.color, (std::array<float, 4>{0, 0.502f, 0.502f, 1}));
    EXPECT_EQ(again.present, (RosettePresentU{float(1280.0 / 760.0), 1, 0.46f, 0}));
    EXPECT_EQ(again.view, (RosetteViewU{float(1280.0 / 760.0), 0.46f, 0, 0}));
    EXPECT_EQ(again.liveHalo, (RosetteStampU{ink, 0.24f, 12, 0, 0}));
    EXPECT_EQ(again.liveLine, (RosetteStampU{ink, 0.9f, 12, 0, 0}));
    EXPECT_EQ(again.liveDots, (RosetteStampU{ink, 0.9f * 0.85f, 14, 0, 0}));
    EXPECT_EQ(again.decay.maxAccum, 1.8f);
    // The fade per frame must lie between time constants of 18 s and 45 s, that is between about
    // 0.99907 and 0.99963 at this dt.
    EXPECT_GT(again.decay.decay, std::exp(-dt / 18.0f));
    EXPECT_LT(again.decay.decay, std::exp(-dt / 45.0f));

    // Over three seconds of a third lets the gear leave its first interval and the amplitudes
    // grow, so the values kept by reset differ from a new planner's.
    for (int i = 0; i < 200; ++i) p.plan(rosetteFrame({rosetteVoice(60, 0.8f), rosetteVoice(64, 0.5f)}));
    const float ratio = p.currentRatio(), px = p.prevAmpX(), py = p.prevAmpY();
    const int held = p.heldInterval();
    // Reset keeps the gear's ratio and interval and the previous amplitudes, while the rate,
    // amplitudes, rotation and pen position start again.
    p.reset();
    EXPECT_EQ(p.currentRatio(), ratio);
    EXPECT_EQ(p.heldInterval(), held);
    EXPECT_EQ(p.prevAmpX(), px);
    EXPECT_EQ(p.prevAmpY(), py);
    EXPECT_FALSE(p.seeded());
    EXPECT_EQ(p.ampX(), 0.0f);
    EXPECT_EQ(p.rotationAngle(), 0.0f);
    EXPECT_FALSE(p.lastPenPos().has_value());
    EXPECT_TRUE(p.plan(rosetteFrame()).clearTraces);

    RosettePlanner a = rosettePlanner(), b = rosettePlanner();
    for (int i = 0; i < 90; ++i) {
        // The leading note changes every frame, so the gear keeps seeing new intervals, and frame
        // 40 brings a NaN step in the middle of the run.
        auto g = rosetteFrame({rosetteVoice(55.0f + float(i % 7), 0.5f), rosetteVoice(62, 0.3f)},
                              i == 40 ? kNaN : 1.0f / 60);
        if (i % 13 == 0) g.noteOnsets = {{0, 60, 0.7f, 1}};
        const auto& pa = a.plan(g);
        const auto& pb = b.plan(g);
        ASSERT_EQ(pa.stampCount, pb.stampCount);
        // Equal stamp counts, asserted just before, mean equally long point arrays, so comparing
        // by the first one's length reads within both.
        ASSERT_EQ(std::memcmp(pa.points.data(), pb.points.data(), pa.points.size() * sizeof(RosettePoint)),
                  0);
        ASSERT_EQ(std::memcmp(&pa.decay, &pb.decay, sizeof pa.decay), 0);
        // This runs on every frame, so it also covers those after the NaN step, where a spoiled
        // phase or amplitude would persist.
        ASSERT_TRUE(std::isfinite(a.phaseX()) && std::isfinite(a.ampX()));
    }
}

} // namespace
