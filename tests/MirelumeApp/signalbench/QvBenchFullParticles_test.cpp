// The full layout's particles panel on the recording paint device with the text cache off: chips,
// freeze, bins, splice marks, the write and read heads, the selected slot's head outlines, grain
// places, sizes, colours, levels and trails, the head cards, and the fixed number of grain fills
// whatever the number of grains.
#include "QvBenchFullSupport.h"

#include "signalbench/QvBenchFull.h"
#include "signalbench/QvBenchFullCache.h"
#include "signalbench/QvBenchStyle.h"
#include "signalbench/model/QvBenchFullLayout.h"

#include <cmath>
#include <optional>

namespace {

using namespace MirelumeApp;
using namespace bench_full_test;
namespace F = QvBenchFull;

// Turns a head's QColor into the OvRgb that the record filters and isColour compare against,
// dropping alpha; opacity is passed to them as a separate number.
OvRgb rgb(const QColor& c) {
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue())};
}

// Each test gets its own poll, clock value and cache. A test changes poll fields, calls live() to
// draw the panel into records, and checks the records, so it can change the poll and draw again
// within one test; the cache then carries over from one drawing to the next.
class BenchFullParticles : public ::testing::Test {
protected:
    // The members are declared below but already initialised when this body runs, so it can write
    // through `poll` and read `now`.
    BenchFullParticles() {
        // Drawing happens at the very time of the last tick, so no time passes between the two.
        poll->lastTickTime = now;
        poll->bufferLengthSeconds = 8;
        poll->readback.cloudFeedback = 0.35f;
    }

    // Draws the live layer alone, without the chrome, so static wells, grid and captions do not
    // turn up in the counts. `selected` is the chosen modulation slot; nullopt means that none is
    // chosen.
    std::vector<PaintRecord> live(std::optional<int> selected = std::nullopt) {
        return record([&](QPainter& p) { F::drawParticles(p, *poll, now, cache, selected); });
    }
    // Writes grain `i` straight into the poll's buffer. The fourth field stays 0 in every grain
    // this file makes.
    OrvaneGrainSnapshotC& grain(int i, float position, float phase, float amplitude, float pitch, float size,
                                float head) {
        // The count is only raised here, so a test that draws again with fewer grains has to set
        // grainCount back to 0 first.
        poll->grainCount = std::max(poll->grainCount, i + 1);
        OrvaneGrainSnapshotC& g = poll->grainBuf[static_cast<std::size_t>(i)];
        g = OrvaneGrainSnapshotC{position, phase, amplitude, 0.0f, pitch, size, head};
        return g;
    }
    // The grain fills: the only clipped fills of the panel.
    static std::vector<PaintRecord> grainFills(const std::vector<PaintRecord>& rs) {
        std::vector<PaintRecord> out;
        // Recording order is kept, which lets the trail tests take the trail quarters first and
        // the dot last.
        for (const PaintRecord& r : of(rs, Kind::fill))
            if (r.clipped) out.push_back(r);
        return out;
    }

    double now = 40.0;
    std::unique_ptr<QvBenchPoll> poll = makePoll();
    QvBenchFullCache cache;
};

// The static layer of the panel. The tape well and pitch field span x 620 to 1258, and an octave
// of pitch is 40 points high around y 443.
TEST_F(BenchFullParticles, TheChromeHoldsWellsPitchGridCaptionAndEmptyCards) {
    const std::vector<PaintRecord> rs = record([](QPainter& p) { F::chromeParticles(p); });
    EXPECT_NEAR(only(rs, "PARTICLES").rect.left(), 590, kAt);
    EXPECT_EQ(with(rs, Kind::fill, OvTheme::scopeBg).at(0).rect, QRectF(620, 304, 638, 184));
    struct Row {
        const char* label;
        double y;
    };
    // Each label's y is 443 - 40 * log2(ratio): ×2 gives 403, ×0.5 gives 483 and ×1.5 gives 443 -
    // 23.4 = 419.6. The text baseline sits 3 points below that.
    for (const Row row :
         {Row{"\u00D70.5", 483}, Row{"\u00D71", 443}, Row{"\u00D71.5", 419.6}, Row{"\u00D72", 403}}) {
        const PaintRecord label = only(rs, QString::fromUtf8(row.label));
        EXPECT_NEAR(label.rect.right(), 615, kAt) << row.label;
        EXPECT_NEAR(baselineOf(label, F::f8()), row.y + 3, kAt) << row.label;
    }
    // pitchY takes octaves, not the ratio, hence the log2.
    EXPECT_NEAR(F::pitchY(std::log2(1.5)), 419.6, 0.01);
    // The line for ×1 lies at 443.5, half a point below the 443 used for its label and for grain
    // centres.
    EXPECT_EQ(with(rs, Kind::stroke, OvTheme::inkDim, 0.65).at(0).rect, QRectF(620, 443.5, 638, 0));
    const PaintRecord caption = only(rs, "PITCH \u00D7 TAPE POSITION   \u00B7   trail = lifetime phase");
    EXPECT_NEAR(caption.rect.left(), 620, kAt);
    const PaintRecord cards = with(rs, Kind::fill, OvTheme::cardSurface2).at(0);
    // The three cards are one fill, so its path is split into boxes before they are measured.
    const std::vector<QRectF> boxes = pieces(cards.path);
    ASSERT_EQ(boxes.size(), 3u);
    // Three cards with gaps of 8 share the 638 points: (638 - 16) / 3 = 207.333, and the second
    // starts at 620 + 207.333 + 8 = 835.333.
    EXPECT_NEAR(boxes[1].left(), 835.333, 1e-3);
    EXPECT_NEAR(boxes[2].width(), 207.333, 1e-3);
    EXPECT_EQ(boxes[0].top(), 510);
}

// Freezing swaps a whole set of marks: the chip's word and colour, the tint, the ink of the bins,
// and the write head, which disappears. Both states run on the same poll to show that nothing of
// the first is left in the second.
TEST_F(BenchFullParticles, ChipsWriteHeadAndFreeze) {
    poll->writeHead = 0.5f;
    for (bool frozen : {false, true}) {
        SCOPED_TRACE(frozen);
        poll->cloudFreeze = frozen;
        // A few bins at half level give the bin fill something to draw, so that its colour can be
        // checked in both states.
        poll->tapeBinsValid = 4;
        poll->tapeBins.fill(0.5f);
        const std::vector<PaintRecord> rs = live();
        const PaintRecord granular = only(rs, "GRANULAR");
        EXPECT_NEAR(granular.rect.left(), 695, kAt);
        std::vector<PaintRecord> frames;
        // The chip frames are told from other strokes by their place alone: top at 284 and 12
        // high.
        for (const PaintRecord& r : of(rs, Kind::stroke))
            if (std::abs(r.rect.top() - 284) < 1e-9 && r.rect.height() == 12) frames.push_back(r);
        ASSERT_EQ(frames.size(), 4u);
        EXPECT_NEAR(frames[0].rect.left(), 690, 1e-9);
        EXPECT_NEAR(frames[0].rect.width(), 48.4, 1e-9);
        // The next chip starts 5 points after the last one ends: 690 + 48.4 + 5 = 743.4. Text is
        // inset by 5, hence 695 and 748.4.
        EXPECT_NEAR(frames[1].rect.left(), 743.4, 1e-9);
        EXPECT_NEAR(only(rs, "TAPE 8.0 s").rect.left(), 748.4, kAt);
        EXPECT_TRUE(isColour(only(rs, "FB 0.35"), OvTheme::inkDim));
        const std::vector<PaintRecord> ws = texts(rs, "W");
        const std::vector<PaintRecord> tint = with(rs, Kind::fill, OvTheme::freeze, 0.06);
        if (frozen) {
            EXPECT_TRUE(isColour(only(rs, "FREEZE"), OvTheme::freeze));
            EXPECT_TRUE(isColour(frames[2], OvTheme::freeze));
            EXPECT_EQ(tint.size(), 1u);
            EXPECT_EQ(with(rs, Kind::fill, OvTheme::freeze, 0.45).size(), 1u) << "the bins";
            EXPECT_TRUE(ws.empty());
            // Frozen, neither the chip nor a write head may use the accent colour.
            EXPECT_TRUE(with(rs, Kind::stroke, OvTheme::accent).empty());
        } else {
            EXPECT_TRUE(isColour(only(rs, "WRITE"), OvTheme::accent));
            EXPECT_TRUE(tint.empty());
            EXPECT_EQ(with(rs, Kind::fill, OvTheme::inkDim, 0.7).size(), 1u) << "the bins";
            ASSERT_EQ(ws.size(), 1u);
            // Write position 0.5 falls at 620 + 0.5 * 638 = 939, and its letter starts 3 points to
            // the right.
            EXPECT_NEAR(ws[0].rect.left(), 939 + 3, kAt);
            const std::vector<PaintRecord> head = with(rs, Kind::stroke, OvTheme::accent);
            ASSERT_EQ(head.size(), 2u) << "the chip and the write head";
            // The chip frame is recorded before the write head, so the head is entry 1. It spans
            // the tape's full height, from 304 to 366.
            EXPECT_EQ(head[1].rect, QRectF(939, 304, 0, 62));
            EXPECT_EQ(head[1].penWidth, 1.5);
        }
    }
}

// The bars share the tape's width: pitch is 638 / valid and each bar is 0.4 narrower, so 220 bins
// give 2.9 and 2.5. Levels too small to see, levels that are not a number and an empty tape give
// no fill at all, rather than a fill with an empty path.
TEST_F(BenchFullParticles, BinsPitchWidthAndTheSmallestDrawn) {
    struct Case {
        int valid;
        float level;
        std::size_t bars;
        double pitch, width;
    };
    for (const Case c : {Case{220, 0.5f, 220, 2.9, 2.5}, Case{1, 1.0f, 1, 638, 637.6},
                         Case{3, 0.001f, 0, 0, 0}, Case{2, std::nanf(""), 0, 0, 0}, Case{0, 1.0f, 0, 0, 0}}) {
        SCOPED_TRACE(c.valid);
        poll->tapeBinsValid = c.valid;
        // The whole array is filled, so only tapeBinsValid can limit the number of bars.
        poll->tapeBins.fill(c.level);
        const std::vector<PaintRecord> bins = with(live(), Kind::fill, OvTheme::inkDim, 0.7);
        if (c.bars == 0) {
            EXPECT_TRUE(bins.empty());
            continue;
        }
        ASSERT_EQ(bins.size(), 1u);
        const std::vector<QRectF> bars = pieces(bins[0].path);
        ASSERT_EQ(bars.size(), c.bars);
        EXPECT_NEAR(bars[0].width(), c.width, 1e-9);
        // Bars are mirrored about the tape's middle, y 304 + 31 = 335. Level 0.5 gives 2 * 62 *
        // 0.5 * 0.46 = 28.52, and even level 1 stays inside the 62 points at 57.04. Level 0.001
        // would be 0.057 high and is left out.
        EXPECT_NEAR(bars[0].height(), 2 * 62 * c.level * 0.46, 1e-4);
        EXPECT_NEAR(bars[0].center().y(), 335, 1e-9);
        if (c.bars > 1) {
            EXPECT_NEAR(bars[1].left() - bars[0].left(), c.pitch, 1e-9);
        }
    }
}

// A mark's opacity is 1 - age / 2.5: an age of 1 s gives 0.6 and 0.5 s gives 0.8, while at exactly
// 2.5 s the mark is gone.
TEST_F(BenchFullParticles, SplicesFadeOverTwoAndAHalfSeconds) {
    poll->cloudFreeze = true; // no write head among the strokes
    poll->splices.append({now - 1.0, 0.25f, 2.0f, 1});
    poll->splices.append({now - 2.5, 0.5f, 1.0f, 0});
    poll->splices.append({now - 0.5, 0.75f, 1.0f, 5});
    const std::vector<PaintRecord> rs = live();
    const std::vector<PaintRecord> second = with(rs, Kind::stroke, rgb(QvBenchStyle::headColor(1)), 0.6);
    ASSERT_EQ(second.size(), 1u);
    // Position 0.25 is 159.5 points into the tape, moved half a point to 780. The mark covers the
    // lowest 20 points of the tape, 346 to 366.
    EXPECT_EQ(second[0].rect, QRectF(620 + 159.5 + 0.5, 346, 0, 20));
    // An expired splice must not be recorded even as a stroke of zero opacity.
    EXPECT_TRUE(with(rs, Kind::stroke, rgb(QvBenchStyle::headColor(0)), 0.0).empty());
    EXPECT_EQ(with(rs, Kind::stroke, OvTheme::inkDim, 0.8).size(), 1u) << "head 5 in the dim ink";
}

// Engine mode 3 leaves only the first head running: the others lose their tape lines and their
// cards read "off" at 0.4 opacity, although the poll still marks all three as active. Mode 0 shows
// all three.
TEST_F(BenchFullParticles, ReadHeadsVelocityLabelAndEngineModeThree) {
    poll->cloudFreeze = true;
    // Position, velocity and active flag. The velocities cover a fast reverse, a slow forward and
    // a still head, and 0.99 puts the last label near the right edge.
    poll->heads = {QvBenchPoll::Head{0.5f, -1.0f, true}, QvBenchPoll::Head{0.2f, 0.1f, true},
                   QvBenchPoll::Head{0.99f, 0.0f, true}};
    poll->latch.headGrains = {5, 7, 9};
    for (int mode : {0, 3}) {
        SCOPED_TRACE(mode);
        poll->cloudEngineMode = mode;
        const std::vector<PaintRecord> rs = live();
        const std::vector<PaintRecord> first = with(rs, Kind::stroke, rgb(QvBenchStyle::headColor(0)));
        ASSERT_EQ(first.size(), 1u);
        // The tape line and, 3 points above the tape, the velocity line 60 points to the left.
        EXPECT_EQ(first[0].rect, QRectF(939 - 60, 301, 60, 65));
        const std::vector<PaintRecord> third = with(rs, Kind::stroke, rgb(QvBenchStyle::headColor(2)));
        if (mode == 3) {
            EXPECT_TRUE(third.empty());
            EXPECT_TRUE(texts(rs, "H2").empty());
            EXPECT_EQ(texts(rs, "off").size(), 2u);
            for (const PaintRecord& off : texts(rs, "off")) EXPECT_DOUBLE_EQ(off.opacity, 0.4);
            EXPECT_DOUBLE_EQ(only(rs, "HEAD 1").opacity, 1.0);
            EXPECT_DOUBLE_EQ(only(rs, "HEAD 3").opacity, 0.4);
            continue;
        }
        const std::vector<PaintRecord> second = with(rs, Kind::stroke, rgb(QvBenchStyle::headColor(1)));
        ASSERT_EQ(second.size(), 1u);
        EXPECT_NEAR(second[0].rect.right(), 620 + 0.2 * 638 + 30, 1e-3)
            << "velocity 0.1 draws 30 to the right";
        // Position 0.99 lies at 1251.62, too near the edge at 1258 for the label to fit beside its
        // line.
        EXPECT_NEAR(only(rs, "H3").rect.left(), 1240, kAt) << "held inside the tape";
        EXPECT_NEAR(baselineOf(only(rs, "H1"), F::f8b()), 363, kAt);
        EXPECT_TRUE(texts(rs, "off").empty());
        // Grain counts are right-aligned 8 points inside their card: 620 + 207.333 - 8 = 819.333.
        EXPECT_NEAR(only(rs, "5/32 gr").rect.right(), 819.333, kAt);
        EXPECT_NEAR(only(rs, "7/32 gr").rect.right(), 835.333 + 207.333 - 8, kAt);
    }
}

// The slot's route numbers are looked up in modTargetNames, and a target whose name belongs to a
// head outlines that head's card.
TEST_F(BenchFullParticles, TheSelectedSlotOutlinesTheCardsOfTheHeadsItReaches) {
    poll->heads = {QvBenchPoll::Head{0.1f, 0.0f, true}, QvBenchPoll::Head{0.4f, 0.0f, true},
                   QvBenchPoll::Head{0.7f, 0.0f, true}};
    poll->modTargetNames[20] = "head2Pan";
    poll->modTargetNames[21] = "resonatorStructure";
    // The head target comes second, so stopping at the first route would miss it. Slot 2 has only
    // the target that belongs to no head.
    poll->modInfo[1].routeTargets = {21, 20};
    poll->modInfo[2].routeTargets = {21};
    struct Case {
        std::optional<int> selected;
        std::size_t outlines;
    };
    // Slot 9 is an index this test gives no routes, and it must draw no outline, just as with no
    // selection.
    for (const Case c : {Case{1, 1}, Case{2, 0}, Case{std::nullopt, 0}, Case{9, 0}}) {
        const std::vector<PaintRecord> outlines = with(live(c.selected), Kind::stroke, OvTheme::bloom);
        ASSERT_EQ(outlines.size(), c.outlines);
        if (c.outlines == 1) {
            // Cards are counted from 0 and names from 1, so head2Pan belongs to card 1.
            EXPECT_EQ(outlines[0].rect, F::qRect(QvBenchFullLayout::headCard(1)));
        }
    }
}

// The radius is 2 + 4 * amplitude. Opacity is 0.25 + 0.75 * 4p(1 - p) for phase p: 0.25 at the
// ends, 1 in the middle, and at p = 0.25 it is 0.25 + 0.75 * 0.75 = 0.8125.
TEST_F(BenchFullParticles, GrainPlacesSizesColoursAndLevels) {
    struct Case {
        float position, phase, amplitude, pitch, size, head;
        QPointF centre;
        double radius, opacity;
        OvRgb colour;
    };
    const OvRgb h0 = rgb(QvBenchStyle::headColor(0)), h1 = rgb(QvBenchStyle::headColor(1));
    // Pitches 4 and 0.25 are two octaves off and are held at one, 403 and 483. Pitch 0 and below
    // has no logarithm and falls on the middle line. Head numbers are rounded, so 1.4 is head 1
    // and -0.4 is head 0, while 2.5 and -0.6 round outside the three heads and take the dim ink. A
    // position that is not a number goes to the left edge.
    const Case cases[] = {
        {0.5f, 0.5f, 1.0f, 4.0f, 0.0f, 0.0f, {939, 403}, 6, 1.0, h0},
        {0.5f, 0.5f, 0.5f, 0.25f, 0.0f, 1.4f, {939, 483}, 4, 1.0, h1},
        {0.25f, 0.0f, 1.0f, 0.0f, 0.0f, -0.4f, {779.5, 443}, 2, 0.25, h0},
        {0.75f, 0.25f, 0.0f, -2.0f, 0.0f, 2.5f, {1098.5, 443}, 2, 0.8125, OvTheme::inkDim},
        {std::nanf(""), 0.5f, 0.0f, 1.0f, 0.0f, -0.6f, {620, 443}, 2, 1.0, OvTheme::inkDim},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        poll->grainCount = 0;
        grain(0, c.position, c.phase, c.amplitude, c.pitch, c.size, c.head);
        const std::vector<PaintRecord> fills = grainFills(live());
        // Size 0 has no trail, which leaves the dot as the only clipped fill.
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_TRUE(isColour(fills[0], c.colour, c.opacity));
        EXPECT_EQ(fills[0].clip, QRectF(620, 398, 638, 90));
        EXPECT_NEAR(fills[0].rect.center().x(), c.centre.x(), 1e-3);
        EXPECT_NEAR(fills[0].rect.center().y(), c.centre.y(), 1e-3);
        EXPECT_NEAR(fills[0].rect.width(), 2 * c.radius, 1e-3);
    }
}

// At phase 1 a trail is size * 638 points long, held at 32: size 0.01 gives 6.38 and size 1
// reaches the limit. A trail well under a point, or a grain at phase 0, draws only its dot.
TEST_F(BenchFullParticles, TrailsGrowWithPhaseAndWrapAroundTheTape) {
    struct Case {
        float position, phase, size;
        double length; // 0: none
    };
    for (const Case c : {Case{0.5f, 1.0f, 1.0f, 32}, Case{0.5f, 1.0f, 0.01f, 6.38},
                         Case{0.5f, 0.5f, 0.001f, 0}, Case{0.5f, 0.0f, 1.0f, 0}}) {
        SCOPED_TRACE(c.size);
        poll->grainCount = 0;
        grain(0, c.position, c.phase, 1.0f, 1.0f, c.size, 0.0f);
        const std::vector<PaintRecord> fills = grainFills(live());
        if (c.length == 0) {
            EXPECT_EQ(fills.size(), 1u) << "the dot alone";
            continue;
        }
        ASSERT_EQ(fills.size(), 5u) << "four trail quarters, then the dot";
        const double quarter = c.length / 4;
        const double level = 0.25; // phase 1: envelope 0
        // The quarters fade away from the grain, (4 - s) / 6 of the grain's own level: 0.25 * 2/3
        // for the nearest down to 0.25 * 1/6 for the farthest.
        const double shares[] = {2.0 / 3, 1.0 / 2, 1.0 / 3, 1.0 / 6};
        for (int s = 0; s < 4; ++s) {
            const std::vector<QRectF> parts = pieces(fills[static_cast<std::size_t>(s)].path);
            // Inside the field: no copy (it would lie past the right edge, clipped).
            ASSERT_EQ(parts.size(), 1u);
            // Quarter 0 touches the grain's centre at 939 and the others follow to its left. Each
            // is 0.2 wider than its step, so it overlaps its neighbour on the right.
            EXPECT_NEAR(parts[0].left(), 939 - (s + 1) * quarter, 1e-3);
            EXPECT_NEAR(parts[0].width(), quarter + 0.2, 1e-3);
            EXPECT_TRUE(isColour(fills[static_cast<std::size_t>(s)], rgb(QvBenchStyle::headColor(0)),
                                 level * shares[s]));
        }
    }
    // Near the left edge the quarters that run past it come in again at the right edge, a tape
    // length on.
    poll->grainCount = 0;
    // The centre is 620 + 0.02 * 638 = 632.76 and the quarters are 8 points long, so the last one
    // starts at 600.76, left of the field. Its copy starts at 1238.76 and ends before 1258.
    grain(0, 0.02f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    const std::vector<PaintRecord> fills = grainFills(live());
    ASSERT_EQ(fills.size(), 5u);
    EXPECT_EQ(pieces(fills[0].path).size(), 1u) << "632.76 - 8 stays inside";
    const std::vector<QRectF> last = pieces(fills[3].path);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_LT(last[0].left(), 620);
    EXPECT_NEAR(last[1].left(), last[0].left() + 638, 1e-3);
    EXPECT_LT(last[1].right(), 1258);
}

// Grains that share a colour and level go into one path, so the number of fills depends on how
// many such groups occur and not on how many grains there are.
TEST_F(BenchFullParticles, GrainFillsAreBatchedWhateverTheirNumber) {
    const auto fillsFor = [&](int n, bool spread) {
        poll->grainCount = 0;
        for (int i = 0; i < n; ++i) {
            // Spread grains vary in phase and size and run through heads -1 to 3, which reaches
            // many groups; the others differ only in position and fall into one.
            const float f = static_cast<float>(i) / 96.0f;
            if (spread)
                grain(i, f, std::fmod(f * 7.0f, 1.0f), f, 0.5f + f, 0.05f + f / 2,
                      static_cast<float>(i % 5) - 1.0f);
            else
                grain(i, f, 0.5f, 1.0f, 1.0f, 0.1f, 1.0f);
        }
        return grainFills(live()).size();
    };
    EXPECT_EQ(fillsFor(96, false), 5u) << "one dot fill and four trail fills";
    EXPECT_EQ(fillsFor(1, false), 5u);
    // The limit is the cache's 20 dot paths plus 20 * 4 trail paths, 100 in all.
    EXPECT_LE(fillsFor(96, true), 100u);
    EXPECT_GT(fillsFor(96, true), 10u);
    // The next frame draws none of the last frame's grains.
    poll->grainCount = 0;
    // The cache outlives the frame, so paths left filled by the 96 grains before would show up
    // here.
    EXPECT_TRUE(grainFills(live()).empty());
    EXPECT_EQ(cache.grainPaths.size(), 20u);
    EXPECT_EQ(cache.grainTrailPaths.size(), 80u);
}

// The cards print the latched position and velocity, while the tape lines use the poll's current
// heads.
TEST_F(BenchFullParticles, HeadCardsAndTheLiveGrainCount) {
    poll->heads[0] = {0.3f, 0.1f, true};
    poll->latch.headGrains[0] = 12;
    // Deliberately different from the current head's 0.3 and 0.1, so the text shows which source
    // it comes from: 0.4 of an 8 s tape is 3.2 s.
    poll->latch.headPos[0] = 0.4f;
    poll->latch.headVel[0] = 0.12f;
    poll->headPanValid = {true, false, true};
    poll->headPanShown = {1.0f, 0.0f, std::nanf("")};
    // Above the largest number shown: 1000 is printed as 300.
    poll->latch.grains = 1000;
    const std::vector<PaintRecord> rs = live();
    const PaintRecord count = only(rs, "300 grains live");
    EXPECT_NEAR(count.rect.right(), 1258, kAt);
    EXPECT_NEAR(baselineOf(count, F::f9()), 501, kAt);
    EXPECT_NEAR(only(rs, "pos 3.2s  v +0.12").rect.left(), 628, kAt);
    EXPECT_NEAR(only(rs, "12/32 gr").rect.right(), 819.333, kAt);
    EXPECT_EQ(texts(rs, "off").size(), 2u) << "inactive heads";
    // Pan +1 at the bar's right end; not a number at its left end; head 2's pan is not valid.
    const std::vector<PaintRecord> first = with(rs, Kind::fill, rgb(QvBenchStyle::headColor(0)));
    ASSERT_EQ(first.size(), 2u) << "the strip and the pan marker";
    // The pan bar's middle is 65 points into the card and it reaches 57 to each side. The marker
    // is 4 wide and centred on the value: 620 + 65 + 57 - 2 = 740.
    EXPECT_EQ(first[1].rect, QRectF(620 + 65 + 57 - 2, 537, 4, 6));
    const std::vector<PaintRecord> third = with(rs, Kind::fill, rgb(QvBenchStyle::headColor(2)), 0.4);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_NEAR(third[1].rect.left(), 1050.667 + 65 - 57 - 2, 1e-3);
    // Without a valid pan the marker is left out and only the strip is filled, at the opacity of
    // an inactive head.
    EXPECT_EQ(with(rs, Kind::fill, rgb(QvBenchStyle::headColor(1)), 0.4).size(), 1u);
}

} // namespace
