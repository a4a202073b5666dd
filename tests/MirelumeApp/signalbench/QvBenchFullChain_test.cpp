// The full layout's signal-flow panel on the recording paint device with the text cache off: the
// chrome's boxes, cards, captions and wires, and the live layer from crafted poll states (silent
// stages, the limiter tracing the output, bar and hold edges, the knee flash, trace vertices, the
// bloom return and its readout), drawn with a fixed number of fills and strokes.
#include "QvBenchFullSupport.h"

#include "signalbench/QvBenchFull.h"
#include "signalbench/QvBenchFullCache.h"
#include "signalbench/model/QvBenchFullChainGeometry.h"

#include <array>
#include <numbers>

namespace {

using namespace MirelumeApp;
using namespace bench_full_test;
namespace F = QvBenchFull;
namespace G = QvBenchFullChainGeometry;

const QString kMinusInf = QStringLiteral("\u2014\u221E");
const QString kDash = QStringLiteral("\u2014");

class BenchFullChain : public ::testing::Test {
protected:
    // The body runs after the member initialisers, so both now and poll are already set here.
    BenchFullChain() { poll->lastTickTime = now; }

    // Refreshes the cache before drawing, as drawChain takes the cached texts from it. A test that
    // alters the readback must also raise readbackRevision, or the old lines are drawn again.
    std::vector<PaintRecord> live() {
        cache.refresh(*poll);
        return record([&](QPainter& p) { F::drawChain(p, *poll, now, cache); });
    }

    // A stage with signal: levels, latched readouts and, with `scope`, a smoothed sine window.
    void activate(QvBenchStage stage, float displayDb = -12, bool scope = true) {
        // The meter and the latch get matching levels, so bar and number agree: at -12 dB the hold
        // is -9, the RMS -18 and the crest 6.
        const std::size_t s = benchIndex(stage);
        poll->level[s].peak = 0.25f;
        poll->meter[s].displayDb = displayDb;
        poll->meter[s].holdDb = displayDb + 3;
        poll->rmsShownDb[s] = displayDb - 6;
        poll->latch.peakDb[s] = displayDb;
        poll->latch.rmsDb[s] = displayDb - 6;
        poll->latch.crestDb[s] = 6;
        // Without a scope the stage has levels but no trace points of its own, which lets a test
        // show where a drawn trace came from.
        if (!scope) return;
        poll->scopeCount[s] = 512;
        QvScopeSmoother& smooth = poll->scopeSmooth[s];
        smooth.isQuiet = false;
        // The follower equals the sine's amplitude, and the trace then just fills its well: the
        // 0.5 peak is drawn 13 above the centre line, at the well's top edge. That matches a gain
        // of 2.
        smooth.follower.value = 0.5f;
        for (std::size_t i = 0; i < smooth.points.size(); ++i)
            smooth.points[i] =
                0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * static_cast<double>(i) / 48));
    }

    // Qt skips a fill or stroke of an empty shape, so records are found by what they are, not by
    // their place. The rows' peak bars are the only clipped fills (the gradient over the panel).
    static std::vector<PaintRecord> peakRows(const std::vector<PaintRecord>& rs) {
        std::vector<PaintRecord> out;
        for (const PaintRecord& r : of(rs, Kind::fill))
            if (r.clipped) out.push_back(r);
        return out;
    }
    // The bloom return's strokes, at any opacity: the arc, then the arrow head.
    static std::vector<PaintRecord> bloomStrokes(const std::vector<PaintRecord>& rs) {
        std::vector<PaintRecord> out;
        // Opacity is left out of the match because the arc's varies with the feedback, from 0.4 to
        // 1.
        for (const PaintRecord& r : of(rs, Kind::stroke))
            if (r.color.red() == OvTheme::bloom.r && r.color.green() == OvTheme::bloom.g) out.push_back(r);
        return out;
    }

    double now = 50.0;
    std::unique_ptr<QvBenchPoll> poll = makePoll();
    QvBenchFullCache cache;
};

TEST_F(BenchFullChain, TheChromeDrawsBoxesCardsCaptionsAndWiresInSignalOrder) {
    const std::vector<PaintRecord> rs = record([](QPainter& p) { F::chromeChain(p); });
    EXPECT_NEAR(only(rs, "SIGNAL FLOW").rect.left(), 22, kAt);
    EXPECT_NEAR(only(rs, "peak / rms \u00B7 dBFS   |   select a source below to inspect").rect.right(), 1258,
                kAt);
    for (const char* group : {"INPUT", "SOURCES", "TEXTURE", "EFFECTS", "OUTPUT"})
        EXPECT_NEAR(baselineOf(only(rs, group), F::f10b()), 75, kAt) << group;
    EXPECT_EQ(texts(rs, "PEAK").size(), 10u);
    EXPECT_EQ(texts(rs, "RMS").size(), 10u);
    EXPECT_EQ(texts(rs, "+").size(), 2u);
    // The caption is centred on the second summing node, whose ring is checked at the same x of
    // 760 below.
    EXPECT_NEAR(only(rs, "MIX").rect.center().x(), 760, kAt);

    ASSERT_EQ(with(rs, Kind::stroke, OvTheme::bloom, 0.7).size(), 1u) << "the OUTPUT box's outline";
    EXPECT_EQ(with(rs, Kind::stroke, OvTheme::bloom, 0.7)[0].path.boundingRect(), QRectF(1022, 60, 228, 174));
    const std::vector<PaintRecord> grid = with(rs, Kind::stroke, OvTheme::cardEdgeLight, 0.5);
    ASSERT_EQ(grid.size(), 1u);
    const std::vector<QRectF> lines = pieces(grid[0].path);
    // Three level lines on each of ten cards. The meter well is 35 high for 60 dB, so 24 dB is 14
    // pixels: 100.5, 114.5, 128.5.
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[0], QRectF(111, 100.5, 23, 0)) << "0 dBFS on the input card";
    EXPECT_EQ(lines[1], QRectF(111, 114.5, 23, 0)) << "-24 dBFS";
    EXPECT_EQ(lines[2], QRectF(111, 128.5, 23, 0)) << "-48 dBFS";

    // The ten wires, then the nodes' rings between wires 7 and 8.
    const std::vector<PaintRecord> bloom = with(rs, Kind::stroke, OvTheme::bloom);
    // Ten wires and one path holding both node rings share this colour and opacity. The rings come
    // at index 7, so the loop below steps over that entry from the eighth wire on.
    ASSERT_EQ(bloom.size(), 11u);
    const std::vector<QRectF> nodes = pieces(bloom[7].path);
    ASSERT_EQ(nodes.size(), 2u) << "the summing nodes";
    EXPECT_NEAR(nodes[0].center().x(), 510, 1e-6);
    EXPECT_NEAR(nodes[1].center().x(), 760, 1e-6);
    // Every wire with an arrow ends in three extra points: one wing, the tip again, the other
    // wing. The first runs down from (136, 147) to (136, 155), then adds (133, 151), the tip and
    // (139, 151). The third and sixth have just two points, as they stop at a summing node without
    // an arrow.
    const std::array<std::vector<QPointF>, 10> wires{{
        {{136, 147}, {136, 155}, {133, 151}, {136, 155}, {139, 151}},
        {{242, 187}, {260, 187}, {260, 115}, {280, 115}, {276, 112}, {280, 115}, {276, 118}},
        {{492, 115}, {510, 115}},
        {{492, 187}, {510, 187}, {510, 115}, {530, 115}, {526, 112}, {530, 115}, {526, 118}},
        {{636, 147}, {636, 155}, {633, 151}, {636, 155}, {639, 151}},
        {{742, 115}, {760, 115}},
        {{742, 187}, {760, 187}, {760, 115}, {780, 115}, {776, 112}, {780, 115}, {776, 118}},
        {{886, 147}, {886, 155}, {883, 151}, {886, 155}, {889, 151}},
        {{992, 187}, {1010, 187}, {1010, 115}, {1030, 115}, {1026, 112}, {1030, 115}, {1026, 118}},
        {{1136, 147}, {1136, 155}, {1133, 151}, {1136, 155}, {1139, 151}},
    }};
    for (std::size_t w = 0; w < wires.size(); ++w) {
        const QPainterPath& path = bloom[w < 7 ? w : w + 1].path;
        ASSERT_EQ(path.elementCount(), static_cast<int>(wires[w].size())) << "wire " << w + 1;
        for (int e = 0; e < path.elementCount(); ++e)
            EXPECT_EQ(QPointF(path.elementAt(e)), wires[w][static_cast<std::size_t>(e)]) << "wire " << w + 1;
    }
}

TEST_F(BenchFullChain, EverySilentStageReadsSilentAndMinusInfinity) {
    const std::vector<PaintRecord> rs = live();
    // The stage captions are picked out by place, 7 in from the card's left edge and with the
    // baseline 13 below its top, so the check needs no list of their names.
    for (QvBenchStage s : kBenchAllStages) {
        const QvBenchRect card = G::card(s);
        for (const PaintRecord& r : rs) {
            if (r.kind == Kind::text && std::abs(r.rect.left() - (card.minX() + 7)) < 0.01 &&
                std::abs(baselineOf(r, F::f9b()) - (card.minY() + 13)) < 0.01) {
                EXPECT_TRUE(isColour(r, OvTheme::inkDim)) << r.text.toStdString();
            }
        }
    }
    // Ten cards less the delay, which says "no tap" instead.
    EXPECT_EQ(texts(rs, "silent").size(), 9u);
    const PaintRecord noTap = only(rs, "no tap");
    // The delay card starts at x 780; its trace well is inset by 7 and 67 wide, so the text is
    // centred 33.5 further on.
    EXPECT_NEAR(noTap.rect.center().x(), 780 + 7 + 33.5, kAt);
    EXPECT_TRUE(isColour(noTap, OvTheme::inkDim));
    // Together with the three dashes this accounts for all twenty readouts, ten PEAK and ten RMS:
    // 9 + 8 infinities and 3 dashes.
    EXPECT_EQ(texts(rs, kMinusInf).size(), 9u + 8u) << "PEAK on nine cards, RMS on eight";
    const std::vector<PaintRecord> dashes = texts(rs, kDash);
    ASSERT_EQ(dashes.size(), 3u) << "the input's RMS and both delay readouts";
    // Records keep the drawing order, so the input's dash comes first. It ends 7 inside the card's
    // right edge at 242.
    EXPECT_NEAR(dashes[0].rect.right(), 235, kAt);
    for (const PaintRecord& r : rs) EXPECT_FALSE(r.text.startsWith("crest")) << r.text.toStdString();
    EXPECT_NEAR(only(rs, "hold \u2014\u221E").rect.left(), 1037, kAt);
    EXPECT_NEAR(baselineOf(only(rs, "GR n/a"), F::f7()), 142, kAt) << "the limiter's readback line";
    only(rs, "instr mode");
    EXPECT_TRUE(with(rs, Kind::stroke, OvTheme::inkPrimary).empty()) << "no trace";
    // Each row's gradient is filled even when no bar is up; the clip made from the bars is then
    // empty, so nothing of it shows.
    ASSERT_EQ(peakRows(rs).size(), 2u);
    EXPECT_TRUE(peakRows(rs)[0].clip.isEmpty()) << "no bars";
}

TEST_F(BenchFullChain, TheLimiterCardTracesTheOutputWithItsOwnMeter) {
    activate(QvBenchStage::output, -12);
    // The limiter gets levels but no scope, so the trace in its well can only be the output's.
    activate(QvBenchStage::limiter, -6, false);
    const std::vector<PaintRecord> rs = live();
    const std::vector<PaintRecord> groupA = with(rs, Kind::stroke, OvTheme::inkPrimary);
    ASSERT_EQ(groupA.size(), 1u);
    const std::vector<QRectF> traces = pieces(groupA[0].path);
    ASSERT_EQ(traces.size(), 2u) << "the limiter's well and the output's";
    EXPECT_NEAR(traces[0].left(), 1037, 1e-9);
    // The two card rows are 72 apart, which is why the same trace appears at 105 and again at 177.
    EXPECT_NEAR(traces[0].top(), 105, 1e-6) << "the row-0 well holds the same trace";
    EXPECT_NEAR(traces[1].top(), 177, 1e-6);
    EXPECT_NEAR(traces[0].height(), traces[1].height(), 1e-9);
    EXPECT_TRUE(groupA[0].clipped);
    // Both output cards belong to the first trace group, so the strokes of the other two groups
    // are empty and never reach the device.
    EXPECT_TRUE(with(rs, Kind::stroke, OvTheme::bloomSoft).empty() &&
                with(rs, Kind::stroke, OvTheme::grainPrimary).empty());

    const std::vector<PaintRecord> rows = peakRows(rs);
    ASSERT_EQ(rows.size(), 2u);
    // The clip's top edge is the bar's level. At -6 dB it lies 3.5 pixels below the well's top at
    // 100, since 60 dB take 35 pixels.
    EXPECT_NEAR(rows[0].clip.top(), G::cardDbY(-6, G::meterWell(QvBenchStage::limiter)), 1e-6)
        << "the limiter's own bar in row 0";
    EXPECT_NEAR(rows[1].clip.top(), G::cardDbY(-12, G::meterWell(QvBenchStage::output)), 1e-6);
    // This value identifies the limiter's peak because it appears once. -12.0 would not do: it is
    // both the output's peak and the limiter's RMS.
    only(rs, "\u22126.0");
    EXPECT_EQ(texts(rs, "crest 6.0").size(), 2u);
    // Of the ten cards, the two active ones and the delay drop out.
    EXPECT_EQ(texts(rs, "silent").size(), 7u) << "neither output card reads silent";
}

// Levels map linearly from 0 dB at the well's top to -60 at its bottom and stop there: +6 stays at
// y 100, -80 at 135, and -30 falls halfway at 117.5. A hold mark needs a level strictly above -60.
TEST_F(BenchFullChain, BarsStopAtTheWellEdgesAndHoldsNeedAboveMinus60) {
    struct Case {
        float displayDb, holdDb;
        double top;
        bool hold;
    };
    const QvBenchRect well = G::meterWell(QvBenchStage::resA); // y 100 ... 135
    for (const Case k : {Case{-60, -60, 135, false}, Case{-80, -60, 135, false}, Case{-60, -59, 135, true},
                         Case{6, 6, 100, true}, Case{-30, -70, 117.5, true}}) {
        SCOPED_TRACE(k.displayDb);
        poll = makePoll();
        activate(QvBenchStage::resA, k.displayDb, false);
        // Set after activate, which would otherwise leave the hold 3 dB above the bar.
        poll->meter[benchIndex(QvBenchStage::resA)].holdDb = k.holdDb;
        const std::vector<PaintRecord> rs = live();
        const std::vector<PaintRecord> rows = peakRows(rs);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_NEAR(rows[0].clip.top(), k.top, 1e-6);
        EXPECT_NEAR(rows[0].clip.bottom(), well.maxY(), 1e-6);
        EXPECT_NEAR(rows[0].clip.left(), well.minX(), 1e-6);
        EXPECT_NEAR(rows[0].clip.width(), 8, 1e-6);
        const std::vector<PaintRecord> holdFill = with(rs, Kind::fill, OvTheme::inkPrimary);
        // With no mark to draw the fill is empty and Qt drops it, so an absent record counts as
        // zero holds.
        const std::vector<QRectF> holds = holdFill.empty() ? std::vector<QRectF>{} : pieces(holdFill[0].path);
        EXPECT_EQ(holds.size(), k.hold ? 1u : 0u);
        if (k.hold && !holds.empty()) {
            // The mark never sits below the bar: a bar at -30 with a hold of -70 puts it at -30.
            // It is drawn from one pixel above that level, at 116.5, and is 10 wide against the
            // bar's 8.
            const float h = std::max(k.displayDb, k.holdDb);
            EXPECT_NEAR(holds[0].top(), G::cardDbY(h, well) - 1, 1e-6);
            EXPECT_NEAR(holds[0].width(), 10, 1e-6);
        }
    }

    poll = makePoll();
    activate(QvBenchStage::delay, -6, false);
    const std::vector<PaintRecord> delay = live();
    EXPECT_TRUE(peakRows(delay).at(0).clip.isEmpty()) << "the delay draws no bars";
    // The delay's readouts stay dashes although it was given levels: its own two and the silent
    // input's RMS make three.
    EXPECT_EQ(texts(delay, kDash).size(), 3u);
}

TEST_F(BenchFullChain, TheKneeFlashesBothOutputCardsForAQuarterSecond) {
    activate(QvBenchStage::limiter, -1, false);
    activate(QvBenchStage::output, -1, false);
    // The limit is exclusive, so an age of exactly 0.25 is already off. 50 and 49.75 are exact in
    // binary, so rounding cannot tip that case either way.
    for (const double age : {0.0, 0.2, 0.25, 0.3}) {
        SCOPED_TRACE(age);
        poll->lastKneeTime = now - age;
        const std::vector<PaintRecord> rs = live();
        const bool on = age < 0.25;
        const std::vector<PaintRecord> flash = with(rs, Kind::fill, OvTheme::accent, 0.12);
        ASSERT_EQ(flash.size(), on ? 1u : 0u);
        if (on) {
            // One rectangle spans both cards and the gap between them: 64 + 8 + 64 = 136 high,
            // from y 83 to 219.
            EXPECT_EQ(flash[0].path.boundingRect(), QRectF(1030, 83, 212, 136));
        }
        const std::vector<PaintRecord> peaks = texts(rs, "\u22121.0");
        ASSERT_EQ(peaks.size(), 2u);
        for (const PaintRecord& r : peaks) {
            EXPECT_TRUE(isColour(r, on ? OvTheme::accent : OvTheme::inkPrimary));
            EXPECT_NEAR(r.rect.right(), 1235, kAt);
        }
    }
}

TEST_F(BenchFullChain, TracesTakeEverySecondPointAndTheLast) {
    const QRectF well(37, 105, 67, 26);
    struct Case {
        std::size_t points;
        int vertices;
    };
    // The last point is added only if the step of two misses it. Five points give 0, 2 and 4; six
    // give 0, 2, 4 and 5; 192 give 96 even ones and number 191, so 97. A single point makes no
    // line.
    for (const Case k : {Case{0, 0}, Case{1, 0}, Case{2, 2}, Case{5, 3}, Case{6, 4}, Case{192, 97}}) {
        std::vector<float> v(k.points, 0.1f);
        QPainterPath path;
        F::addSparkTrace(path, v, 2.0f, well);
        EXPECT_EQ(path.elementCount(), k.vertices) << k.points;
        if (k.vertices > 0) {
            EXPECT_NEAR(path.elementAt(0).x, 37, 1e-9);
            EXPECT_NEAR(path.elementAt(path.elementCount() - 1).x, 104, 1e-9);
            // The well's centre line is y 118 and half its height is 13, so 0.1 at gain 2 is drawn
            // at 115.4.
            EXPECT_NEAR(path.elementAt(0).y, 118 - 0.2 * 13, 1e-6);
        }
    }
    QPainterPath clamped;
    // The -5 has an odd index and is skipped, leaving the first and last values. The limit of 1.1
    // puts both at y 103.7, slightly above the well's top at 105, so the live layer's clip has to
    // cut such peaks.
    const std::vector<float> wild{5.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()};
    F::addSparkTrace(clamped, wild, 1.0f, well);
    ASSERT_EQ(clamped.elementCount(), 2);
    EXPECT_NEAR(clamped.elementAt(0).y, 118 - 1.1 * 13, 1e-9);
    EXPECT_NEAR(clamped.elementAt(1).y, 118 - 1.1 * 13, 1e-9) << "NaN counts as +1.1";

    activate(QvBenchStage::cloud);
    activate(QvBenchStage::resB);
    const std::vector<PaintRecord> rs = live();
    EXPECT_EQ(with(rs, Kind::stroke, OvTheme::bloomSoft).at(0).path.elementCount(), 97)
        << "group B: resonator B";
    EXPECT_EQ(with(rs, Kind::stroke, OvTheme::grainPrimary).at(0).path.elementCount(), 97)
        << "group C: the cloud";

    // Only the quiet flag changes; the scope count and the points stay as they were, so the flag
    // alone suppresses the trace.
    poll->scopeSmooth[benchIndex(QvBenchStage::cloud)].isQuiet = true;
    const std::vector<PaintRecord> quiet = live();
    EXPECT_TRUE(with(quiet, Kind::stroke, OvTheme::grainPrimary).empty());
    EXPECT_EQ(texts(quiet, "silent").size(), 7u) << "a quiet trace leaves its well empty, without text";
}

TEST_F(BenchFullChain, TheBloomReturnFollowsTheFeedback) {
    for (const float fb : {0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 4.0f}) {
        SCOPED_TRACE(fb);
        poll->feedbackShown = fb;
        const std::vector<PaintRecord> rs = live();
        // The expected strength is the feedback held to 0 ... 1, with NaN as 0. It drives the
        // arc's opacity from 0.4 to 1, its width from 1 to 3 and the dots' opacity.
        const double f = std::isnan(fb) ? 0 : std::min(fb, 1.0f);
        const std::vector<PaintRecord> bloom = bloomStrokes(rs);
        ASSERT_EQ(bloom.size(), 2u);
        const PaintRecord arc = bloom[0];
        EXPECT_TRUE(isColour(arc, OvTheme::bloom, 0.4 + 0.6 * f));
        EXPECT_NEAR(arc.penWidth, 1 + 2 * f, 1e-9);
        // The return runs right to left, starting under the cloud's column at x 636 and ending
        // under the input's at 136.
        EXPECT_EQ(QPointF(arc.path.elementAt(0)), QPointF(636, 236));
        EXPECT_EQ(QPointF(arc.path.elementAt(arc.path.elementCount() - 1)), QPointF(136, 236));
        const PaintRecord head = bloom[1];
        EXPECT_TRUE(isColour(head, OvTheme::bloom));
        ASSERT_EQ(head.path.elementCount(), 3);
        EXPECT_EQ(QPointF(head.path.elementAt(0)), QPointF(133, 241));
        EXPECT_EQ(QPointF(head.path.elementAt(1)), QPointF(136, 236));
        EXPECT_EQ(QPointF(head.path.elementAt(2)), QPointF(140, 240));
        const std::vector<PaintRecord> dots = with(rs, Kind::fill, OvTheme::bloomSoft, f);
        // At zero feedback the dots would be fully transparent and no fill is recorded, while the
        // arc and its head are still drawn.
        ASSERT_EQ(dots.size(), f > 0 ? 1u : 0u);
        if (f > 0) {
            const std::vector<QRectF> each = pieces(dots[0].path);
            // Six dots are spaced evenly by a sixth of the curve's parameter, so the second is at
            // 0.5 + 1/6. The first, at 0.5, lies midway between the ends: (636 + 136) / 2 = 386.
            ASSERT_EQ(each.size(), 6u);
            // now 50: t = 17.5, so the first dot sits at u = 0.5 of the cubic's parameter.
            EXPECT_NEAR(each[0].center().x(), 386, 1e-6);
            EXPECT_NEAR(each[0].center().y(), 255.5, 1e-6);
            EXPECT_NEAR(each[0].width(), 3, 1e-6);
            const QPointF second = F::bloomPoint(0.5 + 1.0 / 6);
            EXPECT_NEAR(each[1].center().x(), second.x(), 1e-6);
        }
    }
}

TEST_F(BenchFullChain, TheBloomReadoutClampsToTheLabelRange) {
    struct Case {
        float bloom;
        const char* percent;
    };
    // The percentage is held to -120 ... 300, and infinity ends at the upper limit.
    for (const Case k : {Case{0.42f, "42"}, Case{4.0f, "300"}, Case{-2.0f, "\u2212120"}, Case{0, "0"},
                         Case{std::numeric_limits<float>::infinity(), "300"}}) {
        // The latch revision is not raised here and the text must still change, so this readout
        // cannot come from texts cached under that revision.
        poll->latch.bloom = k.bloom;
        const QString text = QStringLiteral("BLOOM FEEDBACK  ") + QString::fromUtf8(k.percent) +
                             QStringLiteral("% \u00B7 CLOUD \u2192 EXCITATION");
        const PaintRecord r = only(live(), text);
        EXPECT_NEAR(r.rect.left(), 790, kAt);
        EXPECT_NEAR(baselineOf(r, F::f9()), 256, kAt);
        EXPECT_TRUE(isColour(r, OvTheme::bloomSoft));
    }
}

// The live layer gathers each kind of shape across all cards: three live cards and ten make the
// same fills and strokes. (A silent frame asks for the same ones too, but Qt skips those whose
// shape is empty before they reach a paint device.)
TEST_F(BenchFullChain, ThreeOrTenLiveCardsMakeTheSameFillsAndStrokes) {
    const std::vector<PaintRecord> silent = live();
    EXPECT_EQ(of(silent, Kind::fill).size(), 2u) << "the rows' gradients, clipped to nothing";
    EXPECT_EQ(of(silent, Kind::stroke).size(), 2u) << "the bloom arc and its head";

    // Feedback above zero brings the dots, and a knee 0.1 s old is still within the flash time, so
    // each optional shape is present in both frames.
    poll->feedbackShown = 0.8f;
    poll->lastKneeTime = now - 0.1;
    // One stage from each trace group, so all three group strokes are already there with three
    // cards.
    for (QvBenchStage s : {QvBenchStage::resA, QvBenchStage::resB, QvBenchStage::cloud}) activate(s, -3);
    const std::vector<PaintRecord> three = live();
    for (QvBenchStage s : kBenchAllStages) activate(s, -3);
    poll->scopeCount[benchIndex(QvBenchStage::input)] = 0; // the poller never fills the input's scope
    poll->readback.exciterMode = 6;
    // Without a new revision the cache would keep the old mode line and "FX in" would not appear.
    ++poll->readbackRevision;
    const std::vector<PaintRecord> ten = live();
    EXPECT_EQ(of(three, Kind::fill).size(), 6u) << "flash, two peak rows, rms, holds, dots";
    EXPECT_EQ(of(three, Kind::stroke).size(), 5u) << "three trace groups, arc, head";
    EXPECT_EQ(of(ten, Kind::fill).size(), 6u);
    EXPECT_EQ(of(ten, Kind::stroke).size(), 5u);
    only(ten, "FX in");
    EXPECT_EQ(texts(ten, "crest 6.0").size(), 9u) << "every live card but the delay";
    only(ten, "level only");
    // The level of -3 plus the 3 dB that activate adds for the hold.
    only(ten, "hold 0.0");
}

} // namespace
