// The full layout's modulation panel on the recording paint device with the text cache off: lane
// places, kind and rate labels, the phase dot, trace heights, the latched readout against the live
// contribution bars, route names and their clip, the selection, and the handful of batched fills
// and strokes a frame costs.
#include "QvBenchFullSupport.h"

#include "signalbench/QvBenchFull.h"
#include "signalbench/model/QvBenchFullLayout.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

using namespace MirelumeApp;
using namespace bench_full_test;
namespace F = QvBenchFull;
using SlotKind = QvBenchModSlotInfo::Kind;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The panel is drawn from the poll and the selected slot alone, so there is no cache to refresh
// and an edit shows in the next recording.
class BenchFullMod : public ::testing::Test {
protected:
    std::vector<PaintRecord> live(std::optional<int> selected = std::nullopt) {
        return record([&](QPainter& p) { F::drawMod(p, *poll, selected); });
    }
    QvBenchModSlotInfo& slot(int s) { return poll->modInfo[static_cast<std::size_t>(s)]; }
    // Lane tops come from the layout itself, so the other tests measure relative to them; the
    // chrome test pins the absolute places.
    static double top(int s) { return QvBenchFullLayout::modLane(s).minY(); }

    // The texts drawn inside lane s, in drawing order.
    static std::vector<PaintRecord> laneTexts(const std::vector<PaintRecord>& rs, int s) {
        // A text belongs to a lane by the centre of its rectangle, so a rectangle taller than its
        // glyphs that reaches over the lane's edge is still counted once.
        std::vector<PaintRecord> out;
        for (const PaintRecord& r : of(rs, Kind::text))
            if (r.rect.center().y() > top(s) && r.rect.center().y() < top(s) + 30) out.push_back(r);
        return out;
    }
    // The bounding boxes of the pieces of one batched shape that lie in lane s.
    static std::vector<QRectF> inLane(const PaintRecord& r, int s) {
        // The panel batches one kind of shape from several lanes into a single path, so a lane's
        // share has to be picked out piece by piece. Lanes are 30 high and 31.5 apart, which
        // leaves a gap of 1.5, so a centre cannot fall into two lanes even with both bounds
        // included.
        std::vector<QRectF> out;
        for (const QRectF& b : pieces(r.path))
            if (b.center().y() >= top(s) && b.center().y() <= top(s) + 30) out.push_back(b);
        return out;
    }

    std::unique_ptr<QvBenchPoll> poll = makePoll();
};

TEST_F(BenchFullMod, TheChromeLaysEightLanesWithZeroLines) {
    const std::vector<PaintRecord> rs = record([](QPainter& p) { F::chromeMod(p); });
    EXPECT_NEAR(only(rs, "MODULATION").rect.left(), 22, kAt);
    const std::vector<PaintRecord> lanes = with(rs, Kind::fill, OvTheme::scopeBg);
    ASSERT_EQ(lanes.size(), 8u);
    // The tops follow 302 + 31.5 * s, so lane 7 is at 522.5.
    const double tops[] = {302, 333.5, 365, 396.5, 428, 459.5, 491, 522.5};
    for (std::size_t s = 0; s < 8; ++s) EXPECT_EQ(lanes[s].rect, QRectF(22, tops[s], 540, 30)) << s;
    const PaintRecord zero = with(rs, Kind::stroke, OvTheme::cardSurface).at(0);
    const std::vector<QRectF> lines = pieces(zero.path);
    ASSERT_EQ(lines.size(), 8u);
    // A horizontal line has a bounding box of height 0. It spans 106 to 266, the same width as the
    // traces.
    EXPECT_EQ(lines[7], QRectF(106, 522.5 + 15.5, 160, 0));
}

TEST_F(BenchFullMod, KindsRatesAndNumbersPerSlot) {
    struct Case {
        SlotKind kind;
        std::int64_t shape, hits, steps;
        const char* label;
    };
    // Shape 5 is the last one used here with a name of its own; 6 and -1 fall outside the names
    // and read plain LFO. A step count of 400 is cut to 300 in the label, while the 5 hits stay as
    // they are.
    const Case cases[] = {{SlotKind::off, 0, 0, 0, "OFF"},      {SlotKind::lfo, 5, 0, 0, "S&H"},
                          {SlotKind::lfo, 6, 0, 0, "LFO"},      {SlotKind::lfo, -1, 0, 0, "LFO"},
                          {SlotKind::euclid, 0, 5, 8, "E 5/8"}, {SlotKind::euclid, 0, 5, 400, "E 5/300"},
                          {SlotKind::lfo, 0, 0, 0, "SINE"}};
    for (int s = 0; s < 7; ++s) {
        slot(s).kind = cases[s].kind;
        slot(s).shape = cases[s].shape;
        slot(s).hits = cases[s].hits;
        slot(s).steps = cases[s].steps;
        // The off slot gets a rate label as well, so the check below proves that the panel leaves
        // it out rather than that it was empty.
        slot(s).rateLabel = "1.25 Hz";
    }
    const std::vector<PaintRecord> rs = live();
    for (int s = 0; s < 7; ++s) {
        SCOPED_TRACE(s);
        const bool off = cases[s].kind == SlotKind::off;
        // The indices below rely on the drawing order within a lane: number, kind, rate, then the
        // readout. With no rate drawn, the off slot's readout moves up to index 2.
        const std::vector<PaintRecord> t = laneTexts(rs, s);
        ASSERT_GE(t.size(), 3u);
        EXPECT_EQ(t[0].text, QString::number(s + 1));
        EXPECT_NEAR(t[0].rect.left(), 28, kAt);
        EXPECT_NEAR(baselineOf(t[0], F::f10b()), top(s) + 16, kAt);
        EXPECT_TRUE(isColour(t[0], off ? OvTheme::inkFaint : OvTheme::inkPrimary));
        EXPECT_EQ(t[1].text, QString::fromUtf8(cases[s].label));
        EXPECT_NEAR(baselineOf(t[1], F::f8()), top(s) + 11, kAt);
        EXPECT_TRUE(isColour(t[1], off ? OvTheme::inkFaint : OvTheme::inkDim));
        // An off slot has no rate, and still its readout.
        EXPECT_EQ(t[2].text, off ? QStringLiteral("+0.00") : QStringLiteral("1.25 Hz"));
    }
    // Every slot, off or not, has its phase dot and its trace.
    EXPECT_EQ(pieces(with(rs, Kind::fill, OvTheme::accent).at(0).path).size(), 8u);
    // Lane 0 is off, and its trace shares the stroke of the LFO traces; only the Euclidean traces
    // have a stroke of their own.
    EXPECT_EQ(inLane(with(rs, Kind::stroke, OvTheme::inkPrimary).at(0), 0).size(), 1u)
        << "the off slot's trace";
}

TEST_F(BenchFullMod, PhaseDotStartsAtTheTopAndTurnsClockwise) {
    struct Case {
        float phase;
        double dx, dy; // from the orbit's centre (92, T + 15)
    };
    // The offsets are 8 sin(2 pi phase) across and -8 cos(2 pi phase) down. With y growing
    // downwards, phase 0 sits at the top, and 0.25 gives (8, 0), to the right, which makes the
    // turn clockwise.
    const Case cases[] = {{0.0f, 0, -8}, {0.25f, 8, 0}, {0.5f, 0, 8}, {0.75f, -8, 0}};
    for (int s = 0; s < 4; ++s) poll->modPhase[static_cast<std::size_t>(s)] = cases[s].phase;
    // Two fills use the accent colour, the phase dots first and the positive contribution bars
    // second, so index 0 picks the dots.
    const PaintRecord dots = with(live(), Kind::fill, OvTheme::accent).at(0);
    for (int s = 0; s < 4; ++s) {
        const std::vector<QRectF> d = inLane(dots, s);
        ASSERT_EQ(d.size(), 1u) << s;
        EXPECT_NEAR(d[0].center().x(), 92 + cases[s].dx, 1e-3) << s;
        EXPECT_NEAR(d[0].center().y(), top(s) + 15 + cases[s].dy, 1e-3) << s;
        EXPECT_NEAR(d[0].width(), 4.8, 1e-3);
    }
}

TEST_F(BenchFullMod, TraceHeightsByKindPolarityAndClamp) {
    struct Case {
        SlotKind kind;
        bool bipolar;
        float sample;
        double dy; // the trace's y below the lane top
    };
    // A bipolar LFO is drawn at 15 - 11.7 * v, so 1 gives 3.3 and -1 gives 26.7; 5 and -3 are
    // clamped to those ends. Otherwise the trace is at 27 - 23.4 * v, so 0 gives 27 and 1 gives
    // 3.6. The last two cases set the bipolar flag on an off and a Euclidean slot, and it has no
    // effect there.
    const Case cases[] = {{SlotKind::lfo, true, 0.0f, 15},  {SlotKind::lfo, false, 0.0f, 27},
                          {SlotKind::lfo, true, 1.0f, 3.3}, {SlotKind::lfo, false, 1.0f, 3.6},
                          {SlotKind::lfo, true, 5.0f, 3.3}, {SlotKind::lfo, true, -3.0f, 26.7},
                          {SlotKind::off, true, 0.0f, 27},  {SlotKind::euclid, true, 1.0f, 3.6}};
    for (int s = 0; s < 8; ++s) {
        slot(s).kind = cases[s].kind;
        slot(s).bipolar = cases[s].bipolar;
        // Filling the whole ring with one value makes the trace a flat line, so its top is the
        // height under test and its own height must be 0.
        poll->modTrace[static_cast<std::size_t>(s)].fill(cases[s].sample);
    }
    const std::vector<PaintRecord> rs = live();
    const PaintRecord lfo = with(rs, Kind::stroke, OvTheme::inkPrimary).at(0);
    const PaintRecord euclid = with(rs, Kind::stroke, OvTheme::bloomSoft).at(0);
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        const std::vector<QRectF> t = inLane(cases[s].kind == SlotKind::euclid ? euclid : lfo, s);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_NEAR(t[0].top(), top(s) + cases[s].dy, 1e-4);
        EXPECT_NEAR(t[0].height(), 0, 1e-4);
        EXPECT_NEAR(t[0].left(), 106, 1e-9);
        EXPECT_NEAR(t[0].right(), 266, 1e-9);
    }
    EXPECT_EQ(with(rs, Kind::stroke, OvTheme::inkPrimary).size(), 1u);
}

TEST_F(BenchFullMod, TheTraceDrawsAboutEightyPointsThatScrollWithTheData) {
    slot(0).kind = SlotKind::lfo;
    // A reference is needed so that the push further down reaches the ring the panel reads.
    QvRing& ring = poll->modTrace[0];
    // More samples than the 240 that are shown, so the trace holds pushed data over its full
    // width.
    for (int i = 0; i < 500; ++i) ring.push(static_cast<float>(i % 7) / 7.0f);
    const auto vertices = [&] {
        // The stroke holds the traces of several lanes; lane 0's is the polygon whose centre lies
        // above the top of lane 1.
        const PaintRecord r = with(live(), Kind::stroke, OvTheme::inkPrimary).at(0);
        for (const QPolygonF& poly : r.path.toSubpathPolygons())
            if (poly.boundingRect().center().y() < top(1)) return poly;
        return QPolygonF();
    };
    const QPolygonF before = vertices();
    // Age 239, the ages 1 mod 3 from 238 down to 1, age 0.
    EXPECT_EQ(before.size(), 82);
    // The oldest and the newest sample are always among the points, which pins the trace to 106
    // and 266 whatever the thinning in between.
    EXPECT_DOUBLE_EQ(before.first().x(), 106);
    EXPECT_DOUBLE_EQ(before.last().x(), 266);
    ring.push(0.5f);
    const QPolygonF after = vertices();
    // The inner points move left by one sample (160 / 239 points) as the ring scrolls.
    const double sample = 160.0 / 239;
    // A new point matches when an old one lies exactly one sample to its right at the same height.
    // After the push the kept samples are one older, so ages 1, 4, 7 become 2, 5, 8. Had the
    // thinning stuck to fixed ages, points would be three samples apart in the same places, and
    // almost none would match.
    int moved = 0;
    for (const QPointF& a : after)
        for (const QPointF& b : before)
            if (std::abs(a.x() + sample - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9) ++moved;
    // The 80 inner points should match; 78 leaves a little room for the ends.
    EXPECT_GE(moved, 78);
}

TEST_F(BenchFullMod, ReadoutIsLatchedWhileBarsFollowTheLiveValue) {
    struct Case {
        float depth, live;
        bool negative;
        double left, width;
    };
    // The bar is depth times live value, clamped to 1 either way, at 18 points for 1, from the
    // centre at 536. So 0.5 * -1 gives 9 points to the left, from 527, and 2 * 1 is held at 18. If
    // either factor is not a number the bar has width 0 and counts as positive.
    const Case cases[] = {{0.5f, -1.0f, true, 527, 9},
                          {2.0f, 1.0f, false, 536, 18},
                          {0.25f, 1.0f, false, 536, 4.5},
                          {kNaN, 1.0f, false, 536, 0},
                          {1.0f, kNaN, false, 536, 0}};
    for (int s = 0; s < 5; ++s) {
        slot(s).kind = SlotKind::lfo;
        slot(s).routeTargets = {3};
        slot(s).routeDepths = {cases[s].depth};
        poll->modValue[static_cast<std::size_t>(s)] = cases[s].live;
        // The latched value is the same in the five lanes and differs from the live ones, so a
        // readout taken from the wrong field would show.
        poll->latch.modValue[static_cast<std::size_t>(s)] = 0.42f;
    }
    poll->latch.modValue[4] = kNaN;
    const std::vector<PaintRecord> rs = live();
    EXPECT_EQ(texts(rs, "+0.42").size(), 4u) << "the latched value, not the live one";
    EXPECT_NEAR(only(rs, "\u2014").rect.right(), 296, 0.5) << "a value that is not a number";
    // Index 1, because the phase dots are the first fill in this colour.
    const PaintRecord positive = with(rs, Kind::fill, OvTheme::accent).at(1);
    const PaintRecord negative = with(rs, Kind::fill, OvTheme::grainSecond).at(0);
    const PaintRecord ticks = with(rs, Kind::stroke, OvTheme::inkFaint).at(0);
    for (int s = 0; s < 5; ++s) {
        SCOPED_TRACE(s);
        const std::vector<QRectF> bar = inLane(cases[s].negative ? negative : positive, s);
        // Lanes with a bar of width 0 must still hold one piece.
        ASSERT_EQ(bar.size(), 1u);
        EXPECT_NEAR(bar[0].left(), cases[s].left, 1e-4);
        EXPECT_NEAR(bar[0].width(), cases[s].width, 1e-4);
        EXPECT_NEAR(bar[0].top(), top(s) + 6, 1e-4);
        EXPECT_EQ(inLane(ticks, s), std::vector<QRectF>{QRectF(536.5, top(s) + 5, 0, 7)});
    }
    // A negative bar ends exactly at the centre line, so it grows leftwards from there.
    EXPECT_EQ(inLane(negative, 0).at(0).right(), 536);
}

TEST_F(BenchFullMod, RouteNamesClippedAndCountedByTheShorterList) {
    // The third target is there to be dropped: a lane has room for two routes.
    slot(0).routeTargets = {0, 51, 7};
    slot(0).routeDepths = {0.1f, 0.1f, 0.1f};
    // Both indices lie outside the names, 52 just past the end and -1 below the start, while 51 in
    // the slot above still has a name.
    slot(1).routeTargets = {52, -1};
    slot(1).routeDepths = {0.1f, 0.1f};
    slot(2).routeTargets = {4, 5};
    slot(2).routeDepths = {0.1f};
    const std::vector<PaintRecord> rs = live();
    const std::vector<PaintRecord> wells = with(rs, Kind::fill, OvTheme::cardEdgeLight, 0.5);
    ASSERT_EQ(wells.size(), 1u);
    EXPECT_EQ(inLane(wells[0], 0).size(), 2u) << "three routes show two";
    EXPECT_EQ(inLane(wells[0], 1).size(), 2u);
    EXPECT_EQ(inLane(wells[0], 2).size(), 1u) << "two targets but one depth";
    EXPECT_EQ(texts(rs, "Unknown target").size(), 2u);
    const PaintRecord first = only(rs, F::targetNames()[0]);
    EXPECT_NEAR(first.rect.left(), 306, kAt);
    EXPECT_NEAR(baselineOf(first, F::f8()), 302 + 4 + 7, kAt);
    EXPECT_TRUE(first.clipped);
    // The clip ends at 306 + 206 = 512, short of 518, where a full negative bar begins, so a long
    // name cannot run into the bars.
    EXPECT_EQ(first.clip, QRectF(306, 303, 206, 13));
    EXPECT_TRUE(isColour(first, OvTheme::inkPrimary));
}

TEST_F(BenchFullMod, TheSelectedLaneIsHighlightedAndNamesItsDestinations) {
    for (int s = 0; s < 8; ++s) {
        // A different target per lane means that a name's colour can be traced back to one lane.
        slot(s).routeTargets = {s};
        slot(s).routeDepths = {0.5f};
    }
    const std::vector<PaintRecord> rs = live(2);
    const std::vector<PaintRecord> fill = with(rs, Kind::fill, OvTheme::bloom, 0.07);
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_EQ(fill[0].rect, QRectF(22, 365, 540, 30));
    const std::vector<PaintRecord> outline = with(rs, Kind::stroke, OvTheme::bloom);
    ASSERT_EQ(outline.size(), 1u);
    // The outline is inset by half a point on each side, so a pen 1 wide stays inside the lane's
    // rectangle.
    EXPECT_EQ(outline[0].rect, QRectF(22.5, 365.5, 539, 29));
    EXPECT_EQ(outline[0].penWidth, 1);
    EXPECT_TRUE(isColour(only(rs, F::targetNames()[2]), OvTheme::bloomSoft));
    EXPECT_TRUE(isColour(only(rs, F::targetNames()[3]), OvTheme::inkPrimary));

    // 8 is the first index past the last lane; it and -1 must behave like no selection.
    for (std::optional<int> none : {std::optional<int>{}, std::optional<int>{8}, std::optional<int>{-1}}) {
        const std::vector<PaintRecord> plain = live(none);
        EXPECT_TRUE(with(plain, Kind::fill, OvTheme::bloom, 0.07).empty());
        EXPECT_TRUE(with(plain, Kind::text, OvTheme::bloomSoft).empty());
    }
}

TEST_F(BenchFullMod, AFrameCostsAtMostSevenBatchedShapesBesidesTheSelection) {
    for (int s = 0; s < 8; ++s) {
        // The input is chosen so that no batch stays empty: both kinds for the two trace strokes,
        // and depths of both signs, giving contributions of 0.25 and -0.25, for the two bar fills.
        slot(s).kind = s % 2 == 0 ? SlotKind::lfo : SlotKind::euclid;
        slot(s).routeTargets = {s, s + 8};
        slot(s).routeDepths = {0.5f, -0.5f};
        poll->modValue[static_cast<std::size_t>(s)] = 0.5f;
        for (int i = 0; i < 300; ++i) poll->modTrace[static_cast<std::size_t>(s)].push(std::sin(0.1f * i));
    }
    for (std::optional<int> selected : {std::optional<int>{}, std::optional<int>{4}}) {
        const std::vector<PaintRecord> rs = live(selected);
        const std::size_t shapes = of(rs, Kind::fill).size() + of(rs, Kind::stroke).size();
        // The seven are four fills, the dots, the route wells and the positive and negative bars,
        // and three strokes, the two trace colours and the centre ticks. A selection adds its fill
        // and its outline.
        EXPECT_EQ(shapes, selected ? 9u : 7u);
    }
}

} // namespace
