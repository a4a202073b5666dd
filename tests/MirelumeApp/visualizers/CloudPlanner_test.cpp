// The particle cloud's planner: re-seeding budget, ripples, note bursts, motion and the exact
// instance bytes the shader receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "AllocationCounter.h"
#include "visualizers/CloudPlanner.h"

using namespace MirelumeApp;
using OrvaneKit::SeededGenerator;
using OrvaneKit::VizImpulse;

namespace {

// 320 x 190 points: below the reference area and height, so areaScale and sizeScale are 1.
VizFrameInput smallFrame() {
    VizFrameInput frame;
    frame.viewSize = {320, 190};
    frame.drawableSize = {320, 190};
    return frame;
}

// Here y runs upward, so (0.25, 0.75) lands at (-0.5, 0.5) in device coordinates. A touch uv has y
// downward, and (0.25, 0.25) lands at that same point.
VizImpulse impulse(float x, float y, float amp, float size = 0.5f, std::int64_t cloudHead = 1,
                   float pitch = 1.0f) {
    VizImpulse i{};
    i.position = {x, y};
    i.amplitude = amp;
    i.size = size;
    i.head = cloudHead;
    i.pitchRatio = pitch;
    return i;
}

// Holds one frame's output. The buffer has the full size and starts zeroed; count tells how many
// instances belong to the frame, and at() does not check its index against it.
struct Planned {
    std::vector<std::byte> bytes = std::vector<std::byte>(CloudPlanner::bufferBytes);
    std::size_t count = 0;
    OrvaneGrainInstance at(std::size_t i) const { return OrvaneGrainInstance::read(bytes, i); }
};

// Each call allocates a new buffer, so the allocation test calls planner.plan() directly with
// buffers of its own.
Planned plan(CloudPlanner& planner, const VizFrameInput& frame) {
    Planned out;
    out.count = planner.plan(frame, out.bytes);
    return out;
}

// Counts the pool's slots, not the instances written, so a test can hold one against the other.
std::size_t aliveCount(const CloudPlanner& planner) {
    const auto& pool = planner.particles();
    return static_cast<std::size_t>(
        std::count_if(pool.begin(), pool.end(), [](const auto& p) { return p.alive; }));
}

// memcpy reads a float at any byte offset without breaking the alignment or aliasing rules.
float bitsOf(const std::vector<std::byte>& bytes, std::size_t offset) {
    float v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

} // namespace

TEST(CloudPlanner, FirstFrameReseedsInSlotOrderUpToTheTargetWithExactInstanceBytes) {
    VizFrameInput frame = smallFrame();
    frame.patch.cloudDensity = 0.0f;
    frame.impulses = {impulse(0.25f, 0.75f, 1.0f, 0.5f, 1, 1.0f)};

    CloudPlanner planner(7);
    const Planned out = plan(planner, frame);

    // density 0, one impulse of amplitude 1: trunc(1 * (0.5 * (26 + 40))) = 33.
    EXPECT_EQ(planner.lastTarget(), 33);
    ASSERT_EQ(planner.particles().size(), 640u);
    ASSERT_EQ(out.count, 33u);
    // Filling starts at slot 0 and leaves no gaps: slots 0 to 32 are alive and the other 607 are
    // not.
    for (std::size_t i = 0; i < 640; ++i) {
        EXPECT_EQ(planner.particles()[i].alive, i < 33) << "slot " << i;
    }
    for (std::size_t i = 0; i < 33; ++i) {
        EXPECT_EQ(out.at(i).color[3], 0.05f) << "a bubble is born with envelope 0";
    }

    // Slot 0 redrawn by hand from the same seed, in the documented draw order.
    SeededGenerator rng(7);
    // With one impulse the choice can only be 0, but the planner makes the draw all the same and
    // it has to be repeated here.
    EXPECT_EQ(rng.below(1), 0u);
    // The jitter is 0.38, so x stays between -0.88 and -0.12 and y between 0.12 and 0.88; the
    // clamp to 0.94 does not act in this case.
    const float jitter = 0.1f + 0.4f * 0.7f;
    const float jx = rng.uniform(-jitter, jitter);
    const float jy = rng.uniform(-jitter, jitter);
    const float vx0 = rng.uniform(-0.05f, 0.05f);
    const float vy0 = rng.uniform(-0.05f, 0.03f);
    const float l = rng.uniform(0.7f, 1.8f);
    const float rank = rng.uniform(0.0f, 1.0f);
    const CloudParticle& p = planner.particles()[0];
    // Place and life equal the drawn values: a re-seeded bubble is neither moved nor aged in the
    // frame that creates it.
    EXPECT_EQ(p.x, std::clamp(-0.5f + jx, -0.94f, 0.94f));
    EXPECT_EQ(p.y, std::clamp(0.5f + jy, -0.94f, 0.94f));
    EXPECT_EQ(p.vx, vx0 * (1.0f * 1.2f * 1.0f));
    EXPECT_EQ(p.vy, vy0 * (1.0f * 1.2f * 1.0f));
    EXPECT_EQ(p.life, l);
    EXPECT_EQ(p.rank, rank);
    EXPECT_EQ(p.head, 1);

    // This comes to 0.35 + 0.4596 - 0.045 = 0.7646.
    const float clarity = std::clamp(0.35f + 0.65f * std::sqrt(0.5f) - 0.5f * 0.3f * 0.3f, 0.0f, 1.0f);
    const float sharp =
        std::max({std::clamp((1.0f - 0.5f * (1.0f - clarity)) * 1.7f, 0.0f, 1.0f), 0.45f, 0.7f * clarity});
    // The sharpness before its clamp is (1 - 0.5 x 0.2354) x 1.7, about 1.5, so sharp is 1 and
    // focus is 1 at any rank. Here rank shows only in depth.
    const float focus = rank < 0.55f ? 1.0f : sharp;
    const float depth = rank < 0.55f ? 1.12f : 0.82f;
    const float shade = 0.55f + 0.45f * 0.65f;
    // 1.6 x 0.65 = 1.04, which makes px = 41.2 x 0.7 = 28.84.
    const float size = (0.5f + 1.1f * 1.0f) * (0.3f + 0.7f * 0.5f);
    const float px = (10.0f + 30.0f * size) * (1.0f - 0.3f * focus);
    // The half height is about 0.436, and dividing it by 320/190 gives a half width of about
    // 0.259. Times 190 and 320 pixels both come to about 83, so the bubble is square on screen.
    const float halfY = px * (190.0f / 320.0f) / 190.0f * 2.0f * (460.0f / 190.0f);
    const float lift = 0.7f + 0.5f * focus;
    const float expected[9] = {p.x,
                               p.y,
                               halfY / (320.0f / 190.0f),
                               halfY,
                               0.561f * shade * lift * depth,
                               0.847f * shade * lift * depth,
                               0.706f * shade * lift * depth,
                               0.05f,
                               focus};
    // The match is bit for bit, so the expressions above have to keep their order of operations;
    // regrouping float products can change the last bit.
    EXPECT_EQ(std::memcmp(out.bytes.data(), expected, sizeof expected), 0);
    // Going through the floats again names the one that differs.
    for (int f = 0; f < 9; ++f) {
        EXPECT_EQ(bitsOf(out.bytes, static_cast<std::size_t>(f) * 4), expected[f]) << "float " << f;
    }
}

TEST(CloudPlanner, TargetFollowsImpulsesAreaAndCap) {
    struct Case {
        double w, h;
        float density;
        int impulses;
        std::int64_t target;
    };
    // The cap of 630 is ten below the pool's 640 slots, so reaching the target does not fill the
    // pool.
    const std::vector<Case> cases{
        {320, 190, 0.0f, 0, 0},     // no impulses: nothing is re-seeded
        {320, 190, 0.0f, 1, 33},    // trunc(0.5 * 66)
        {320, 190, 1.0f, 1, 99},    // trunc(1.5 * 66)
        {1600, 1000, 0.0f, 1, 132}, // area above 736,000 square points: scale 4
        {3200, 2000, 0.0f, 1, 132}, // and no further
        {320, 190, 1.0f, 40, 630},  // capped
    };
    for (const Case& c : cases) {
        VizFrameInput frame = smallFrame();
        frame.viewSize = {c.w, c.h};
        frame.patch.cloudDensity = c.density;
        for (int i = 0; i < c.impulses; ++i) frame.impulses.push_back(impulse(0.5f, 0.5f, 1.0f));
        CloudPlanner planner(1);
        plan(planner, frame);
        EXPECT_EQ(planner.lastTarget(), c.target) << c.w << "x" << c.h << " density " << c.density;
        // A single plan() reaches the target from an empty pool, even at 630.
        EXPECT_EQ(aliveCount(planner), static_cast<std::size_t>(c.target));
    }
}

TEST(CloudPlanner, NewTouchGenerationAloneRipplesForNineFrames) {
    VizFrameInput frame = smallFrame();
    // touch.active is not set here: the changed generation number starts the ripple. The frame
    // keeps that number afterwards, so it starts only once.
    frame.touch.generation = 1;
    frame.touch.uv = {0.25f, 0.25f};
    CloudPlanner planner(3);
    const Planned first = plan(planner, frame);
    // The strength begins at 0.7 and loses 1/12 a frame, the first included. After eight frames
    // 0.7 - 8/12 = 0.033 is left; the ninth would go below 0 and is held there.
    EXPECT_FLOAT_EQ(planner.rippleStrength(), 0.7f - 1.0f / 12.0f);
    EXPECT_EQ(first.count, 2u);
    EXPECT_EQ(aliveCount(planner), 2u);
    // Ripple bubbles start near the touch point in device coordinates (x right, y up).
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(first.at(i).pos[0], -0.5f, 0.06f);
        EXPECT_NEAR(first.at(i).pos[1], 0.5f, 0.06f);
    }
    for (int k = 2; k <= 8; ++k) {
        plan(planner, frame);
        EXPECT_GT(planner.rippleStrength(), 0.0f) << "frame " << k;
    }
    plan(planner, frame);
    EXPECT_EQ(planner.rippleStrength(), 0.0f);
}

TEST(CloudPlanner, NoteBurstSizeAndPositionFollowCountAndPitch) {
    // A burst has count + 2 bubbles, at most 5, so counts 3 and 7 both give 5. Pitches 36, 60 and
    // 84 land at -0.9, 0 and 0.9, and 30 and 100 are held at the ends.
    struct Case {
        float midi;
        std::int64_t count;
        std::size_t bubbles;
        float x;
    };
    const std::vector<Case> cases{
        {30, 1, 3, -0.9f}, {36, 2, 4, -0.9f}, {60, 3, 5, 0.0f}, {84, 7, 5, 0.9f}, {100, 1, 3, 0.9f}};
    for (const Case& c : cases) {
        VizFrameInput frame = smallFrame();
        frame.noteOnsets = {VizNoteOnset{0, c.midi, 1.0f, c.count}};
        CloudPlanner planner(5);
        const Planned out = plan(planner, frame);
        ASSERT_EQ(out.count, c.bubbles) << "midi " << c.midi;
        // Burst bubbles already move in their first frame, unlike re-seeded ones, so the tolerance
        // has to allow for it.
        for (std::size_t i = 0; i < out.count; ++i) {
            // Jitter 0.06 plus one step of at most 0.16 * 1.4 / 30.
            EXPECT_NEAR(out.at(i).pos[0], c.x, 0.06f + 0.0075f) << "midi " << c.midi;
        }
    }
}

TEST(CloudPlanner, OnsetsCloserThanSixTenthsShareTheBurstHeight) {
    VizFrameInput frame = smallFrame();
    // The frame keeps this onset, so each plan() below plays the note again at the new time.
    frame.noteOnsets = {VizNoteOnset{0, 60, 0.5f, 1}};
    CloudPlanner planner(11);
    frame.time = 1.0;
    plan(planner, frame);
    const float first = planner.burstNY();
    frame.time = 1.5;
    plan(planner, frame);
    EXPECT_EQ(planner.burstNY(), first);
    // 2.2 is 0.7 s after the note at 1.5, which is over the limit, so the height is chosen anew.
    frame.time = 2.2;
    plan(planner, frame);
    EXPECT_NE(planner.burstNY(), first);
    EXPECT_EQ(planner.burstLastNoteAt(), 2.2);
}

TEST(CloudPlanner, FreezeSlowsLengthensAndRisesLess) {
    VizFrameInput frame = smallFrame();
    frame.impulses = {impulse(0.5f, 0.5f, 0.8f)};
    VizFrameInput frozen = frame;
    frozen.patch.freeze = true;

    // Equal seeds give slot 0 the same draws in both planners, so any difference between the two
    // comes from freeze.
    CloudPlanner normal(21);
    CloudPlanner still(21);
    plan(normal, frame);
    plan(still, frozen);
    const CloudParticle a = normal.particles()[0];
    // This has to be a copy: the next plan() changes the particle, and the checks below compare it
    // with its earlier state.
    const CloudParticle b = still.particles()[0];
    EXPECT_FLOAT_EQ(b.vx, a.vx * 0.22f);
    EXPECT_FLOAT_EQ(b.maxLife, a.maxLife * 2.4f);

    VizFrameInput quiet = frozen;
    // Without impulses nothing is re-seeded, so slot 0 just takes one step.
    quiet.impulses.clear();
    plan(still, quiet);
    // The upward gain of one frozen step is 0.002 / 30.
    EXPECT_NEAR(still.particles()[0].vy - b.vy, 0.0000666667f, 1e-9f);
    // Freezing does not slow the ageing: the whole step of 1/30 s is taken off.
    EXPECT_FLOAT_EQ(still.particles()[0].life, b.life - 1.0f / 30.0f);
}

TEST(CloudPlanner, BubblePastTheEdgeDiesInThatStep) {
    CloudPlanner planner(2);
    VizFrameInput frame = smallFrame();
    plan(planner, frame); // builds the pool
    auto& pool = planner.poolForTesting();
    // One step of 1/30 s at speed 0.3 covers about 0.01, enough to take 0.999 past 1. The second
    // bubble leaves through the bottom in the same way; the third is at rest and must survive.
    pool[0] = CloudParticle{.x = 0.999f, .vx = 0.3f, .life = 1.0f, .maxLife = 1.0f, .alive = true};
    pool[1] =
        CloudParticle{.x = 0.5f, .y = -0.999f, .vy = -0.3f, .life = 1.0f, .maxLife = 1.0f, .alive = true};
    pool[2] = CloudParticle{.x = 0.5f, .life = 1.0f, .maxLife = 1.0f, .alive = true};
    const Planned out = plan(planner, frame);
    EXPECT_FALSE(planner.particles()[0].alive);
    EXPECT_GT(planner.particles()[0].x, 1.0f) << "a dead slot keeps its moved position";
    EXPECT_FALSE(planner.particles()[1].alive);
    EXPECT_TRUE(planner.particles()[2].alive);
    // Bubbles that die in a step are already left out of that frame's instances.
    EXPECT_EQ(out.count, 1u);
}

TEST(CloudPlanner, ResetEmptiesThePoolButKeepsRippleBurstAndGenerator) {
    VizFrameInput frame = smallFrame();
    frame.impulses = {impulse(0.5f, 0.5f, 1.0f)};
    frame.touch.generation = 4;
    frame.noteOnsets = {VizNoteOnset{0, 60, 0.5f, 1}};
    frame.time = 3.0;
    CloudPlanner planner(9);
    plan(planner, frame);
    const float ripple = planner.rippleStrength();
    const float burst = planner.burstNY();
    // The copy is taken before reset(), so the later comparison shows that reset() neither
    // restarts the generator nor draws from it.
    const SeededGenerator rng = planner.generator();

    planner.reset();
    EXPECT_TRUE(planner.particles().empty());
    EXPECT_EQ(planner.rippleStrength(), ripple);
    EXPECT_EQ(planner.burstNY(), burst);
    EXPECT_EQ(planner.burstLastNoteAt(), 3.0);
    EXPECT_EQ(planner.lastTouchGeneration(), 4u);
    EXPECT_EQ(planner.generator(), rng);

    frame.noteOnsets.clear();
    // The first plan() after a reset builds the pool again at its full size.
    plan(planner, frame);
    EXPECT_EQ(planner.particles().size(), 640u);
}

TEST(CloudPlanner, SameSeedAndFramesGiveSameBytesWithoutAllocating) {
    VizFrameInput frame = smallFrame();
    for (int i = 0; i < 12; ++i) frame.impulses.push_back(impulse(0.1f * i, 0.5f, 0.1f * i, 0.3f, i % 4));
    CloudPlanner a(42);
    CloudPlanner b(42);
    CloudPlanner c(43);
    std::vector<std::byte> bytesA(CloudPlanner::bufferBytes), bytesB(CloudPlanner::bufferBytes),
        bytesC(CloudPlanner::bufferBytes);
    plan(a, frame); // first frame builds the pool
    plan(b, frame);
    plan(c, frame);
    bool anyDifferent = false;
    for (int k = 0; k < 30; ++k) {
        frame.time = k / 60.0;
        frame.touch.generation = static_cast<std::uint32_t>(k / 10);
        // The onsets are assigned before the scope opens, so the vector's own allocation is not
        // counted.
        frame.noteOnsets =
            (k % 7 == 0) ? std::vector<VizNoteOnset>{{0, 64, 0.7f, 1}} : std::vector<VizNoteOnset>{};
        std::size_t na = 0;
        {
            // The scope surrounds planner a alone, after its pool has been built.
            testing_support::AllocationScope scope;
            na = a.plan(frame, bytesA);
            EXPECT_EQ(scope.Count(), 0);
        }
        const std::size_t nb = b.plan(frame, bytesB);
        const std::size_t nc = c.plan(frame, bytesC);
        ASSERT_EQ(na, nb);
        // Whole buffers are compared, so the bytes behind the last instance have to match too.
        EXPECT_EQ(std::memcmp(bytesA.data(), bytesB.data(), bytesA.size()), 0);
        // Without the third planner, one that ignored its seed would pass this test. A single
        // difference in thirty frames is enough.
        anyDifferent =
            anyDifferent || na != nc || std::memcmp(bytesA.data(), bytesC.data(), bytesA.size()) != 0;
    }
    EXPECT_TRUE(anyDifferent);
}

TEST(CloudPlanner, NonFiniteTelemetryNeverReachesTheBudgetOrTheInstances) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    VizFrameInput frame = smallFrame();
    frame.viewSize = {std::numeric_limits<double>::quiet_NaN(), inf};
    frame.patch.cloudDensity = nan;
    frame.patch.brightness = nan;
    // The first impulse is broken in every float; the second has a finite place and size but an
    // infinite amplitude and pitch, and a negative head.
    frame.impulses = {impulse(nan, inf, nan, nan, 7, nan), impulse(0.5f, 0.5f, inf, 0.5f, -3, inf)};
    frame.noteOnsets = {VizNoteOnset{0, nan, nan, 1}};
    frame.touch.generation = 1;
    frame.touch.speed = nan;
    frame.touch.active = true;
    CloudPlanner planner(13);
    const Planned out = plan(planner, frame);
    // Amplitude, density and view size all feed the target, so it has to stay between 0 and the
    // cap of 630 even when they are not finite.
    EXPECT_GE(planner.lastTarget(), 0);
    EXPECT_LE(planner.lastTarget(), 630);
    for (std::size_t i = 0; i < out.count; ++i) {
        const OrvaneGrainInstance inst = out.at(i);
        for (float v : {inst.pos[0], inst.pos[1], inst.halfExtent[0], inst.halfExtent[1], inst.color[0],
                        inst.color[3], inst.sharpness}) {
            EXPECT_TRUE(std::isfinite(v)) << "instance " << i;
        }
    }
}
