// The frost skin's planner without a GPU: grid sizes and when the grid is made anew, the finger's
// taps and drags, note smudges and their ring, the melt and growth drives, the stroke triangles,
// the records, resets, and frames carrying non-finite numbers.
#include "visualizers/FrostPlanner.h"
#include "AppTestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace MirelumeApp;
using OrvaneKit::FrostSegment;
using OrvaneKit::VizQuality;

using app_test::kNaN;

// The index sets the clock that stamps smudges, while dt drives the growth and the easing, so a
// test can break one and keep the other in order.
VizFrameInput frostFrameAt(int k, float dt = 1.0f / 60.0f) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = dt;
    f.drawableSize = {1280, 760};
    f.quality = VizQuality::high;
    return f;
}

// A planner whose grid is 2048 x 1216, as a 1280 x 760 view at high quality makes it.
// (The tip field is not copied, so neither is a planner.)
std::unique_ptr<FrostPlanner> madeFrostPlanner() {
    auto p = std::make_unique<FrostPlanner>();
    // The first allocation has to be reported before the view's size is. It stands for a square
    // 2048 grid, and the size change then asks for 2048 x 1216, which the callback grants.
    p->allocatedInitial();
    p->drawableSizeWillChange({1280, 760}, VizQuality::high, [](FrostGrid) { return true; });
    return p;
}

// The planner never allocates by itself; it asks through this callback, which notes each request
// and answers ok. The list is held by reference and must outlive the callback.
FrostPlanner::Allocate always(std::vector<FrostGrid>& asked, bool ok = true) {
    return [&asked, ok](FrostGrid g) {
        asked.push_back(g);
        return ok;
    };
}

} // namespace

TEST(FrostPlanner, GridFollowsQualityAndTheLongerSide) {
    struct Case {
        VizQuality quality;
        VizSize size;
        FrostGrid grid;
    } cases[] = {
        {VizQuality::high, {1280, 760}, {2048, 1216}},        {VizQuality::high, {1000, 2000}, {1024, 2048}},
        {VizQuality::high, {4000, 100}, {2048, 256}},         {VizQuality::low, {1280, 760}, {1024, 608}},
        {VizQuality::medium, {1280, 760}, {1536, 912}},       {VizQuality::ultra, {1280, 760}, {2816, 1672}},
        {VizQuality::high, {500, 500}, {2048, 2048}},         {VizQuality::high, {0, 0}, {2048, 2048}},
        {VizQuality::high, {std::nan(""), 760}, {256, 2048}}, // a NaN side counts as 1
    };
    // The quality sets the longer side (1024, 1536, 2048 or 2816) and the view's shape the other:
    // 2048 * 760 / 1280 = 1216. The shorter side is at least 256, as with 4000 x 100, where the
    // ratio alone would give 51. A zero side counts as 1, so 0 x 0 becomes a square.
    for (const auto& c : cases)
        EXPECT_EQ(FrostPlanner::targetGrid(c.quality, c.size), c.grid)
            << c.size.width << "x" << c.size.height;
}

TEST(FrostPlanner, TheFirstGridCheckReallocatesAndTheTipsRestartOnlyOnANewSize) {
    std::vector<FrostGrid> asked;
    FrostPlanner same;
    same.allocatedInitial();
    same.plan(frostFrameAt(0));
    // The growth has to be under way first, or the checks below could not tell a kept tip field
    // from a restarted one.
    ASSERT_GT(same.tipField().now(), 0.0f);
    same.drawableSizeWillChange({900, 900}, VizQuality::high, always(asked));
    EXPECT_EQ(asked, (std::vector<FrostGrid>{{2048, 2048}})) << "the memo starts at 0 x 0";
    EXPECT_GT(same.tipField().now(), 0.0f) << "the same size keeps the growth";
    // The textures were made anew even though their size is the same, so they need clearing while
    // the growth goes on.
    EXPECT_TRUE(same.needsClear());
    same.drawableSizeWillChange({900, 900}, VizQuality::high, always(asked));
    EXPECT_EQ(asked.size(), 1u) << "an unchanged request allocates nothing";

    FrostPlanner wide;
    wide.allocatedInitial();
    wide.plan(frostFrameAt(0));
    wide.drawableSizeWillChange({1280, 760}, VizQuality::high, always(asked));
    EXPECT_EQ(wide.grid(), (FrostGrid{2048, 1216}));
    EXPECT_EQ(wide.tipField().now(), 0.0f) << "a new size restarts the growth";
}

TEST(FrostPlanner, UltraFallsBackToHighOnceAndOtherFailuresKeepTheOldGrid) {
    std::vector<FrostGrid> asked;
    auto pOwned = madeFrostPlanner();
    FrostPlanner& p = *pOwned;
    // This callback refuses every grid that is not 2048 wide, so the ultra size fails and the
    // retry at high's size succeeds.
    p.ensureGrid(VizQuality::ultra, {1280, 760}, [&asked](FrostGrid g) {
        asked.push_back(g);
        return g.width == 2048;
    });
    EXPECT_EQ(asked, (std::vector<FrostGrid>{{2816, 1672}, {2048, 1216}}));
    EXPECT_EQ(p.grid(), (FrostGrid{2048, 1216}));
    // The planner remembers what was asked for, not what it got; otherwise every later check at
    // ultra would see a difference and try the failing allocation again.
    EXPECT_EQ(p.requestedGrid(), (FrostGrid{2816, 1672}));

    asked.clear();
    // This frame uses up the pending clear and starts the growth, so the checks after the failure
    // can show that neither was touched.
    p.plan(frostFrameAt(0));
    p.ensureGrid(VizQuality::low, {1280, 760}, always(asked, false));
    // Only ultra has a second choice: a refused low grid is asked for once and nothing smaller or
    // larger is tried.
    EXPECT_EQ(asked, (std::vector<FrostGrid>{{1024, 608}}));
    EXPECT_EQ(p.grid(), (FrostGrid{2048, 1216})) << "the old grid stays";
    EXPECT_GT(p.tipField().now(), 0.0f) << "and so does its growth";
    EXPECT_FALSE(p.needsClear());
    p.ensureGrid(VizQuality::low, {1280, 760}, always(asked, false));
    EXPECT_EQ(asked.size(), 1u) << "the failed request is not asked again";
}

TEST(FrostPlanner, RecordsAtTheEditorSize) {
    auto pOwned = madeFrostPlanner();
    FrostPlanner& p = *pOwned;
    VizFrameInput f = frostFrameAt(30);
    f.patch.brightness = 0.7f;
    const FrostFramePlan& plan = p.plan(f);
    EXPECT_FLOAT_EQ(plan.melt.aspect, 1.6842105f);
    // This is the rate at the patch's default damping, midway between the 0.002 and 0.024 that
    // damping 0 and 2 give.
    EXPECT_FLOAT_EQ(plan.melt.meltRate, 0.013f);
    EXPECT_EQ(plan.melt.meltImmunityLo, 4.0f);
    EXPECT_EQ(plan.melt.meltImmunityHi, 24.0f);
    EXPECT_FLOAT_EQ(plan.melt.touchMeltRadius, 0.035f);
    EXPECT_FLOAT_EQ(plan.melt.time, 0.5f);
    // The view and the grid have the same shape here, 1280 / 760 = 2048 / 1216, so nothing is
    // cropped.
    EXPECT_EQ(plan.present.uvScale, (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(plan.present.texel[0], 1.0f / 2048.0f);
    EXPECT_FLOAT_EQ(plan.present.texel[1], 1.0f / 1216.0f);
    EXPECT_FLOAT_EQ(plan.present.brightness, 0.7f);
    EXPECT_FLOAT_EQ(plan.present.tipGlowTau, 1.4f);
    EXPECT_EQ(plan.present.backdrop[0], (std::array<float, 4>{0.62f, 0.74f, 0.70f, 1.0f})) << "pale green";
    EXPECT_EQ(plan.present.backdrop[5], (std::array<float, 4>{0.92f, 0.88f, 0.78f, 1.0f}));
    EXPECT_EQ(plan.present.smudge, (std::array<float, 4>{0.5f, 0.3f, 8.0f, 3.0f}));
    EXPECT_EQ(plan.present.warmBokeh, 0.0f);

    // A view wider than the grid shows its full width and crops rows; a taller one the reverse.
    p.drawableSizeWillChange({4000, 100}, VizQuality::high, [](FrostGrid) { return false; });
    // The callback refuses the new grid, so the view changes shape while the grid stays at 2048 x
    // 1216. That mismatch is what the scale has to make up for.
    auto scale = p.presentUniforms(0, f).uvScale;
    EXPECT_FLOAT_EQ(scale[0], 1.0f);
    // The view's aspect is 40 and the grid's about 1.684, so only about 4 percent of the grid's
    // rows are shown.
    EXPECT_FLOAT_EQ(scale[1], (2048.0f / 1216.0f) / 40.0f);
    p.drawableSizeWillChange({760, 1280}, VizQuality::high, [](FrostGrid) { return false; });
    scale = p.presentUniforms(0, f).uvScale;
    // The upright view has an aspect of about 0.594, so it shows about 35 percent of the grid's
    // columns.
    EXPECT_FLOAT_EQ(scale[0], (760.0f / 1280.0f) / (2048.0f / 1216.0f));
    EXPECT_FLOAT_EQ(scale[1], 1.0f);
}

TEST(FrostPlanner, TheFrameRunsClearMeltDepositSmudgesPresentAndSwaps) {
    auto pOwned = madeFrostPlanner();
    FrostPlanner& p = *pOwned;
    using P = FrostPass;
    const FrostFramePlan& first = p.plan(frostFrameAt(0));
    EXPECT_EQ(first.passes, (std::vector<P>{P::clear, P::melt, P::deposit, P::smudgeCopy, P::present}))
        << "the 24 fringe tips draw from the first frame";
    // The melt reads one texture and writes the other, and the two change places after each frame:
    // the source of a frame is the destination of the one before.
    EXPECT_EQ(first.meltSource, 0);
    EXPECT_EQ(first.meltDestination, 1);
    EXPECT_EQ(first.vertexBuffer, 0);
    EXPECT_EQ(first.smudgeBuffer, 0);
    const FrostFramePlan& second = p.plan(frostFrameAt(1));
    // The clear belongs to the first frame only; once planned, it is not repeated until something
    // asks for it again.
    EXPECT_EQ(second.passes.front(), P::melt);
    EXPECT_EQ(second.meltSource, 1);
    EXPECT_EQ(second.meltDestination, 0);
    EXPECT_EQ(second.vertexBuffer, 1);
    p.plan(frostFrameAt(2));
    EXPECT_EQ(p.plan(frostFrameAt(3)).vertexBuffer, 0) << "three buffers in rotation";

    // A melt that could not be encoded leaves the current texture where it was.
    const int before = p.current();
    p.plan(frostFrameAt(4));
    // The plan has already swapped the textures as if the melt would run, so the report has to
    // take that swap back.
    p.meltSkipped();
    EXPECT_EQ(p.current(), before);

    // With no strokes there is no deposit pass (the tip field ignores a step back in time).
    FrostPlanner bare;
    bare.allocatedInitial();
    // The negative dt keeps the tips from growing, which is the way to get a frame without any
    // strokes.
    VizFrameInput still = frostFrameAt(0, -1.0f / 60.0f);
    EXPECT_EQ(bare.plan(still).passes, (std::vector<P>{P::clear, P::melt, P::smudgeCopy, P::present}));
    EXPECT_TRUE(bare.plan(still).vertices.empty());
}

TEST(FrostPlanner, ATapLeavesASmudgeAndADragNone) {
    auto pOwned = madeFrostPlanner();
    FrostPlanner& p = *pOwned;
    int k = 0;
    // Every call moves the frame index on by one, so the frames of a gesture are a sixtieth of a
    // second apart and the order of the calls is the order in time.
    const auto touchFrame = [&k](bool active, float x, float y, float dx, std::uint32_t gen) {
        VizFrameInput f = frostFrameAt(k++);
        f.touch.active = active;
        f.touch.uv = {x, y};
        f.touch.delta = {dx, 0};
        f.touch.generation = gen;
        return f;
    };
    // A tap: two frames down with 0.01 of drift, then up.
    p.plan(touchFrame(true, 0.30f, 0.40f, 0.0f, 1));
    p.plan(touchFrame(true, 0.31f, 0.40f, 0.01f, 1));
    // While the finger is down the gesture can still become a drag, so nothing is left until it
    // lifts.
    EXPECT_EQ(p.smudgeCursor(), 0);
    p.plan(touchFrame(false, 0.31f, 0.40f, 0.0f, 1));
    ASSERT_EQ(p.smudgeCursor(), 1);
    // The smudge lies where the finger was last, at 0.31 and not 0.30, and is born in the frame of
    // the release, the third one at 2/60 s.
    EXPECT_EQ(p.smudges()[0], (FrostSmudge{0.31f, 0.40f, 2.0f / 60.0f, 0.045f}));

    // A drag: 0.02 of travel is no tap.
    p.plan(touchFrame(true, 0.50f, 0.50f, 0.0f, 2));
    p.plan(touchFrame(true, 0.51f, 0.50f, 0.01f, 2));
    p.plan(touchFrame(true, 0.52f, 0.50f, 0.01f, 2));
    p.plan(touchFrame(false, 0.52f, 0.50f, 0.0f, 2));
    // A second frame with the finger up shows that the drag does not turn into a tap later either.
    p.plan(touchFrame(false, 0.52f, 0.50f, 0.0f, 2));
    EXPECT_EQ(p.smudgeCursor(), 1);
}

TEST(FrostPlanner, NotesScatterHashedAndLeaveSmudgesInARingOfEight) {
    const auto first = FrostPlanner::scatter(1, 60.0f, 0.0);
    EXPECT_NEAR(first[0], 0.28564f, 0.004f);
    EXPECT_NEAR(first[1], 0.82422f, 0.004f);
    // The note's running number goes into the hash along with the pitch and the time bucket, so a
    // repeated note does not pile its frost on one spot.
    const auto again = FrostPlanner::scatter(2, 60.0f, 0.5);
    EXPECT_GT(std::hypot(again[0] - first[0], again[1] - first[1]), 0.05f)
        << "the same note in the same 1.5 s bucket lands elsewhere";

    auto pOwned = madeFrostPlanner();
    FrostPlanner& p = *pOwned;
    for (int k = 0; k < 9; ++k) {
        VizFrameInput f = frostFrameAt(k);
        f.noteOnsets = {{0, 60.0f, 0.25f * static_cast<float>(k % 5), 1}};
        p.plan(f);
        if (k == 0) {
            // The first note is hashed with number 1, so the counter goes up before the place is
            // computed.
            EXPECT_NEAR(p.smudges()[0].u, first[0], 1e-6f);
            EXPECT_NEAR(p.smudges()[0].v, first[1], 1e-6f);
            EXPECT_FLOAT_EQ(p.smudges()[0].radius, 0.04f);
            EXPECT_EQ(p.tipField().tips().size(), 24u + 3u) << "a fresh crystal of three tips";
        }
    }
    EXPECT_EQ(p.noteCounter(), 9u);
    // Nine smudges in a ring of eight leave the cursor at 9 mod 8 = 1, the place the next one will
    // overwrite.
    EXPECT_EQ(p.smudgeCursor(), 1);
    EXPECT_FLOAT_EQ(p.smudges()[0].birth, 8.0f / 60.0f) << "the ninth overwrote the first";
    // The ninth onset has velocity 0.25 * (8 % 5) = 0.75, so its radius is 0.04 + 0.015 = 0.055;
    // the fifth had full velocity and reaches 0.06.
    EXPECT_FLOAT_EQ(p.smudges()[0].radius, 0.04f + 0.02f * 0.75f);
    EXPECT_FLOAT_EQ(p.smudges()[4].radius, 0.06f);

    // A non-finite onset is ignored before the hash.
    VizFrameInput broken = frostFrameAt(10);
    broken.noteOnsets = {{0, kNaN, 0.5f, 1}};
    p.plan(broken);
    broken.noteOnsets = {{0, 60.0f, std::numeric_limits<float>::infinity(), 1}};
    p.plan(broken);
    // The counter must stay put as well as the cursor, because it feeds the hash: a dropped note
    // that counted would move every note after it.
    EXPECT_EQ(p.noteCounter(), 9u);
    EXPECT_EQ(p.smudgeCursor(), 1);
}

TEST(FrostPlanner, DampingSetsTheMeltFreezeStopsItButTheFingerStillWipes) {
    auto pOwned = madeFrostPlanner();
    FrostPlanner& p = *pOwned;
    // Frost under the finger's path first, so the tip field has cells to melt.
    for (int k = 0; k < 3; ++k) {
        VizFrameInput f = frostFrameAt(k);
        f.noteOnsets = {{0, 60.0f, 1.0f, 1}};
        p.plan(f);
    }
    // Almost two seconds of frames let the crystals spread over the tip field's cells before the
    // finger arrives.
    for (int k = 3; k < 120; ++k) p.plan(frostFrameAt(k));
    const auto& field = p.tipField();
    std::size_t cell = 0;
    while (cell < field.occupancy().size() && field.occupancy()[cell] <= 0) ++cell;
    // If nothing had grown, the index would be one past the end and the checks below would read
    // outside the field.
    ASSERT_LT(cell, field.occupancy().size());
    // The field is 64 cells wide and stored row by row, so the remainder is the column and the
    // quotient the row; the half puts the finger at the cell's centre. Cell 130 is column 2, row
    // 2, at 2.5 / 64.
    const float x = (static_cast<float>(cell % 64) + 0.5f) / 64.0f,
                y = (static_cast<float>(cell / 64) + 0.5f) / 64.0f;

    VizFrameInput f = frostFrameAt(120);
    f.patch.freeze = true;
    // The damping is well above zero, so the melt rate of zero below can only come from the
    // freeze.
    f.patch.damping = 0.9f;
    f.touch.active = true;
    f.touch.uv = {x, y};
    f.touch.delta = {0.01f, 0.0f};
    const FrostFramePlan& plan = p.plan(f);
    EXPECT_EQ(plan.melt.meltRate, 0.0f);
    EXPECT_EQ(plan.melt.touchActive, 1.0f);
    EXPECT_EQ(plan.melt.touchUV, (std::array<float, 2>{x, y}));
    EXPECT_EQ(plan.melt.touchDelta, (std::array<float, 2>{0.01f, 0.0f}));
    EXPECT_EQ(p.tipField().occupancy()[cell], 0.0f) << "the finger melted the tip field's cell";

    f.patch.freeze = false;
    // The finger is still down; it is the movement of 0.00005 that is too small to count as
    // wiping.
    f.touch.delta = {0.00005f, 0.0f};
    EXPECT_EQ(p.plan(f).melt.touchActive, 0.0f) << "a finger that barely moved wipes nothing";
    f.patch.damping = 0.0f;
    EXPECT_FLOAT_EQ(p.plan(f).melt.meltRate, 0.002f);
    f.patch.damping = 2.0f;
    EXPECT_FLOAT_EQ(p.plan(f).melt.meltRate, 0.024f);
    // A NaN damping gives the same rate as damping 0, so the record never carries a NaN to the
    // melt.
    f.patch.damping = kNaN;
    EXPECT_FLOAT_EQ(p.plan(f).melt.meltRate, 0.002f);
}

TEST(FrostPlanner, TheEnergyEasesOverTwoSecondsSkippingBrokenVoices) {
    auto pOwned = madeFrostPlanner();
    FrostPlanner& p = *pOwned;
    VizFrameInput f = frostFrameAt(0);
    // The two good voices sum to 1.3, which is capped at 1. The NaN and the negative energy add
    // nothing; were the -3 counted, the target would fall to the bottom.
    f.voices = {{0, 1, 60.0f, 0.7f, true},
                {1, 1, 64.0f, 0.6f, true},
                {2, 1, 67.0f, kNaN, true},
                {3, 1, 70.0f, -3.0f, true}};
    p.plan(f);
    // One frame of the ease covers 1 - e^(-(1/60)/2), about 0.83 percent of the way to the target.
    EXPECT_NEAR(p.energyEase(), 0.0082987f, 1e-6f) << "target 1 (capped), one 60 Hz frame";
    f.voices = {{0, 1, 60.0f, std::numeric_limits<float>::infinity(), true}};
    const float before = p.energyEase();
    p.plan(f);
    // If the infinite energy were capped like a loud one, the target would be 1 and the ease would
    // rise; falling shows that the target is 0.
    EXPECT_LT(p.energyEase(), before) << "an infinite voice counts as none";

    // A non-finite dt counts as a 30 Hz frame, and the tip field advances by that.
    auto qOwned = madeFrostPlanner();
    FrostPlanner& q = *qOwned;
    q.plan(frostFrameAt(0, kNaN));
    EXPECT_FLOAT_EQ(q.tipField().now(), 1.0f / 30.0f);
}

TEST(FrostPlanner, ResetAgesSmudgesOutAndKeepsTheCounterAndCursor) {
    auto pOwned = madeFrostPlanner();
    FrostPlanner& p = *pOwned;
    for (int k = 0; k < 3; ++k) {
        VizFrameInput f = frostFrameAt(k);
        f.noteOnsets = {{0, 50.0f + static_cast<float>(k), 0.5f, 1}};
        f.voices = {{0, 1, 60.0f, 1.0f, true}};
        p.plan(f);
    }
    p.reset();
    EXPECT_TRUE(p.needsClear());
    EXPECT_EQ(p.energyEase(), 0.0f);
    EXPECT_EQ(p.tipField().now(), 0.0f);
    // The reset does not empty the ring. A birth at -1000 s makes each smudge far too old to show,
    // so the record keeps its eight entries.
    for (const auto& s : p.smudges()) EXPECT_EQ(s.birth, -1000.0f);
    // Counter and cursor go on from where they were, so notes after a reset are hashed with new
    // numbers instead of repeating the first places.
    EXPECT_EQ(p.noteCounter(), 3u);
    EXPECT_EQ(p.smudgeCursor(), 3);
    EXPECT_EQ(p.plan(frostFrameAt(3)).passes.front(), FrostPass::clear);
}

TEST(FrostPlanner, StrokesBarbsAndNeedlesAsTriangles) {
    FrostPlanner p;
    // On a square grid the aspect is 1, so the expected corners below need no correction.
    p.allocatedInitial(); // 2048 x 2048
    std::vector<FrostDepositVertex> out;
    // T is the stroke's thickness for generation 0, 11.2, and h the offset it gives in UV on the
    // 2048 side, about 0.0055.
    const float h = 11.2f / 2048.0f; // T = (1.6 + 2.4) x 1.4 x 2
    const float L = 0.02625f;
    const float c35 = 0.81915204f, s35 = 0.57357644f;

    // Generation 0 across a needle step: stroke, two barbs, two needles.
    ASSERT_EQ(p.buildDepositVertices({{{0.5f, 0.5f}, {0.51f, 0.5f}, 1.0f, 0}}, out), 30);
    // Side and position are checked per corner: the side exactly, the place within a millionth,
    // far less than a texel.
    const auto near = [](const FrostDepositVertex& v, float x, float y, float side, float alpha) {
        EXPECT_NEAR(v.x, x, 1e-6f);
        EXPECT_NEAR(v.y, y, 1e-6f);
        EXPECT_EQ(v.side, side);
        EXPECT_FLOAT_EQ(v.alpha, alpha);
    };
    EXPECT_NEAR(h, 0.0054687f, 1e-7f);
    // The stroke runs along +x, so its corners are offset in y. Toward its end it narrows to 55
    // percent, and its alpha falls with it.
    near(out[0], 0.5f, 0.5f + h, 1, 1);
    near(out[1], 0.5f, 0.5f - h, -1, 1);
    near(out[2], 0.51f, 0.5f + 0.55f * h, 1, 0.55f);
    near(out[3], 0.5f, 0.5f - h, -1, 1);
    near(out[4], 0.51f, 0.5f - 0.55f * h, -1, 0.55f);
    near(out[5], 0.51f, 0.5f + 0.55f * h, 1, 0.55f);
    // First barb (side +1) trails at 125 degrees from the heading.
    near(out[6], 0.5f, 0.5f, 0, 0.38f);
    // The heading (1, 0) turned by 125 degrees is (-sin 35, cos 35), which is why the two
    // constants change places. The barb fades from 0.38 at the stroke to 0 at its tip.
    near(out[7], 0.5f - s35 * L, 0.5f + c35 * L, 1, 0);
    // A barb is a sheet along the whole stroke, not a single spike: this corner trails from the
    // stroke's end, the one before from its start.
    near(out[10], 0.51f - s35 * L, 0.5f + c35 * L, 1, 0);
    // The second barb is the mirror image across the stroke, so only the sign of the y offset
    // differs.
    near(out[13], 0.5f - s35 * L, 0.5f - c35 * L, 1, 0);
    // First needle at the stroke's end: 3T/1024 long, 0.3T/1024 wide at its root.
    const float len = 3.0f * 11.2f / 1024.0f, w0 = 0.3f * 11.2f / 1024.0f;
    const float ux = -s35, uy = c35; // u for side +1
    near(out[18], 0.51f + (-uy) * w0, 0.5f + ux * w0, 1, 0.5f);
    // The needle's tip keeps 15 percent of the root's width, and its alpha is 0.55 of the root's
    // 0.5, that is 0.275.
    near(out[20], 0.51f + ux * len + (-uy) * 0.15f * w0, 0.5f + uy * len + ux * 0.15f * w0, 1, 0.275f);

    // Generation 2 has no barbs; a short stroke within one 18-texel step has no needles.
    EXPECT_EQ(p.buildDepositVertices({{{0.5f, 0.5f}, {0.5005f, 0.5f}, 0.82f, 2}}, out), 6);
    // Generation 1 still has its barbs, so the count is 6 for the stroke and 12 for the two barbs.
    // The stroke is about one texel long and crosses no needle step.
    EXPECT_EQ(p.buildDepositVertices({{{0.5f, 0.5f}, {0.5005f, 0.5f}, 1.0f, 1}}, out), 18);
    // No segments give no vertices, whatever the reused vector held from the call before.
    EXPECT_EQ(p.buildDepositVertices({}, out), 0);

    // More than 512 segments are cut at 512 (at most 30 vertices each, so 15,360 is the ceiling).
    std::vector<FrostSegment> many(600, FrostSegment{{0.5f, 0.5f}, {0.51f, 0.5f}, 1.0f, 0});
    EXPECT_EQ(p.buildDepositVertices(many, out), 15360);
    std::vector<FrostSegment> plain(600, FrostSegment{{0.5f, 0.5f}, {0.5005f, 0.5f}, 1.0f, 3});
    // The cut counts segments and not vertices: plain strokes stop at 512 too, with only 3072
    // vertices.
    EXPECT_EQ(p.buildDepositVertices(plain, out), 512 * 6);

    // On a wide grid the thickness follows the long side and offsets are aspect-corrected.
    auto wideOwned = madeFrostPlanner();
    FrostPlanner& wide = *wideOwned; // 2048 x 1216
    ASSERT_EQ(wide.buildDepositVertices({{{0.5f, 0.5f}, {0.5f, 0.5005f}, 1.0f, 3}}, out), 6);
    const float A = 2048.0f / 1216.0f;
    // The x offset is divided by the grid's aspect, because one unit of u spans more texels than
    // one unit of v here; without that, upright strokes would come out about 1.68 times too thick.
    EXPECT_NEAR(out[0].x, 0.5f - h / A, 1e-6f) << "a vertical stroke's normal points along -x";
}
