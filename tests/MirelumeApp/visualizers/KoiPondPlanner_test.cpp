// The koi pond's swimming without a GPU: seeding at the editor's size, the visible rectangle and
// the fish texture's edge, the records' bytes, vigour and pan bias, the focus rotation, the step
// rules (hard margin, startle, curiosity, mode timers with their draw counters), frames that carry
// no usable time or step, and replays after a reset.
#include "visualizers/KoiPondPlanner.h"
#include "AppTestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using namespace MirelumeApp;
using Mode = KoiFish::SwimMode;
using Cruise = KoiFish::CruisePhase;

using app_test::kNaN;

// Copies the bytes out with memcpy instead of casting the pointer, so a member is read at its raw
// offset without breaking the aliasing rules. The caller must keep offset + 4 within
// sizeof(Record), as nothing here checks it.
template <class Record> float floatAt(const Record& record, std::size_t offset) {
    float v = 0;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof v);
    return v;
}
template <class Record> std::uint32_t uintAt(const Record& record, std::size_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof v);
    return v;
}

// The size has to come before the reset. A size change moves the homes and leaves the fish where
// they are, so only a reset made afterwards puts the heads on the homes of the 1280 x 760
// rectangle.
KoiPondPlanner editorPond() {
    KoiPondPlanner p;
    p.drawableSizeWillChange({1280, 760});
    p.reset();
    return p;
}

// Sets only the time, the step and the editor's size. Tests add the voices, impulses, onsets or
// touch they need to the frame it returns.
VizFrameInput koiFrameAt(double time, float dt = 1.0f / 60.0f) {
    VizFrameInput f;
    f.time = time;
    f.dt = dt;
    f.drawableSize = {1280, 760};
    return f;
}

// Puts a fish at `head` with a straight chain along `heading`, cruising straight.
void place(KoiFish& fish, KoiPoint head, float heading, Mode mode) {
    // The chain is rebuilt, not moved, so that its joints, headPos and straightHeading agree from
    // the start. Both timers get 5 s, far more than one 1/60 s step, so neither runs out unless a
    // test shortens it. homeUV, vigorBias and segSeedCounter keep their earlier values, and tests
    // that depend on them set them after this call.
    fish.chain = OrvaneKit::KoiChain(KoiPondPlanner::chainConfig(), head, heading);
    fish.headPos = head;
    fish.cruisePhase = Cruise::straight;
    fish.straightHeading = heading;
    fish.phaseTimeLeft = 5;
    fish.swimMode = mode;
    fish.modeTimeLeft = 5;
}

// Moves every fish but `keep` far out of the way of a test's pointer.
void parkOthers(KoiPondPlanner& p, int keep) {
    // The parked fish share one point and hover, the mode in which a fish at the margin is not
    // turned back.
    for (int i = 0; i < KoiPondPlanner::fishCount; ++i)
        if (i != keep) place(p.fishAt(i), {0.5f, 0.7f}, 0, Mode::hover);
}

TEST(KoiPondPlanner, SeedingAtTheEditorSizePlacesTheFiveFishFromTheHash) {
    const KoiPondPlanner p = editorPond();
    // 1280 / 760 = 1.6842105. The picture's height in UV is 760 / 1280 = 0.59375, so its top lies
    // at 0.5 - 0.296875 = 0.203125, and the margin of 0.05 makes that 0.253125.
    EXPECT_NEAR(p.viewAspect(), 1.6842105f, 1e-7f);
    EXPECT_FLOAT_EQ(p.visibleMin().x, 0.05f);
    EXPECT_FLOAT_EQ(p.visibleMin().y, 0.253125f);
    EXPECT_FLOAT_EQ(p.visibleMax().x, 0.95f);
    EXPECT_FLOAT_EQ(p.visibleMax().y, 0.746875f);
    const KoiFish& f0 = p.fish()[0];
    EXPECT_NEAR(f0.homeRel.x, 0.5859375f, 1e-7f);
    EXPECT_NEAR(f0.homeRel.y, 0.0160590f, 1e-7f);
    // The home is the relative position stretched over the visible rectangle: 0.05 + 0.5859375 *
    // 0.9 = 0.5773438 across, and 0.253125 + 0.0160590 * 0.49375 = 0.2610541 down.
    EXPECT_NEAR(f0.homeUV.x, 0.5773438f, 1e-7f);
    EXPECT_NEAR(f0.homeUV.y, 0.2610541f, 1e-7f);
    EXPECT_EQ(f0.headPos, f0.homeUV);
    EXPECT_EQ(f0.chain.joints().front(), f0.homeUV);
    EXPECT_EQ(f0.chain.joints().size(), 13u);
    EXPECT_NEAR(f0.sizeScale, 1.0984375f, 1e-7f);
    EXPECT_NEAR(f0.chain.heading(), 4.7614765f, 1e-6f);
    EXPECT_EQ(f0.straightHeading, f0.chain.heading());
    EXPECT_NEAR(f0.phaseTimeLeft, 4.8164062f, 1e-6f);
    EXPECT_EQ(f0.swimMode, Mode::glide);
    EXPECT_EQ(f0.speedCurrent, 0.04f);
    EXPECT_EQ(f0.gaitEnv, 0.4f);
    EXPECT_NEAR(f0.modeTimeLeft, 2.203125f, 1e-6f);
    // All bits set stands for a fish that no touch has startled yet, so a first touch with a small
    // generation number counts as new.
    EXPECT_EQ(f0.lastNudgeGeneration, 0xFFFFFFFFu);
    EXPECT_EQ(f0.segSeedCounter, 0.0f);
    // A relative position of exactly 0 is a legal draw; it puts this home on the left edge of the
    // visible rectangle.
    EXPECT_EQ(p.fish()[1].homeRel.x, 0.0f);
    for (int i : {2, 3}) {
        EXPECT_EQ(p.fish()[static_cast<std::size_t>(i)].swimMode, Mode::hover) << i;
        EXPECT_EQ(p.fish()[static_cast<std::size_t>(i)].speedCurrent, 0.006f) << i;
        EXPECT_EQ(p.fish()[static_cast<std::size_t>(i)].gaitEnv, 0.1f) << i;
    }
    EXPECT_EQ(p.vigorLevel(), 0.08f);
    EXPECT_EQ(p.panBiasTarget(), 0.0f);
}

TEST(KoiPondPlanner, AnatomyGivesEachFishItsPatchesInThePatchBuffer) {
    const KoiPondPlanner p = editorPond();
    const KoiPatchBuffer& b = p.patchBuffer();
    // Five fish with four slots of four floats make 5 * 4 * 16 = 320 bytes. Slot k of fish i is
    // entry 4 * i + k, so fish 1 starts at b[4] and the last slot of fish 2 is b[11].
    static_assert(sizeof(KoiPatchBuffer) == 320);
    // Fish 0: the single head spot, then three empty slots.
    EXPECT_EQ(b[0], (KoiFloat4{0.13f, 0.0f, 0.085f, 0.5f}));
    for (std::size_t slot = 1; slot < 4; ++slot) EXPECT_EQ(b[slot], (KoiFloat4{})) << slot;
    // Fish 1: four orange patches.
    ASSERT_EQ(p.anatomy()[1].size(), 4u);
    for (const auto& patch : p.anatomy()[1]) EXPECT_FALSE(patch.black);
    EXPECT_NEAR(b[4][0], 0.6873572f, 1e-7f);
    EXPECT_NEAR(b[4][1], -0.7003126f, 1e-7f);
    EXPECT_NEAR(b[4][2], 0.1475195f, 1e-7f);
    EXPECT_NEAR(b[4][3], 0.6514062f, 1e-7f);
    // Fish 2: three orange and two black drawn, the second black dropped; black stores −latR.
    const float s = 97.0f * 2 + 13;
    // For fish 2 the seed s is 207. Repeating the two count draws proves that 3 + 2 = 5 patches
    // were asked for, so the size of 4 checked below really shows the cut to the four slots.
    EXPECT_EQ(2 + static_cast<int>(2.0f * koiDraw((s + 1) * 12.9898f + 78.233f)), 3);
    EXPECT_EQ(1 + static_cast<int>(2.0f * koiDraw((s + 10) * 12.9898f + 78.233f)), 2);
    const auto& fish2 = p.anatomy()[2];
    ASSERT_EQ(fish2.size(), 4u);
    EXPECT_FALSE(fish2[2].black);
    EXPECT_TRUE(fish2[3].black);
    EXPECT_EQ(b[11], (KoiFloat4{fish2[3].t, fish2[3].lat, fish2[3].tR, -fish2[3].latR}));
    // The sign of the fourth component is all that tells a black patch from an orange one in the
    // buffer, so the radius must not be zero: a negated zero would not compare as below zero.
    EXPECT_LT(b[11][3], 0.0f);
    // Draw 11 belongs to the first black patch, so this match shows that the patch kept is the
    // first one and the one dropped is the second.
    const float black0 = koiDraw((s + 11) * 12.9898f + 78.233f);
    EXPECT_EQ(fish2[3].t, 0.22f + 0.55f * black0);
}

TEST(KoiPondPlanner, TheVisibleRectangleAndTheFishTextureFollowTheDrawable) {
    // The longer side spans 0 to 1 and the shorter is centred on 0.5, each then drawn in by 0.05.
    // For 19 x 1000 the half width is 0.0095, less than the margin, so both limits become 0.5. The
    // texture edge is half the longer side, held between 128 and 1536: 4000 gives 2000 and is cut
    // to 1536, while 100 gives 50 and is raised to 128.
    struct Case {
        VizSize size;
        KoiPoint min, max;
        int edge;
    } cases[] = {
        {{1280, 760}, {0.05f, 0.253125f}, {0.95f, 0.746875f}, 640},
        {{1920, 1080}, {0.05f, 0.5f - 0.28125f + 0.05f}, {0.95f, 0.5f + 0.28125f - 0.05f}, 960},
        {{100, 100}, {0.05f, 0.05f}, {0.95f, 0.95f}, 128},
        {{4000, 3000}, {0.05f, 0.5f - 0.375f + 0.05f}, {0.95f, 0.5f + 0.375f - 0.05f}, 1536},
        {{760, 1280}, {0.5f - 0.296875f + 0.05f, 0.05f}, {0.5f + 0.296875f - 0.05f, 0.95f}, 640},
        // So narrow that the margin would cross the middle: that axis is its centre line.
        {{19, 1000}, {0.5f, 0.05f}, {0.5f, 0.95f}, 500},
        {{1, 100}, {0.5f, 0.05f}, {0.5f, 0.95f}, 128},
        {{0, 0}, {0.05f, 0.05f}, {0.95f, 0.95f}, 128},
        // A side that is not a number counts as 1.
        {{std::nan(""), 760}, {0.5f, 0.05f}, {0.5f, 0.95f}, 380},
        {{std::numeric_limits<double>::infinity(), 1e300}, {0.5f, 0.05f}, {0.5f, 0.95f}, 1536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << " x " << c.size.height);
        KoiPondPlanner p;
        p.drawableSizeWillChange(c.size);
        EXPECT_FLOAT_EQ(p.visibleMin().x, c.min.x);
        EXPECT_FLOAT_EQ(p.visibleMin().y, c.min.y);
        EXPECT_FLOAT_EQ(p.visibleMax().x, c.max.x);
        EXPECT_FLOAT_EQ(p.visibleMax().y, c.max.y);
        EXPECT_EQ(KoiPondPlanner::fishTextureEdge(c.size), c.edge);
        // The homes must stay inside even where the rectangle has shrunk to a line; there both
        // comparisons together force x to be exactly 0.5.
        for (const KoiFish& f : p.fish()) {
            EXPECT_GE(f.homeUV.x, p.visibleMin().x);
            EXPECT_LE(f.homeUV.x, p.visibleMax().x);
        }
    }
    // 255 halves to 127.5, which the lower limit would also bring to 128. The next case lies above
    // that limit, so there the rounding alone decides.
    EXPECT_EQ(KoiPondPlanner::fishTextureEdge({255, 10}), 128);
    EXPECT_EQ(KoiPondPlanner::fishTextureEdge({257, 10}), 129); // 128.5 rounds away from zero
}

TEST(KoiPondPlanner, ASizeChangeMovesHomesButNoFish) {
    KoiPondPlanner p = editorPond();
    // A copy, not a reference, since the size change rewrites the homes of the planner's own fish.
    const KoiFish before = p.fish()[3];
    p.drawableSizeWillChange({800, 800});
    const KoiFish& after = p.fish()[3];
    EXPECT_EQ(after.chain, before.chain);
    EXPECT_EQ(after.homeRel, before.homeRel);
    // A square drawable has limits of 0.05 and 0.95 on both axes. homeRel stays as it was seeded,
    // so each home is worked out afresh from it and repeated size changes cannot make it drift.
    EXPECT_FLOAT_EQ(after.homeUV.x, 0.05f + before.homeRel.x * 0.9f);
    EXPECT_FLOAT_EQ(after.homeUV.y, 0.05f + before.homeRel.y * 0.9f);
}

TEST(KoiPondPlanner, TheRecordsCarryTheStyleAtTheirOffsets) {
    const KoiPondPlanner p = editorPond();
    const KoiPresentU u = p.presentUniforms(12.5);
    // Offset 4 holds 760 / 1280 = 0.59375 and offset 8 the time passed in. Offset 68 is left out
    // of the table because it holds an integer, whose bits would make no sense read as a float; it
    // is checked on its own below.
    struct Field {
        std::size_t offset;
        float value;
    } fields[] = {{0, 1.0f},    {4, 0.59375f},    {8, 12.5f},       {12, 0.16f}, {16, 2.6f},
                  {20, 0.035f}, {24, 0.6427876f}, {28, 0.7660444f}, {32, 0.02f}, {36, 0.10f},
                  {40, 0.09f},  {44, 1.0f},       {48, 0.05f},      {52, 0.18f}, {56, 0.16f},
                  {60, 1.0f},   {64, 0.0025f},    {72, 0.09f},      {76, 0.06f}};
    for (const Field& f : fields) EXPECT_NEAR(floatAt(u, f.offset), f.value, 1e-7f) << f.offset;
    EXPECT_EQ(uintAt(u, 68), 24u);

    const KoiFishU fishU = p.fishUniforms();
    const float expected[] = {0.92f, 0.88f, 0.80f, 1,     0.85f, 0.31f, 0.16f, 1, 0.07f, 0.06f,
                              0.05f, 1,     0.92f, 0.90f, 0.85f, 1,     1,     0, 0,     0};
    // Walks the record as 20 consecutive floats, 80 bytes, so a member that moved or gained
    // padding shows up at its index.
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(floatAt(fishU, 4 * i), expected[i]) << i;

    // Only the fish's index and the kind of range reach the record. The first vertex and the count
    // given here, 384 and 100, appear in none of the words checked.
    const KoiDrawInfo body = KoiPondPlanner::drawInfo({3, KoiDrawRange::body, 384, 100});
    const KoiDrawInfo lobe = KoiPondPlanner::drawInfo({4, KoiDrawRange::lobe, 630, 10});
    EXPECT_EQ(uintAt(body, 0), 3u);
    EXPECT_EQ(uintAt(body, 4), 0u);
    EXPECT_EQ(floatAt(body, 8), 1.0f);
    EXPECT_EQ(uintAt(lobe, 0), 4u);
    EXPECT_EQ(uintAt(lobe, 4), 2u);
    EXPECT_EQ(floatAt(lobe, 8), 0.55f);
    EXPECT_EQ(uintAt(lobe, 12), 0u);

    KoiPondPlanner tall;
    tall.drawableSizeWillChange({10, 1000}); // aspect 0.01: below the floor of 0.05
    EXPECT_EQ(tall.presentUniforms(0).viewScale, (std::array<float, 2>{0.05f, 1.0f}));
    // The touch is scaled about the centre 0.5 to fit the picture. The width has scale 1, so x
    // stays, while y = 0.3 lies 0.2 above the centre and becomes 0.5 - 0.2 * 0.59375 = 0.38125.
    const KoiPoint touch = p.touchFieldUV({0.25f, 0.3f});
    EXPECT_FLOAT_EQ(touch.x, 0.25f);
    EXPECT_FLOAT_EQ(touch.y, 0.5f - 0.2f * 0.59375f);
}

TEST(KoiPondPlanner, VigourSettlesOnItsFloorAndRisesWithLoudVoicesUpTo1Point1) {
    // The level follows its target with a time constant of 8 s. After 8 s at the capped target of
    // 1.3 it has covered about 63 % of the way: 0.08 + 1.22 * 0.632 = 0.85, inside the third
    // case's 0.80 to 0.90. Given longer it would pass 1.1, where the level itself is held.
    struct Case {
        bool freeze;
        int voices;
        float energy;
        double seconds;
        float low, high;
    } cases[] = {
        {false, 0, 0, 120, 0.08f, 0.08001f},
        {true, 0, 0, 120, 0.25f, 0.25001f},
        {false, 2, 1.2f, 8, 0.80f, 0.90f}, // one time constant toward the capped 1.3
        {false, 4, 1.2f, 120, 1.1f, 1.1f},
        {false, 2, kNaN, 120, 0.08f, 0.08001f}, // energies that are not numbers count as none
    };
    for (const Case& c : cases) {
        KoiPondPlanner p = editorPond();
        // Cases without voices start high, to show the fall to the floor; the others start on the
        // floor, to show the rise or, with unusable energies, that there is none. After 120 s, 15
        // time constants, the fall from 1.0 is within 0.000001 of its floor.
        p.setVigorLevel(c.voices > 0 ? 0.08f : 1.0f);
        VizFrameInput f = koiFrameAt(0);
        f.patch.freeze = c.freeze;
        for (int v = 0; v < c.voices; ++v) f.voices.push_back({v, 1, 60.0f, c.energy, true});
        // Tracks the peak over all steps, since a level that overshot 1.1 and came back would pass
        // a check made only at the end.
        float highest = 0;
        for (int k = 0; k < static_cast<int>(c.seconds * 60); ++k) {
            p.updateVigorAndPanBias(f, 1.0f / 60.0f);
            highest = std::max(highest, p.vigorLevel());
        }
        EXPECT_GE(p.vigorLevel(), c.low) << c.seconds << " " << c.energy;
        EXPECT_LE(p.vigorLevel(), c.high) << c.seconds << " " << c.energy;
        EXPECT_LE(highest, 1.1f);
    }
    // A long stall counts as one capped step.
    KoiPondPlanner p = editorPond();
    VizFrameInput f = koiFrameAt(0);
    f.voices.push_back({0, 1, 60.0f, 1.3f, true});
    p.updateVigorAndPanBias(f, 2.0f);
    // The step of 2 s is cut to 0.05 s, so the level moves by 1.22 * 0.00625 and reaches 0.087625.
    EXPECT_FLOAT_EQ(p.vigorLevel(), 0.08f + (1.3f - 0.08f) * (0.05f / 8.0f));
}

TEST(KoiPondPlanner, ThePanBiasStepsTowardTheGrainsAmplitudeWeightedPan) {
    KoiPondPlanner p = editorPond();
    VizFrameInput f = koiFrameAt(0);
    // The weighted pan is (0.6 * 1 - 0.2 * 1) / (0.6 + 0.2) = 0.5, and one call moves the bias 2 %
    // of the way there, to 0.01. The third grain has no usable amplitude and must stay out of both
    // sums, or the result would not be a number.
    f.impulses.push_back({1, {0.5f, 0.5f}, {1, 0}, 0.6f, 0.1f, 1.0f, 0, 0, 1, 0});
    f.impulses.push_back({2, {0.5f, 0.5f}, {1, 0}, 0.2f, 0.1f, -1.0f, 0, 0, 1, 0});
    f.impulses.push_back({3, {0.5f, 0.5f}, {1, 0}, kNaN, 0.1f, -1.0f, 0, 0, 1, 0});
    p.updateVigorAndPanBias(f, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(p.panBiasTarget(), (0.4f / 0.8f) * 0.02f); // not scaled by dt
    f.impulses = {{1, {0.5f, 0.5f}, {1, 0}, 0.00005f, 0.1f, -1.0f, 0, 0, 1, 0}};
    // With too little amplitude to divide by, the bias is held where it was; it neither follows
    // the faint grain's pan nor sinks back to zero.
    const float before = p.panBiasTarget();
    p.updateVigorAndPanBias(f, 1.0f / 60.0f);
    EXPECT_EQ(p.panBiasTarget(), before) << "grains too faint to count";
}

TEST(KoiPondPlanner, TheFocusPassesToTheNextFishEvery45Seconds) {
    // The quotient is cut toward zero and the remainder keeps its sign: -10 / 45 becomes 0, while
    // -46 / 45 becomes -1. An index of -1 matches no fish, which is also the answer for times that
    // are not finite. 1e12 / 45 is about 2.2e10, too large for a 32-bit integer, so the division
    // has to be done in a wider type.
    struct Case {
        double time;
        int focus;
    } cases[] = {{0, 0},
                 {44.99, 0},
                 {45, 1},
                 {100, 2},
                 {224.9, 4},
                 {225, 0},
                 {-10, 0},
                 {-46, -1},
                 {1e12, 2},
                 {std::nan(""), -1},
                 {std::numeric_limits<double>::infinity(), -1}};
    for (const Case& c : cases) EXPECT_EQ(KoiPondPlanner::focusIndex(c.time, 45), c.focus) << c.time;

    // The fish in focus bends its next heading toward the side the sound is panned to.
    KoiPondPlanner p = editorPond();
    VizFrameInput f = koiFrameAt(0);
    f.impulses.push_back({1, {0.5f, 0.5f}, {1, 0}, 1.0f, 0.1f, 1.0f, 0, 0, 1, 0});
    // Each call covers 2 % of the remaining distance, so 200 calls bring the bias to about 0.98,
    // clearly to the right.
    for (int k = 0; k < 200; ++k) p.updateVigorAndPanBias(f, 1.0f / 60.0f);
    KoiFish& fish = p.fishAt(1);
    place(fish, {0.3f, 0.5f}, std::numbers::pi_v<float> / 2, Mode::glide);
    // With its home under its head the fish has no pull toward home, which leaves only the random
    // turn and the bend under test.
    fish.homeUV = fish.headPos;
    const float free = p.chooseNextHeading(fish, 1, 0);
    const float focused = p.chooseNextHeading(fish, 1, 1);
    // The draw is stretched to -1 to 1, so the new heading lies within 2.094 rad, about 120
    // degrees, on either side of the old one. Choosing a heading does not advance the fish's
    // counter: both calls above and this line get the same draw.
    EXPECT_FLOAT_EQ(free, std::numbers::pi_v<float> / 2 +
                              (2.0f * KoiPondPlanner::durationDraw(fish, 11) - 1.0f) * 2.094f);
    // The difference to heading 0, the right, is wrapped through atan2 so that the bend takes the
    // shorter way round; 15 % of it is then added.
    EXPECT_NEAR(focused, free + std::atan2(std::sin(0 - free), std::cos(0 - free)) * 0.15f, 1e-6f);
}

TEST(KoiPondPlanner, AStraightCruiserInTheHardMarginTurnsInwardInABurst) {
    const float pi = std::numbers::pi_v<float>;
    // Each fish that turns is heading straight at its edge or corner, and so asks for a half turn.
    // In the corner both edges push at once, which gives the diagonal -3 * pi / 4.
    struct Case {
        const char* name;
        KoiPoint head;
        float heading;
        Mode mode;
        bool turns;
        float inward; // the push's direction
    } cases[] = {
        {"left", {0.07f, 0.5f}, pi, Mode::glide, true, 0},
        {"right", {0.93f, 0.5f}, 0, Mode::burst, true, pi},
        {"top", {0.5f, 0.27f}, -pi / 2, Mode::glide, true, pi / 2},
        {"bottom corner", {0.93f, 0.73f}, pi / 4, Mode::glide, true, -3 * pi / 4},
        {"hovering", {0.07f, 0.5f}, pi, Mode::hover, false, 0},
        {"inside", {0.2f, 0.5f}, pi, Mode::glide, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KoiPondPlanner p = editorPond();
        parkOthers(p, 0);
        KoiFish& fish = p.fishAt(0);
        place(fish, c.head, c.heading, c.mode);
        fish.segSeedCounter = 3;
        // Kept because the draws depend on the fish's segSeedCounter, which the step advances; the
        // expected durations have to be drawn from the earlier state.
        const KoiFish before = fish;
        p.stepFish(koiFrameAt(1.0), 1.0f / 60.0f, {0.5f, 0.5f});
        if (!c.turns) {
            EXPECT_EQ(fish.cruisePhase, Cruise::straight);
            EXPECT_EQ(fish.swimMode, c.mode);
            EXPECT_EQ(fish.segSeedCounter, 3.0f);
            continue;
        }
        EXPECT_EQ(fish.cruisePhase, Cruise::turning);
        EXPECT_EQ(fish.swimMode, Mode::burst);
        const float wanted = std::atan2(std::sin(c.inward - c.heading), std::cos(c.inward - c.heading));
        // The half turn is cut to 2.094 rad, so one turn does not bring the fish all the way
        // round. With a difference this close to pi, the rounding of the float constant decides
        // which side it turns to.
        EXPECT_NEAR(fish.turnTarget, c.heading + std::clamp(wanted, -2.094f, 2.094f), 1e-5f);
        EXPECT_FLOAT_EQ(fish.turnDuration, 1.0f + KoiPondPlanner::durationDraw(before, 71));
        // The turn draws its duration at counter 3 and moves the counter to 4; the burst then
        // draws at 4 and moves it to 5. The burst begins before the timers run in the same step,
        // so one frame has already been taken off its time.
        KoiFish afterTurn = before;
        afterTurn.segSeedCounter = 4;
        EXPECT_NEAR(fish.modeTimeLeft,
                    0.7f + 0.6f * KoiPondPlanner::durationDraw(afterTurn, 17) - 1.0f / 60.0f, 1e-6f);
        EXPECT_EQ(fish.segSeedCounter, 5.0f);
    }
}

TEST(KoiPondPlanner, AFastSwipeStartlesANearbyStraightCruiserOncePerTouch) {
    // Each case after the first changes one condition of the startle and leaves the others met, so
    // a failure names the condition that was lost.
    struct Case {
        const char* name;
        float speed;
        float distance;
        Cruise cruise;
        std::uint32_t lastGeneration;
        bool startles;
    } cases[] = {
        {"fast and near", 0.5f, 0.1f, Cruise::straight, 0xFFFFFFFFu, true},
        {"slow", 0.04f, 0.1f, Cruise::straight, 0xFFFFFFFFu, false},
        {"far", 0.5f, 0.2f, Cruise::straight, 0xFFFFFFFFu, false},
        {"already turning", 0.5f, 0.1f, Cruise::turning, 0xFFFFFFFFu, false},
        {"same touch again", 0.5f, 0.1f, Cruise::straight, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KoiPondPlanner p = editorPond();
        parkOthers(p, 0);
        KoiFish& fish = p.fishAt(0);
        place(fish, {0.5f, 0.45f}, 0, Mode::hover);
        fish.cruisePhase = c.cruise;
        fish.lastNudgeGeneration = c.lastGeneration;
        VizFrameInput f = koiFrameAt(1.0);
        f.touch.active = true;
        f.touch.speed = c.speed;
        f.touch.generation = 7;
        const KoiPoint touch{0.5f - c.distance, 0.45f};
        // The distance is measured from the position passed here; the frame supplies only the
        // touch's state, speed and generation.
        p.stepFish(f, 1.0f / 60.0f, touch);
        if (c.startles) {
            EXPECT_EQ(fish.swimMode, Mode::burst);
            EXPECT_EQ(fish.cruisePhase, Cruise::turning);
            // The pointer lies to the left of the fish on the same height, so straight away from
            // it is heading 0.
            EXPECT_EQ(fish.turnTarget, 0.0f) << "straight away from the pointer";
            EXPECT_EQ(fish.lastNudgeGeneration, 7u);
            // One count for the turn and one for the burst, starting from the seeded 0.
            EXPECT_EQ(fish.segSeedCounter, 2.0f);
        } else {
            EXPECT_EQ(fish.swimMode, Mode::hover);
            // A touch that fails to startle must not be marked as used, so the same touch can
            // still startle the fish once it becomes fast or near enough.
            EXPECT_EQ(fish.lastNudgeGeneration, c.lastGeneration);
        }
    }
}

TEST(KoiPondPlanner, ARestingPointerDrawsANearbyFishTowardIt) {
    // The same fish stepped with the pointer held still above it and with no pointer: the first
    // turns toward the pointer, the other keeps its heading.
    const auto headingAfter = [](bool touching, float distance) {
        KoiPondPlanner p = editorPond();
        parkOthers(p, 0);
        // Hovering at heading 0 in the middle, away from the margin, the fish has nothing but the
        // pointer to turn it; the speed of 0 rules out a startle.
        place(p.fishAt(0), {0.5f, 0.5f}, 0, Mode::hover);
        VizFrameInput f = koiFrameAt(1.0);
        f.touch.active = touching;
        f.touch.speed = 0;
        p.stepFish(f, 1.0f / 60.0f, {0.5f, 0.5f - distance});
        return p.fish()[0].chain.heading();
    };
    EXPECT_EQ(headingAfter(false, 0.1f), 0.0f);
    const float near = headingAfter(true, 0.05f);
    // The pull fades linearly to nothing at 0.16. At 0.05 it is -1.5708 * 0.6875 * 0.2 = -0.216
    // rad, far more than the 1.5 / 60 = 0.025 rad a fish may turn in one frame, so here the limit
    // sets the result.
    const float pull = -std::numbers::pi_v<float> / 2 * (1 - 0.05f / 0.16f) * 0.5f * 0.4f;
    EXPECT_NEAR(near, std::max(pull, -1.5f / 60.0f), 1e-6f);
    EXPECT_LT(near, 0.0f) << "up the picture, toward the pointer";
    EXPECT_EQ(headingAfter(true, 0.2f), 0.0f) << "beyond the radius";
}

TEST(KoiPondPlanner, ModeTimersCycleHoverBurstGlideWithTheirDraws) {
    struct Case {
        const char* name;
        Mode from;
        float vigour;
        float counter;
        Mode to;
        float counterAfter;
    } cases[] = {
        {"hover to burst with a turn", Mode::hover, 0.08f, 2, Mode::burst, 4},
        {"burst to glide", Mode::burst, 0.08f, 2, Mode::glide, 2},
        {"glide to burst when lively", Mode::glide, 1.1f, 0, Mode::burst, 1},
        {"glide to hover when calm", Mode::glide, 0.02f, 1, Mode::hover, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KoiPondPlanner p = editorPond();
        parkOthers(p, 0);
        p.setVigorLevel(c.vigour);
        KoiFish& fish = p.fishAt(0);
        place(fish, {0.5f, 0.5f}, 0, c.from);
        fish.homeUV = fish.headPos;
        // Without its own bias the fish's vigour is just the pond's level, which lets the test
        // work out the same draws below.
        fish.vigorBias = 0;
        fish.segSeedCounter = c.counter;
        // Shorter than the step of 1/60 s = 0.0167 s, so the mode runs out in exactly this step.
        fish.modeTimeLeft = 0.01f;
        const KoiFish before = fish;
        const float v = std::min(std::clamp(c.vigour, 0.02f, 1.1f), 1.0f);
        if (c.from == Mode::glide) {
            // A livelier pond chains bursts more often: the threshold is 0.2 + 0.55 * 1 = 0.75 at
            // full vigour but only 0.211 at 0.02.
            const bool chained = 0.2f + 0.55f * v > KoiPondPlanner::durationDraw(before, 29);
            ASSERT_EQ(chained, c.to == Mode::burst) << "pick the case's counter so the draw decides as named";
        }
        p.stepFish(koiFrameAt(1.0), 1.0f / 60.0f, {0.1f, 0.9f});
        EXPECT_EQ(fish.swimMode, c.to);
        EXPECT_EQ(fish.segSeedCounter, c.counterAfter);
        KoiFish drawn = before;
        float expected = 0;
        switch (c.to) {
            case Mode::burst:
                // The burst draws before it advances the counter, so its draw used the count just
                // below the final one. From hover that is 3, because the turn has already moved it
                // on from 2.
                drawn.segSeedCounter = c.counterAfter - 1;
                expected = 0.7f + 0.6f * KoiPondPlanner::durationDraw(drawn, 17);
                break;
            case Mode::glide:
                expected = 1.2f + 1.6f * KoiPondPlanner::durationDraw(drawn, 23);
                break;
            case Mode::hover:
                // Vigour shortens the longest rest: at 0.02 a hover lasts from 2.5 s up to about
                // 6.95 s, at full vigour no more than 4.525 s.
                expected = 2.5f + KoiPondPlanner::durationDraw(drawn, 31) * 4.5f * (1.0f - 0.55f * v);
                break;
        }
        // No frame is subtracted here, unlike a burst forced by the margin: the old timer has run
        // down first, and the new time starts to count in the next step.
        EXPECT_FLOAT_EQ(fish.modeTimeLeft, expected);
        EXPECT_EQ(fish.cruisePhase, c.from == Mode::hover ? Cruise::turning : Cruise::straight);
    }
}

TEST(KoiPondPlanner, SpeedAndGaitFollowTheMode) {
    KoiPondPlanner p = editorPond();
    parkOthers(p, 0);
    p.setVigorLevel(0.5f);
    KoiFish& fish = p.fishAt(0);
    place(fish, {0.5f, 0.5f}, 0, Mode::burst);
    fish.vigorBias = 0;
    fish.speedCurrent = 0;
    fish.gaitEnv = 0;
    const float dt = 1.0f / 60.0f;
    p.stepFish(koiFrameAt(1.0), dt, {0.1f, 0.9f});
    // The target is 0.0675 * 1.4 = 0.0945, and the first step covers dt / 0.35 = 1/21 of it,
    // giving 0.0045.
    const float target = (0.045f * 0.5f + 0.045f) * 1.4f;
    EXPECT_FLOAT_EQ(fish.speedCurrent, target * (dt / 0.35f));
    EXPECT_FLOAT_EQ(fish.gaitEnv, dt / 0.25f);
    // The phase uses the gait already updated in this step, and the head below moves by the
    // updated speed. Taking either value from before the step would give zero gait and no
    // movement.
    EXPECT_FLOAT_EQ(fish.phase,
                    2 * std::numbers::pi_v<float> * dt * ((1.8f * 0.5f + 1.2f) * fish.gaitEnv + 0.5f));
    EXPECT_NEAR(fish.chain.joints()[0].x, 0.5f + fish.speedCurrent * dt, 1e-7f);

    fish.swimMode = Mode::glide;
    fish.speedCurrent = 0.05f;
    p.stepFish(koiFrameAt(1.0), dt, {0.1f, 0.9f});
    // A glide loses speed exponentially toward 0.006, with a time constant of 1.8 s; one frame
    // takes 0.05 down to about 0.0496.
    EXPECT_FLOAT_EQ(fish.speedCurrent, 0.006f + (0.05f - 0.006f) * std::exp(-dt / 1.8f));

    fish.swimMode = Mode::hover;
    fish.modeTimeLeft = 5;
    const float gait = fish.gaitEnv;
    p.stepFish(koiFrameAt(1.0), dt, {0.1f, 0.9f});
    // The gait rises faster than it falls, 0.25 s against 0.6 s. The expected value picks the
    // constant from the current gait, so it holds whichever side of 0.1 the glide left it on.
    EXPECT_FLOAT_EQ(fish.gaitEnv, gait + (0.1f - gait) * (dt / (0.1f > gait ? 0.25f : 0.6f)));
}

TEST(KoiPondPlanner, ATurnEndsOnlyWithinTwoHundredthsOfItsTarget) {
    KoiPondPlanner p = editorPond();
    parkOthers(p, 0);
    KoiFish& fish = p.fishAt(0);
    place(fish, {0.5f, 0.5f}, 0, Mode::glide);
    // Keeps the mode timer from running out during the loop, where a new burst could start a turn
    // or take further draws.
    fish.modeTimeLeft = 100;
    p.beginTurn(fish, 1.0f);
    EXPECT_EQ(fish.segSeedCounter, 1.0f);
    int frames = 0;
    // The turn covers 1 - 0.02 = 0.98 rad at 0.5 / 60 rad a frame, about 118 frames. The limit of
    // 1000 makes a turn that never ends fail the count instead of hanging the test.
    while (fish.cruisePhase == Cruise::turning && frames < 1000) {
        p.stepFish(koiFrameAt(1.0 + frames / 60.0), 1.0f / 60.0f, {0.1f, 0.9f});
        ++frames;
    }
    // At 0.5 rad/s a turn of 1 rad takes two seconds, longer than its drawn duration.
    EXPECT_NEAR(frames, 119, 3);
    // The cruise takes over the exact target, not the heading reached, so the remaining 0.02 rad
    // is not carried into later turns.
    EXPECT_EQ(fish.straightHeading, fish.turnTarget);
    EXPECT_GE(fish.phaseTimeLeft, 3.0f);
    EXPECT_LE(fish.phaseTimeLeft, 6.0f);
}

TEST(KoiPondPlanner, FramesWithoutAUsableTimeOrStepMoveNothing) {
    KoiPondPlanner p = editorPond();
    // Gives the planner a last usable time of 1.0, which the rejected frame below must fall back
    // on.
    p.plan(koiFrameAt(1.0));
    const auto fish = p.fish();
    const auto ripples = p.ripples().records();
    VizFrameInput f = koiFrameAt(std::nan(""));
    // The onset and the fast touch give the frame something to act on, so unchanged fish and
    // ripples show that the whole frame was ignored and not merely empty.
    f.noteOnsets.push_back({0, 60, 1, 1});
    f.touch = {true, {0.3f, 0.3f}, {0.1f, 0}, 6.0f, 1, 9};
    const KoiFramePlan& plan = p.plan(f);
    EXPECT_EQ(p.fish(), fish);
    EXPECT_EQ(p.ripples().records(), ripples);
    EXPECT_EQ(plan.vertices.size(), 640u) << "the pond is still drawn";
    EXPECT_EQ(plan.present.time, 1.0f) << "at the last time it had";

    // A step that is negative or not a number is no step: heads and timers stay.
    for (const float dt : {kNaN, -0.5f, std::numeric_limits<float>::infinity()}) {
        VizFrameInput still = koiFrameAt(2.0, dt);
        // Taken anew for each step because these frames have a usable time and are planned. Only
        // the head, the mode timer and the phase are compared, as these would move with a step.
        const auto before = p.fish();
        p.plan(still);
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(p.fish()[i].chain.joints().front(), before[i].chain.joints().front()) << dt;
            EXPECT_EQ(p.fish()[i].modeTimeLeft, before[i].modeTimeLeft) << dt;
            EXPECT_EQ(p.fish()[i].phase, before[i].phase) << dt;
        }
    }
}

// A phrase with notes, a press and a drag, planned frame by frame.
std::vector<KoiFramePlan> playScript(KoiPondPlanner& p, int frames) {
    std::vector<KoiFramePlan> plans;
    for (int k = 0; k < frames; ++k) {
        // All input is worked out from k alone, so two runs receive identical frames. The touch
        // keeps generation 3 from frame 30 to 59, which makes it one press moving from x = 0.30 to
        // 0.59.
        VizFrameInput f = koiFrameAt(k / 60.0);
        if (k % 20 == 0) f.noteOnsets.push_back({k % 4, 60.0f + static_cast<float>(k % 7), 0.8f, 1});
        if (k % 50 == 10) f.voices.push_back({0, 1, 60, 1.1f, true});
        if (k >= 30 && k < 60) {
            f.touch.active = true;
            f.touch.generation = 3;
            f.touch.uv = {0.3f + 0.01f * static_cast<float>(k - 30), 0.4f};
            f.touch.speed = 0.6f;
        }
        plans.push_back(p.plan(f));
    }
    return plans;
}

TEST(KoiPondPlanner, EveryResetReplaysTheSameBytes) {
    KoiPondPlanner p = editorPond();
    const KoiPatchBuffer patches = p.patchBuffer();
    const auto first = playScript(p, 240);
    p.reset();
    EXPECT_EQ(p.patchBuffer(), patches);
    EXPECT_EQ(p.vigorLevel(), 0.08f);
    EXPECT_EQ(p.ripples().writeIndex(), 0);
    const auto second = playScript(p, 240);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t k = 0; k < first.size(); ++k) {
        SCOPED_TRACE(k);
        // Compares bytes, not values, which is stricter: 0.0 and -0.0 are equal as floats but
        // differ here.
        EXPECT_EQ(std::memcmp(first[k].vertices.data(), second[k].vertices.data(),
                              first[k].vertices.size() * sizeof(KoiVertex)),
                  0);
        EXPECT_EQ(first[k].ranges, second[k].ranges);
        EXPECT_EQ(std::memcmp(first[k].ripples.data(), second[k].ripples.data(), 384), 0);
        EXPECT_EQ(std::memcmp(&first[k].present, &second[k].present, 80), 0);
        EXPECT_EQ(std::memcmp(&first[k].fishU, &second[k].fishU, 80), 0);
    }
    // The ring of buffers rotates on over the reset.
    EXPECT_EQ(first[0].buffer, 0);
    // Three buffers take turns, so the fourth frame is back at buffer 0.
    EXPECT_EQ(first[1].buffer, 1);
    EXPECT_EQ(first[3].buffer, 0);
    EXPECT_EQ(second[0].buffer, 240 % 3);
}

} // namespace
