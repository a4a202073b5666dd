// The compact layout on a recording paint device (what is filled, stroked and written where, in
// which colour and opacity) with the text cache off, and on QImages for the raster's pixels and the
// pictures under build/pictures/: the chrome's texts and renders, the chain's meters, readouts,
// wires and bloom return, the timeline's note spans, the lanes, voices, steps, spectrum and footer,
// and a frame's batching of shapes into a fixed number of fills and strokes.
#include "signalbench/QvBenchCompact.h"
#include "signalbench/QvBenchCompactChrome.h"
#include "signalbench/QvBenchStyle.h"
#include "signalbench/QvBenchTextCache.h"
#include "signalbench/QvBenchTimelineRaster.h"
#include "signalbench/model/QvBenchDiag.h"
#include "signalbench/model/QvBenchPoll.h"
#include "kit/OvColor.h"

#include "KitPictures.h"
#include "KitTestApp.h"
#include "RecordingPaintDevice.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace MirelumeApp;
using MirelumeTest::PaintRecord;
using MirelumeTest::RecordingPaintDevice;
using Kind = PaintRecord::Kind;

// The poll gets null pointers and default-constructed sources, so nothing feeds it readings. A
// test writes the poll's fields itself and then draws, which is why the expected numbers below can
// be worked out by hand.
std::unique_ptr<QvBenchPoll> makePoll() {
    return std::make_unique<QvBenchPoll>(nullptr, nullptr, nullptr, QvBenchModSource{}, QvBenchPluginSource{},
                                         QvBenchTelemetrySource{});
}

// Sets just the kind and the polarity; the other fields of the slot keep their defaults.
QvBenchModSlotInfo slot(QvBenchModSlotInfo::Kind kind, bool bipolar) {
    QvBenchModSlotInfo info;
    info.kind = kind;
    info.bipolar = bipolar;
    return info;
}

bool sameRgb(const QColor& a, OvRgb b) { return a.red() == b.r && a.green() == b.g && a.blue() == b.b; }
// The alpha compared is the colour's own alpha times the painter's opacity, so a shape matches
// whichever of the two carries its transparency. With the default of 1.0 a translucent shape in
// the same ink doesn't match: the knee flash at 0.14 is not found by a search for plain accent
// fills.
bool isColour(const PaintRecord& r, OvRgb c, qreal alpha = 1.0) {
    return sameRgb(r.color, c) && std::abs(r.color.alphaF() * r.opacity - alpha) < 0.01;
}

// A stage with signal: peak and rms bars, a hold tick, a wire and a latched readout.
void activate(QvBenchPoll& poll, int i, float displayDb = -12, float latched = -6) {
    // With the defaults a stage shows -12 dB, holds at -9, has its rms at -18 and a latched
    // readout of -6. The hold sits 3 dB above the display value, so a display value above -3.5
    // already gives a tick in the hot colour, whose limit is -0.5 dB.
    const std::size_t s = static_cast<std::size_t>(i);
    poll.level[s].peak = 0.5f;
    poll.meter[s].displayDb = displayDb;
    poll.meter[s].holdDb = displayDb + 3;
    poll.rmsShownDb[s] = displayDb - 6;
    poll.wireDb[s] = displayDb;
    poll.latch.peakDb[s] = latched;
}

class BenchCompact : public ::testing::Test {
protected:
    // The poll, the raster and the geometries are member initialisers, so they exist before this
    // body runs. Publishing a null text cache makes texts reach the recording device as text
    // records, which the searches by string depend on. The tick time of 10.0 is the frame's "now":
    // knee ages, note positions and the feedback dots in the tests are counted from it.
    BenchCompact() {
        MirelumeTest::kitApp();
        QvBenchTextCache::publish(nullptr, false);
        poll->lastTickTime = 10.0;
    }

    // The painter lives in an inner scope so that painting has ended before the records are
    // returned, and the device is declared outside it because a painter must not outlive its
    // device.
    std::vector<PaintRecord> record(const std::function<void(QPainter&)>& draw, QSizeF size = {880, 540}) {
        RecordingPaintDevice device(static_cast<int>(size.width()), static_cast<int>(size.height()));
        {
            QPainter p(&device);
            draw(p);
        }
        return device.records;
    }
    // Draws the live layer without the chrome, so texts such as the delay's label are missing
    // here. The raster is the fixture's own and keeps its image between calls: a test that changes
    // the history must change historyPushCount too, or the next frame shows the old picture.
    std::vector<PaintRecord> frame(QSizeF size = {880, 540}) {
        return record([&](QPainter& p) { QvBenchCompact::draw(p, size, *poll, raster, nullptr); }, size);
    }
    std::vector<PaintRecord> chrome(QSizeF size) {
        return record([&](QPainter& p) { QvBenchCompact::drawChrome(p, size); }, size);
    }

    // Matches the whole string, not a part of it, and keeps the drawing order. Several tests rely
    // on that order when they take the n-th match as belonging to a certain column or row.
    static std::vector<PaintRecord> texts(const std::vector<PaintRecord>& rs, const QString& text) {
        std::vector<PaintRecord> out;
        for (const PaintRecord& r : rs)
            if (r.kind == Kind::text && r.text == text) out.push_back(r);
        return out;
    }
    // Keeps the drawing order as well. Shapes batched into one path come back as a single record
    // whose rect encloses them together, so tests check the outer edges of such a batch rather
    // than its members.
    static std::vector<PaintRecord> with(const std::vector<PaintRecord>& rs, Kind kind, OvRgb c,
                                         qreal alpha = 1.0) {
        std::vector<PaintRecord> out;
        for (const PaintRecord& r : rs)
            if (r.kind == kind && isColour(r, c, alpha)) out.push_back(r);
        return out;
    }
    // The baseline a direct text record was drawn at.
    static qreal baselineOf(const PaintRecord& r, const QvBenchFont& font) {
        return r.rect.top() + QFontMetricsF(font.font).ascent();
    }

    // The three geometries are for 880 x 540, the default size of record() and frame(). A test
    // that draws at another size has to make its own.
    std::unique_ptr<QvBenchPoll> poll = makePoll();
    QvBenchTimelineRaster raster;
    QvBenchChainGeometry chain = QvBenchChainGeometry::make(880, 540);
    QvBenchTimelineGeometry timeline = QvBenchTimelineGeometry::make(880, 540);
    QvBenchBottomGeometry bottom = QvBenchBottomGeometry::make(880, 540);
};

// ---- chrome ----

TEST_F(BenchCompact, TheChromeSetsItsTextsByWidth) {
    const std::vector<PaintRecord> wide = chrome({440, 540});
    const std::vector<PaintRecord> narrow = chrome({439, 540});
    ASSERT_EQ(texts(wide, "SIGNAL BENCH").size(), 1u);
    const PaintRecord title = texts(wide, "SIGNAL BENCH")[0];
    EXPECT_NEAR(title.rect.left(), 88, 0.01);
    EXPECT_NEAR(baselineOf(title, QvBenchCompact::fTitle()), 27, 0.01);
    EXPECT_EQ(texts(wide, "\u221224").size(), 1u);
    EXPECT_TRUE(texts(narrow, "\u221224").empty());
    const qreal t1Wide = texts(wide, "T1").at(0).rect.height(),
                t1Narrow = texts(narrow, "T1").at(0).rect.height();
    EXPECT_GT(t1Wide, t1Narrow) << "T1 is set in the 9-point font from 440 points on";
    for (const char* s : {"0", "DLY", "NOTE", "CHN", "GRN", "\u22128s", "now"})
        EXPECT_EQ(texts(narrow, s).size(), 1u) << s;
    const PaintRecord now = texts(wide, "now")[0];
    EXPECT_NEAR(now.rect.right(), 440 - 8, 0.01) << "now ends at the plot's right edge";
    EXPECT_TRUE(isColour(texts(wide, "DLY")[0], OvTheme::bloom));
}

// The heights and widths are chosen to lose one group at a time: 540 has the full set, 250 loses
// the spectrum wells, 140 loses the whole bottom area, and a width of 38 loses the field box with
// its centre line, leaving the grid as the one stroke in that colour.
TEST_F(BenchCompact, TheChromeDropsBottomWellsByHeight) {
    // 880 x 540: lane wells, voice and step wells, spectrum and field wells and the centre line.
    const std::vector<PaintRecord> full = chrome({880, 540});
    // Counts fills that start no higher than 2 points above the given top. Wells of one group
    // share a path, so the result is a number of batches and not of wells.
    const auto bottomFills = [](const std::vector<PaintRecord>& rs, double top) {
        int n = 0;
        for (const PaintRecord& r : rs) n += r.kind == Kind::fill && r.rect.top() >= top - 2;
        return n;
    };
    EXPECT_EQ(bottomFills(full, bottom.y), 3);
    EXPECT_EQ(with(full, Kind::stroke, OvTheme::cardSurface).size(), 2u)
        << "the grid and the field's centre line";
    const QvBenchBottomGeometry shortB = QvBenchBottomGeometry::make(880, 250);
    EXPECT_EQ(bottomFills(chrome({880, 250}), shortB.y), 2) << "no spectrum wells";
    const QvBenchBottomGeometry flat = QvBenchBottomGeometry::make(880, 140);
    // The added 0.01 moves the limit to 1.99 points above the bottom area, so a fill that starts
    // exactly 2 points above it is not counted.
    EXPECT_EQ(bottomFills(chrome({880, 140}), flat.y + 0.01), 0) << "no bottom wells at all";
    const std::vector<PaintRecord> slim = chrome({38, 300});
    EXPECT_EQ(with(slim, Kind::stroke, OvTheme::cardSurface).size(), 1u) << "no field box, no centre line";
}

// The layer holds one image, not one per size. In the sequence 880, 700, 700, 880 the repeated 700
// is served from the held image, but going back to 880 renders again, which makes three. The
// diagnostics have to arrive at the same count.
TEST_F(BenchCompact, TheChromeRendersOncePerSizeAndRatio) {
    QvBenchCompactChrome layer;
    QvBenchDiag diag(
        QvBenchDiagSetup{true, [] { return std::uint64_t{0}; }, 0.001, [] { return 0.0; }, 0.0, {}});
    for (QSizeF s : {QSizeF(880, 540), QSizeF(700, 420), QSizeF(700, 420), QSizeF(880, 540)})
        layer.image(s, 1, &diag);
    EXPECT_EQ(layer.renders(), 3);
    EXPECT_EQ(diag.chromeRenders, 3);
    const QImage& two = layer.image({880, 540}, 2, &diag);
    EXPECT_EQ(layer.renders(), 4) << "a new pixel ratio renders again";
    // The image is sized in device pixels: 880 x 540 at a ratio of 2 gives 1760 x 1080.
    EXPECT_EQ(two.size(), QSize(1760, 1080));
    QvBenchCompactChrome quiet;
    QvBenchDiag off(QvBenchDiagSetup{});
    quiet.image({880, 540}, 1, &off);
    EXPECT_EQ(off.chromeRenders, 0) << "diagnostics off count nothing";
}

// ---- raster ----

TEST_F(BenchCompact, TheRasterColoursItsRows) {
    // Fills the ring with the value before pushing it, so the sampled column doesn't depend on
    // what the ring held before.
    const auto newest = [](QvRing& ring, float v) {
        ring.fill(v);
        ring.push(v);
    };
    struct Case {
        int row;
        float sample;
        QRgb rgb;
    };
    // Rows 0 to 7 are stages, row 8 is gain reduction and the rows from 9 on are heads. The pairs
    // sit on the limits. Gain reduction of 0.05 dB is still background while 0.06 jumps to about a
    // quarter of the full colour; 1.5 dB is halfway to the full colour reached at 3 dB, for
    // instance red (10 + 223) / 2 = 116.5, rounded to 117. A head at 0.02 is background and at
    // 0.021 about a sixth of the way. Levels above 0 dB and head values above 1 clamp.
    const Case cases[] = {
        {0, -54.0f, qRgb(10, 11, 13)}, {0, -27.0f, qRgb(88, 69, 41)},  {3, 0.0f, qRgb(223, 106, 60)},
        {7, 6.0f, qRgb(223, 106, 60)}, {8, -0.05f, qRgb(10, 11, 13)},  {8, -0.06f, qRgb(63, 35, 25)},
        {8, -1.5f, qRgb(117, 59, 37)}, {8, -3.0f, qRgb(223, 106, 60)}, {9, 0.02f, qRgb(10, 11, 13)},
        {9, 0.021f, qRgb(45, 31, 28)}, {9, 1.0f, qRgb(217, 130, 101)}, {9, 2.0f, qRgb(217, 130, 101)},
        {10, -1.0f, qRgb(10, 11, 13)},
    };
    for (const Case& k : cases) {
        // Each case has a fresh poll and a fresh raster, so no image from an earlier case can be
        // returned in place of a new one.
        auto p = makePoll();
        QvRing& ring = k.row < 8    ? p->timelineStage[static_cast<std::size_t>(k.row)]
                       : k.row == 8 ? p->timelineGR
                                    : p->timelineHead[static_cast<std::size_t>(k.row - 9)];
        newest(ring, k.sample);
        p->historyPushCount = 1;
        QvBenchTimelineRaster r;
        const QImage& image = r.render(*p);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.format(), QImage::Format_RGBX8888);
        // 480 columns of 4 bytes make 1920, so the rows have no padding. The loop below reads the
        // fourth byte of each pixel directly, because this format expects it to be 255.
        EXPECT_EQ(image.bytesPerLine(), 1920);
        // Column 479 is the newest sample. The mask removes the alpha byte, so the comparison is
        // on red, green and blue alone.
        EXPECT_EQ(image.pixel(479, k.row) & 0xFFFFFF, k.rgb & 0xFFFFFF)
            << "row " << k.row << " sample " << k.sample << " got " << std::hex << image.pixel(479, k.row);
        for (int y = 0; y < 12; ++y) {
            const uchar* line = image.constScanLine(y);
            for (int x = 0; x < 480; ++x) ASSERT_EQ(line[4 * x + 3], 255);
        }
    }
}

TEST_F(BenchCompact, TheRasterMapsColumnsAndKeepsItsImageBetweenPushes) {
    const std::vector<PaintRecord> none; // the stale history: stage rings at -120, the rest at 0
    // The reference may point at an image the next render changes, so what is needed later, the
    // cache key, is copied out before that.
    const QImage& stale = raster.render(*poll);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 480; x += 7) ASSERT_EQ(stale.pixel(x, y) & 0xFFFFFF, qRgb(10, 11, 13) & 0xFFFFFF);
    const qint64 key = stale.cacheKey();
    EXPECT_EQ(raster.render(*poll).cacheKey(), key) << "same push count, same image";
    EXPECT_EQ(raster.rebuilds(), 1);

    // Newest at column 479, one push older per column; a 4-sample ring repeats its oldest at the left.
    QvRing& out = poll->timelineStage[7];
    for (int k = 0; k < 3; ++k) out.push(-120.0f);
    out.push(0.0f);
    // With a ring of four and the pushes 1, 0, 0, 0, the zeros take columns 479, 478 and 477 and
    // the oldest sample lands on 480 - 4 = 476. The columns further left have no sample of their
    // own and repeat that 1, down to column 0.
    poll->timelineHead[0] = QvRing(4);
    for (float a : {1.0f, 0.0f, 0.0f, 0.0f}) poll->timelineHead[0].push(a);
    poll->historyPushCount = 5;
    const QImage& moved = raster.render(*poll);
    EXPECT_EQ(raster.rebuilds(), 2);
    EXPECT_NE(moved.cacheKey(), key);
    EXPECT_EQ(moved.pixel(479, 7) & 0xFFFFFF, qRgb(223, 106, 60) & 0xFFFFFF);
    EXPECT_EQ(moved.pixel(478, 7) & 0xFFFFFF, qRgb(10, 11, 13) & 0xFFFFFF);
    EXPECT_EQ(moved.pixel(476, 9) & 0xFFFFFF, qRgb(217, 130, 101) & 0xFFFFFF) << "the oldest of four";
    EXPECT_EQ(moved.pixel(0, 9) & 0xFFFFFF, qRgb(217, 130, 101) & 0xFFFFFF) << "repeated to the left";
    EXPECT_EQ(moved.pixel(477, 9) & 0xFFFFFF, qRgb(10, 11, 13) & 0xFFFFFF);

    // The raster decides by the push count and doesn't compare samples. Code that changes a ring
    // without moving the count gets the old image, and a moved count costs a rebuild even when the
    // samples are the same.
    poll->historyPushCount = 6;
    raster.render(*poll);
    EXPECT_EQ(raster.rebuilds(), 3) << "a new count rebuilds even with unchanged samples";
}

// ---- chain ----

TEST_F(BenchCompact, TheKneeFlashesOnLimiterAndOutputForAQuarterSecond) {
    // Column 0 is the control: it is live and shows the same -6 as the limiter and the output, but
    // its readout must stay in the primary ink while theirs turn accent.
    for (int i : {0, 8, 9}) activate(*poll, i);
    struct Case {
        double knee;
        bool flash;
    };
    // With now at 10.0 the ages are 0.1, 0.24 and 0.25 seconds, and one far in the past. The limit
    // itself no longer flashes. Both 9.75 and the difference 0.25 are exact in binary, so this
    // case really tests the boundary.
    for (const Case k : {Case{9.9, true}, Case{9.76, true}, Case{9.75, false}, Case{-1e300, false}}) {
        poll->lastKneeTime = k.knee;
        const std::vector<PaintRecord> rs = frame();
        const std::vector<PaintRecord> flashes = with(rs, Kind::fill, OvTheme::accent, 0.14);
        ASSERT_EQ(flashes.size(), k.flash ? 2u : 0u) << k.knee;
        if (k.flash) {
            EXPECT_NEAR(flashes[0].rect.left(), chain.columnLeft(8), 0.01);
            EXPECT_NEAR(flashes[1].rect.left(), chain.columnLeft(9), 0.01);
            EXPECT_NEAR(flashes[0].rect.height(), chain.height - 14, 0.01);
        }
        for (int i : {0, 8, 9}) {
            const std::vector<PaintRecord> readout = texts(rs, "\u22126");
            ASSERT_EQ(readout.size(), 3u);
            const bool accent = k.flash && i != 0;
            // The three readouts come in drawing order, so column 0 is match 0 and columns 8 and 9
            // are matches 1 and 2, which is i - 7.
            EXPECT_TRUE(isColour(readout[static_cast<std::size_t>(i == 0 ? 0 : i - 7)],
                                 accent ? OvTheme::accent : OvTheme::inkPrimary))
                << "column " << i << " knee " << k.knee;
        }
    }
}

TEST_F(BenchCompact, ReadoutsShowMinusInfinityForSilenceAndTinyLatches) {
    // A latched number alone is not enough for a readout. The seven columns without signal show
    // the infinity text in the faint ink although -6 is latched for them, and the two live ones
    // show it in the primary ink because their latch is below the range or not a number.
    poll->latch.peakDb.fill(-6.0f); // numbers latched, but only column 2 and 3 are live
    activate(*poll, 2, -12, -101.0f);
    activate(*poll, 3, -12, std::nanf(""));
    const std::vector<PaintRecord> rs = frame();
    const std::vector<PaintRecord> inf = texts(rs, "\u2014\u221E");
    ASSERT_EQ(inf.size(), 9u) << "nine readouts: the delay column has none";
    int primary = 0, faint = 0;
    for (const PaintRecord& r : inf) {
        primary += isColour(r, OvTheme::inkPrimary);
        faint += isColour(r, OvTheme::inkFaint);
    }
    EXPECT_EQ(primary, 2);
    EXPECT_EQ(faint, 7);
    // The match index equals the column here, since columns 0 and 1 also draw the infinity text
    // before it. From column 6 on the two would differ by one, as the delay column draws no
    // readout.
    EXPECT_NEAR(inf[2].rect.center().x(), chain.columnCentre(2), 0.01);
    EXPECT_TRUE(texts(rs, "\u22126").empty());
    // Live labels: nine (no delay), the limiter's in bloom, active ones dim.
    EXPECT_TRUE(isColour(texts(rs, "LIM").at(0), OvTheme::bloom));
    EXPECT_TRUE(isColour(texts(rs, "A").at(0), OvTheme::inkDim));
    EXPECT_TRUE(isColour(texts(rs, "CLD").at(0), OvTheme::inkFaint));
    for (const char* s : {"IN", "EXC IN", "A", "B", "DRY", "CLD", "REV", "LIM", "OUT"})
        EXPECT_EQ(texts(rs, s).size(), 1u) << s;
    EXPECT_TRUE(texts(rs, "DLY").empty()) << "the delay's label is chrome";
}

TEST_F(BenchCompact, HoldTicksAreNormalUpToMinusHalfADecibelAndHotAbove) {
    struct Case {
        float display, hold;
        int normal, hot;
    };
    // The tick sits at the larger of display and hold. So -101 with a hold of -30 draws a tick
    // without bars, -101 with -60 draws neither, and -0.3 with a hold of -10 is hot because of the
    // display value. Exactly -0.5 is still normal.
    for (const Case k : {Case{-101, -30, 1, 0}, Case{-101, -60, 0, 0}, Case{-20, -0.5f, 1, 0},
                         Case{-20, -0.4f, 0, 1}, Case{-0.3f, -10, 0, 1}}) {
        poll->meter[4].displayDb = k.display;
        poll->meter[4].holdDb = k.hold;
        const std::vector<PaintRecord> rs = frame();
        // A tick is recognised by its height of 1.5 points, because other fills may use the same
        // ink.
        const auto ticks = [&](OvRgb c) {
            int n = 0;
            for (const PaintRecord& r : with(rs, Kind::fill, c)) n += std::abs(r.rect.height() - 1.5) < 0.01;
            return n;
        };
        EXPECT_EQ(ticks(OvTheme::inkPrimary), k.normal) << k.display << " " << k.hold;
        EXPECT_EQ(ticks(OvTheme::accent), k.hot) << k.display << " " << k.hold;
        // The peak bars are found as a clipped fill that starts at the top of the meter area: the
        // gradient's box begins there whatever the level is.
        int gradient = 0;
        for (const PaintRecord& r : rs)
            gradient += r.kind == Kind::fill && r.clipped && r.rect.top() == chain.meterTop;
        EXPECT_EQ(gradient, k.display >= -100 ? 1 : 0) << "no bars below -100 dB";
    }
    poll->meter[4].displayDb = -20;
    poll->meter[4].holdDb = -30;
    const std::vector<PaintRecord> rs = frame();
    const std::vector<PaintRecord> tick = with(rs, Kind::fill, OvTheme::inkPrimary);
    ASSERT_FALSE(tick.empty());
    EXPECT_NEAR(tick[0].rect.top(), chain.dbY(-20) - 1, 0.01) << "the larger of display and hold";
    EXPECT_NEAR(tick[0].rect.width(), 2 * chain.barWidth + 4, 0.01);
}

TEST_F(BenchCompact, WiresLeaveEveryColumnButTheOutput) {
    // At 0 dB the stage sets its wire to full opacity, its hold to 3 dB, which gives a hot tick,
    // and its rms to -6 dB. The other wires stay at their resting opacity of 0.15.
    activate(*poll, 6, -0.0f);
    const std::vector<PaintRecord> rs = frame();
    std::vector<PaintRecord> wires;
    for (const PaintRecord& r : rs)
        if (r.kind == Kind::stroke && sameRgb(r.color, OvTheme::accent)) wires.push_back(r);
    ASSERT_EQ(wires.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        const PaintRecord& w = wires[static_cast<std::size_t>(i)];
        EXPECT_NEAR(w.rect.left(), chain.columnCentre(i) + chain.barWidth + 2, 0.01);
        EXPECT_NEAR(w.rect.right(), chain.columnCentre(i + 1) - chain.barWidth - 2, 0.01);
        EXPECT_NEAR(w.color.alphaF(), i == 6 ? 1.0 : 0.15, 0.01) << i;
    }
    // The delay column: bars and a tick, no live label and no readout.
    const std::vector<PaintRecord> ticks = with(rs, Kind::fill, OvTheme::accent);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_NEAR(ticks[0].rect.center().x(), chain.columnCentre(6), 0.01);
    EXPECT_EQ(with(rs, Kind::fill, OvTheme::inkDim).size(), 1u) << "its rms bar";
    for (const PaintRecord& r : rs)
        if (r.kind == Kind::text) {
            EXPECT_GT(std::abs(r.rect.center().x() - chain.columnCentre(6)), 1) << r.text.toStdString();
        }
}

TEST_F(BenchCompact, TheBloomReturnFollowsTheFeedback) {
    // The curve runs from the cloud, column 5, back to column 1 on the right to left path, 13
    // points above the chain's lower edge.
    const QPointF from(chain.columnCentre(5), chain.y + chain.height - 13),
        to(chain.columnCentre(1), from.y());
    EXPECT_EQ(QvBenchCompact::bloomCurvePoint(from, to, 11, 0), from);
    EXPECT_EQ(QvBenchCompact::bloomCurvePoint(from, to, 11, 1), to);
    const QPointF mid = QvBenchCompact::bloomCurvePoint(from, to, 11, 0.5);
    EXPECT_NEAR(mid.x(), (from.x() + to.x()) / 2, 1e-9);
    // Both control points lie 11 points below their end of the curve, with y growing downwards. At
    // t = 0.5 they weigh 3/8 each, so the dip is 0.75 x 11 = 8.25 points.
    EXPECT_NEAR(mid.y(), from.y() + 8.25, 1e-9);
    const QPointF quarter = QvBenchCompact::bloomCurvePoint(from, to, 11, 0.25);
    EXPECT_NEAR(quarter.x(), from.x() + (to.x() - from.x()) * 0.15625, 1e-9)
        << "the cubic's parameter, not length";

    struct Case {
        float feedback;
        qreal opacity;
        int dots;
    };
    // Zero and NaN leave the curve at its resting opacity of 0.3 without dots, and 2 is clamped to
    // 1. The dots share one fill, so the expected count is one record, not four.
    for (const Case k : {Case{0, 0.3, 0}, Case{std::nanf(""), 0.3, 0}, Case{1, 1.0, 1}, Case{2, 1.0, 1}}) {
        poll->feedbackShown = k.feedback;
        const std::vector<PaintRecord> rs = frame();
        const std::vector<PaintRecord> curve = with(rs, Kind::stroke, OvTheme::bloom, k.opacity);
        ASSERT_EQ(curve.size(), 1u) << k.feedback;
        EXPECT_NEAR(curve[0].rect.left(), to.x(), 0.5);
        EXPECT_NEAR(curve[0].rect.right(), from.x(), 0.5);
        const std::vector<PaintRecord> dots = with(rs, Kind::fill, OvTheme::bloomSoft, k.opacity);
        EXPECT_EQ(static_cast<int>(dots.size()), k.dots) << k.feedback;
    }
    // now 10: 0.35 x 10 = 3.5, so the dots sit at t = 0.5, 0.75, 0, 0.25 with radius 2.3.
    const std::vector<PaintRecord> dots = with(frame(), Kind::fill, OvTheme::bloomSoft);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_NEAR(dots[0].rect.left(), QvBenchCompact::bloomCurvePoint(from, to, 11, 0.75).x() - 2.3, 1e-6)
        << "the dot nearest the exciter sits at t = 0.75";
    EXPECT_NEAR(dots[0].rect.right(), from.x() + 2.3, 1e-6) << "and one at t = 0, on the cloud";
}

TEST_F(BenchCompact, BloomAndGrainTextsClampTheirIntegers) {
    struct Case {
        float bloom;
        int grains;
        bool frozen;
        const char* bloomText;
        const char* grainText;
        OvRgb grainInk;
    };
    for (const Case k : {Case{4.5f, 1000, false, "BLOOM 300%", "300 grains", OvTheme::inkDim},
                         Case{0.42f, 37, true, "BLOOM 42%", "37 grains \u00B7 FREEZE", OvTheme::freeze},
                         Case{-0.05f, -3, false, "BLOOM \u22125%", "\u22123 grains", OvTheme::inkDim}}) {
        poll->latch.bloom = k.bloom;
        poll->latch.grains = k.grains;
        poll->cloudFreeze = k.frozen;
        const std::vector<PaintRecord> rs = frame();
        ASSERT_EQ(texts(rs, k.bloomText).size(), 1u) << k.bloomText;
        const PaintRecord b = texts(rs, k.bloomText)[0];
        EXPECT_NEAR(b.rect.left(), 8 + 6 * chain.pitch(), 0.02);
        EXPECT_TRUE(isColour(b, OvTheme::bloomSoft));
        ASSERT_EQ(texts(rs, k.grainText).size(), 1u) << k.grainText;
        const PaintRecord g = texts(rs, k.grainText)[0];
        EXPECT_NEAR(g.rect.center().x(), timeline.plotX + timeline.plotWidth / 2, 0.01);
        EXPECT_TRUE(isColour(g, k.grainInk));
        EXPECT_EQ(texts(rs, "GR n/a").size(), 1u);
    }
}

// ---- timeline ----

TEST_F(BenchCompact, NoteSpansMapTimeAndPitch) {
    // The plot is 842 points wide and shows 8 seconds, so with now at 10 it covers 2 to 10 and a
    // second takes 105.25 points. The low and high lines are the tops of the lowest and the
    // highest span, c - 4 apart.
    const double right = timeline.plotX + timeline.plotWidth, c = timeline.noteBandHeight;
    const double low = timeline.y + c - 3, high = timeline.y + 1;
    struct Case {
        int note;
        double t0;
        std::optional<double> t1;
        int velocity;
        QvNoteSource source;
        bool drawn;
        double left, width, top;
        OvRgb ink;
        qreal alpha;
    };
    // Note 60 lies a quarter and 70 half of the way up, as on a linear scale from 50 to 90, while
    // 30 and 100 rest on its ends. A span without an end runs to now; one that ended at 1.9 has
    // left the plot; one of no length is still 2 points wide; one from 0 to 5 is cut at the left
    // edge and keeps 3 of the 8 seconds. Velocity 127 is opaque and 1 gives 0.4 + 0.6 / 127, but 0
    // stands for a fixed 0.85.
    const Case cases[] = {
        {60, 9.0, std::nullopt, 127, QvNoteSource::midi, true, right - 842.0 / 8, 842.0 / 8,
         low - (c - 4) / 4, OvTheme::accent, 1.0},
        {30, 1.0, 1.9, 0, QvNoteSource::autoPlayer, false, 0, 0, 0, OvTheme::bloomSoft, 0.85},
        {30, 6.0, 6.0, 0, QvNoteSource::autoPlayer, true, right - 842.0 / 2, 2, low, OvTheme::bloomSoft,
         0.85},
        {100, 0.0, 5.0, 0, QvNoteSource::midi, true, timeline.plotX, 842.0 * 3 / 8, high, OvTheme::accent,
         0.85},
        {70, 8.0, 9.0, 1, QvNoteSource::unknown, true, right - 842.0 / 4, 842.0 / 8, low - (c - 4) / 2,
         OvTheme::bloomSoft, 0.4 + 0.6 / 127},
    };
    for (const Case& k : cases) {
        poll->notes.count = 1;
        poll->notes.buffer[0] = QvNoteSpan{k.note, k.t0, k.t1, k.velocity, k.source};
        const std::vector<PaintRecord> rs = frame();
        std::vector<PaintRecord> spans;
        // The height of 2.5 points tells a span from other fills in the same ink and opacity.
        for (const PaintRecord& r : with(rs, Kind::fill, k.ink, k.alpha))
            if (std::abs(r.rect.height() - 2.5) < 0.01) spans.push_back(r);
        ASSERT_EQ(spans.size(), k.drawn ? 1u : 0u) << k.note << " " << k.t0;
        if (!k.drawn) continue;
        EXPECT_NEAR(spans[0].rect.left(), k.left, 0.01) << k.note;
        EXPECT_NEAR(spans[0].rect.width(), k.width, 0.01) << k.note;
        EXPECT_NEAR(spans[0].rect.top(), k.top, 0.01) << k.note;
    }
}

// ---- lower half ----

TEST_F(BenchCompact, LanesDrawTracesDialsAndOff) {
    // A lane is 3 points shorter than the pitch. The test needs the middle of lane 0, where a
    // bipolar zero lies, and the floor of lane 1, where a unipolar zero lies.
    const double laneH = bottom.lanePitch - 3, mid0 = bottom.y + 1 + laneH / 2,
                 floor1 = bottom.y + bottom.lanePitch + laneH;
    poll->modInfo[0] = slot(QvBenchModSlotInfo::Kind::lfo, true);
    poll->modInfo[1] = slot(QvBenchModSlotInfo::Kind::lfo, false);
    poll->modInfo[2] = slot(QvBenchModSlotInfo::Kind::euclid, true);
    std::vector<PaintRecord> rs = frame();
    // Both LFO lanes are stroked as one path, so the top edge of the single record comes from lane
    // 0 and the bottom edge from lane 1. The Euclid lane has its own ink and therefore its own
    // record.
    std::vector<PaintRecord> lfo = with(rs, Kind::stroke, OvTheme::inkPrimary, 0.85);
    ASSERT_EQ(lfo.size(), 1u);
    EXPECT_NEAR(lfo[0].rect.top(), mid0, 0.01) << "bipolar zero sits on the middle line";
    EXPECT_NEAR(lfo[0].rect.bottom(), floor1, 0.01) << "unipolar zero sits on the floor";
    EXPECT_NEAR(lfo[0].rect.left(), bottom.x + 10, 0.01);
    EXPECT_NEAR(lfo[0].rect.right(), bottom.x + 10 + bottom.leftWidth - 40, 0.01);
    const std::vector<PaintRecord> euclid = with(rs, Kind::stroke, OvTheme::bloomSoft, 0.85);
    ASSERT_EQ(euclid.size(), 1u);
    EXPECT_NEAR(euclid[0].rect.top(), bottom.y + 2 * bottom.lanePitch + laneH, 0.01)
        << "a Euclid lane stands on its floor";
    // Three of the eight slots are set, which leaves five lanes marked off.
    EXPECT_EQ(texts(rs, "off").size(), 5u);
    EXPECT_TRUE(isColour(texts(rs, "1").at(0), OvTheme::inkDim));
    EXPECT_TRUE(isColour(texts(rs, "8").at(0), OvTheme::inkFaint));
    const std::vector<PaintRecord> dials = with(rs, Kind::stroke, OvTheme::cardEdgeLight);
    ASSERT_EQ(dials.size(), 1u);
    EXPECT_NEAR(dials[0].rect.height(), 2 * bottom.lanePitch + 12, 0.01) << "three dials of radius 6";

    // Beyond +-1 (and NaN) the bipolar trace is clamped; phase 0 puts the dot at twelve o'clock.
    poll->modTrace[0].fill(5.0f);
    poll->modTrace[0].push(-5.0f);
    poll->modTrace[0].push(std::nanf(""));
    // Switching lanes 1 and 2 off leaves lane 0 alone in the stroke, so its box gives the limits
    // of the clamped trace: 0.85 of half the lane height on each side of the middle.
    poll->modInfo[1].kind = QvBenchModSlotInfo::Kind::off;
    poll->modInfo[2].kind = QvBenchModSlotInfo::Kind::off;
    rs = frame();
    lfo = with(rs, Kind::stroke, OvTheme::inkPrimary, 0.85);
    ASSERT_EQ(lfo.size(), 1u);
    EXPECT_NEAR(lfo[0].rect.top(), mid0 - 0.85 * laneH / 2, 0.01);
    EXPECT_NEAR(lfo[0].rect.bottom(), mid0 + 0.85 * laneH / 2, 0.01);
    const std::vector<PaintRecord> dot = with(rs, Kind::fill, OvTheme::accent);
    ASSERT_EQ(dot.size(), 1u);
    // The dial's centre is 8 points inside the lane's right edge and the dot sits on its rim, 6
    // points, the radius, above the middle of the pitch.
    EXPECT_NEAR(dot[0].rect.center().x(), bottom.x + bottom.leftWidth - 8, 0.01);
    EXPECT_NEAR(dot[0].rect.center().y(), bottom.y + bottom.lanePitch / 2 - 6, 0.01);

    // A one-sample ring draws a single point; lanes of pitch 4 have no dials.
    poll->modTrace[0] = QvRing(1);
    rs = frame();
    lfo = with(rs, Kind::stroke, OvTheme::inkPrimary, 0.85);
    for (const PaintRecord& r : lfo) EXPECT_EQ(r.rect.width(), 0);
    const QSizeF small(880, 279); // bottom height 32: lane pitch 4
    ASSERT_NEAR(QvBenchBottomGeometry::make(small.width(), small.height()).lanePitch, 4, 0.01);
    EXPECT_TRUE(with(frame(small), Kind::stroke, OvTheme::cardEdgeLight).empty());
}

TEST_F(BenchCompact, TracesDecimateOnAbsoluteIndices) {
    // 392 points of lane: at most 196 vertices, so 240 samples keep every second absolute index.
    // Whatever the ring has scrolled by, the interior vertices sit on those indices only.
    const double laneX = 18, laneW = 392;
    ASSERT_EQ(QvBenchCompact::traceStride(240, laneW), 2);
    // There is at most one vertex for two points of width. 100 points allow 50 vertices, and 240 /
    // 50 = 4.8 rounds up to a stride of 5. Ten samples over 400 points would fit without thinning,
    // but the stride does not go below 2.
    EXPECT_EQ(QvBenchCompact::traceStride(240, 100), 5);
    EXPECT_EQ(QvBenchCompact::traceStride(10, 400), 2) << "never every sample";
    // Three consecutive push counts scroll the ring by one sample each, so the kept samples would
    // change parity if they were chosen by position in the ring; the trace would then shimmer as
    // it scrolls. With 100 pushes the ring of 240 is not yet filled and part of its absolute
    // indices are negative.
    for (int pushes : {600, 601, 602, 100}) {
        QvRing ring(240);
        for (int i = 0; i < pushes; ++i) ring.push(std::sin(0.37f * static_cast<float>(i)));
        QPainterPath path;
        QvBenchCompact::addTrace(path, ring, laneX, laneW, 0, 14, true);
        ASSERT_GE(path.elementCount(), 3);
        EXPECT_DOUBLE_EQ(path.elementAt(0).x, laneX);
        EXPECT_DOUBLE_EQ(path.elementAt(path.elementCount() - 1).x, laneX + laneW);
        int interior = 0;
        for (int e = 1; e + 1 < path.elementCount(); ++e) {
            // Turns a vertex's x back into its place in the ring, 0 for the oldest to 239 for the
            // newest, and then into the number of the push, where the newest is pushes - 1.
            const long long j = std::llround((path.elementAt(e).x - laneX) / laneW * 239);
            const long long absolute = pushes - 1 - (239 - j);
            // The remainder of a negative number is negative or zero in C++, for example -139 % 2
            // is -1. Adding 2 and taking the remainder again gives 1, so odd indices are
            // recognised on both sides of zero.
            EXPECT_EQ(((absolute % 2) + 2) % 2, 0) << pushes << " vertex " << e;
            ++interior;
        }
        // Places 1 to 238 lie between the two end vertices, and half of them have the right
        // parity, whichever parity that is for this push count.
        EXPECT_EQ(interior, 119) << pushes;
    }
    QvRing one(1);
    QPainterPath single;
    QvBenchCompact::addTrace(single, one, laneX, laneW, 0, 14, true);
    EXPECT_EQ(single.elementCount(), 1) << "one sample: only the starting point";
}

TEST_F(BenchCompact, VoiceRowsShowNamesEnergyAndGates) {
    poll->voiceCount = 3;
    poll->voices[0] = {0, 4, 60, true};
    poll->voices[1] = {1, 0, 62, false}; // never struck
    poll->voices[2] = {2, 9, 64, false};
    // The fourth voice is gated and has the highest energy, so drawing it by mistake would show:
    // the widest bar would reach 1.0 of the width instead of 0.9 and the bars would end a row
    // lower.
    poll->voices[3] = {3, 9, 67, true}; // beyond the count
    poll->voiceEnergyShown = {0.5f, 0.9f, 0.02f, 1.0f};
    const std::vector<PaintRecord> rs = frame();
    EXPECT_TRUE(isColour(texts(rs, "C4").at(0), OvTheme::inkPrimary));
    EXPECT_TRUE(isColour(texts(rs, "E4").at(0), OvTheme::inkFaint)) << "energy 0.02 is faint";
    const std::vector<PaintRecord> dashes = texts(rs, "\u2014");
    ASSERT_EQ(dashes.size(), 2u);
    EXPECT_TRUE(isColour(dashes[0], OvTheme::inkPrimary)) << "generation 0 names nothing, yet it rings";
    EXPECT_TRUE(isColour(dashes[1], OvTheme::inkFaint));
    const std::vector<PaintRecord> gated = with(rs, Kind::fill, OvTheme::accent);
    ASSERT_EQ(gated.size(), 1u);
    EXPECT_NEAR(gated[0].rect.top(), bottom.y + 7 - 2.5, 0.01) << "only the live gated row";
    const std::vector<PaintRecord> bars = with(rs, Kind::fill, OvTheme::bloom);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_NEAR(bars[0].rect.width(), 0.9 * (bottom.rightWidth - 36), 0.01) << "the widest live bar";
    // Rows are 14 points apart with their centre at 7, and a bar extends 2 points from the centre.
    // The box ends in row 2, so even an energy of 0.02 draws its bar.
    EXPECT_NEAR(bars[0].rect.bottom(), bottom.y + 2 * 14 + 7 + 2, 0.01) << "rows 0 to 2 only";
}

TEST_F(BenchCompact, TheStepStripShowsTheRegistersLength) {
    const double cell = bottom.rightWidth / 16;
    struct Case {
        std::uint32_t reg;
        std::int32_t mode;
        bool running;
        int cells; // cells in the idle colour's box, 0 for none
        bool current;
    };
    // Builds a register word: the pattern in the low 16 bits, one bit for each step, the current
    // step from bit 16, a flag in bit 20 and the length from bit 24. The step has to stay below
    // 16, or it would run into the flag.
    const auto word = [](int length, int step, std::uint32_t pattern) {
        return (1u << 20) | (static_cast<std::uint32_t>(length) << 24) |
               (static_cast<std::uint32_t>(step) << 16) | pattern;
    };
    // A length of 0 still shows one cell and 20 is cut to 16. Mode 2 or a cleared flag shows no
    // strip. In the last case the strip is running on step 15, so that cell leaves the idle batch
    // for the current colour and 15 idle cells remain.
    for (const Case k :
         {Case{word(0, 0, 0), 0, false, 1, false}, Case{word(5, 0, 0), 0, false, 5, false},
          Case{word(20, 0, 0), 0, false, 16, false}, Case{word(5, 0, 0), 2, false, 0, false},
          Case{word(5, 0, 0) & ~(1u << 20), 0, false, 0, false}, Case{word(16, 15, 0), 0, true, 15, true}}) {
        poll->autoRegister = k.reg;
        poll->autoModeCode = k.mode;
        poll->autoRunning = k.running;
        const std::vector<PaintRecord> rs = frame();
        std::vector<PaintRecord> idle, now;
        for (const PaintRecord& r : rs) {
            if (r.kind != Kind::fill || std::abs(r.rect.top() - bottom.stepStripY) > 0.01) continue;
            if (isColour(r, OvTheme::cardEdgeLight)) idle.push_back(r);
            if (isColour(r, OvTheme::accent)) now.push_back(r);
        }
        ASSERT_EQ(idle.size(), k.cells ? 1u : 0u) << std::hex << k.reg;
        if (k.cells) {
            // Each cell is drawn 1.5 points narrower than its share, which leaves the gap between
            // neighbours. The idle cells are one path, so its right edge belongs to the last of
            // them.
            EXPECT_NEAR(idle[0].rect.right(), bottom.rightX + (k.cells - 1) * cell + cell - 1.5, 0.01);
        }
        ASSERT_EQ(now.size(), k.current ? 1u : 0u);
        if (k.current) {
            EXPECT_NEAR(now[0].rect.left(), bottom.rightX + 15 * cell, 0.01);
        }
    }
    // Bits 1 and 3 are set and the register stands on step 3. Since the player is stopped, step 3
    // is not drawn as the current one and stays in the batch of steps that are on, whose box
    // therefore reaches from cell 1 to cell 3.
    poll->autoRegister = word(16, 3, 0b1010);
    poll->autoRunning = false;
    const std::vector<PaintRecord> on = with(frame(), Kind::fill, OvTheme::bloomSoft);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_NEAR(on[0].rect.left(), bottom.rightX + cell, 0.01);
    EXPECT_NEAR(on[0].rect.right(), bottom.rightX + 3 * cell + cell - 1.5, 0.01)
        << "steps 1 and 3, 3 not current";
}

TEST_F(BenchCompact, SpectrumBarsSkipTinyBandsAndFade) {
    poll->bandSmooth.isFaded = false;
    const double usable = bottom.spectrumHeight - 4;
    // A bar of 0.25 points or less is skipped. The division is rounded to float and may come out
    // slightly high, so the value is moved one float down when its product with the usable height
    // exceeds 0.25. That keeps this band on the skipped side, whatever the geometry.
    float quarter = static_cast<float>(0.25 / usable);
    if (usable * quarter > 0.25) quarter = std::nextafter(quarter, 0.0f);
    poll->bandSmooth.bands = {1.0f, quarter, static_cast<float>(0.26 / usable), 0.5f, std::nanf(""), 0.0f,
                              0.0f, 0.0f};
    std::vector<PaintRecord> bars;
    for (const PaintRecord& r : frame())
        if (r.kind == Kind::fill && sameRgb(r.color, OvTheme::bloom) && r.rect.top() >= bottom.spectrumY)
            bars.push_back(r);
    // Bands 0, 2 and 3 remain: 0.26 points is just enough, while the quarter point, the NaN and
    // the zeros are left out. The third record is thus band 3, with its left edge at 3/8 of the
    // width plus 1.5. The bars are separate fills because the opacity follows the level, 0.725 for
    // a band at 0.5.
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_NEAR(bars[0].rect.bottom(), bottom.spectrumY + bottom.spectrumHeight - 2, 0.01);
    EXPECT_NEAR(bars[0].rect.height(), usable, 0.01);
    EXPECT_NEAR(bars[0].color.alphaF(), 1.0, 0.01);
    EXPECT_NEAR(bars[2].color.alphaF(), 0.725, 0.01);
    EXPECT_NEAR(bars[2].rect.left(), bottom.rightX + 3 * bottom.spectrumWidth / 8 + 1.5, 0.01);
    poll->bandSmooth.isFaded = true;
    for (const PaintRecord& r : frame())
        EXPECT_FALSE(r.kind == Kind::fill && sameRgb(r.color, OvTheme::bloom) &&
                     r.rect.top() >= bottom.spectrumY);
}

TEST_F(BenchCompact, TheFooterPlacesItsItemsByCharacters) {
    poll->latch.bpm = 120;
    std::vector<PaintRecord> rs = frame();
    const PaintRecord tempo = texts(rs, "120 bpm \u25A0").at(0);
    EXPECT_NEAR(tempo.rect.left(), 8, 0.01);
    EXPECT_NEAR(baselineOf(tempo, QvBenchCompact::fFoot()), 530, 0.01);
    EXPECT_TRUE(isColour(tempo, OvTheme::inkFaint));
    EXPECT_NEAR(texts(rs, "cpu \u2014").at(0).rect.left(), 63.2, 0.02);
    EXPECT_NEAR(texts(rs, "corr \u2014").at(0).rect.left(), 99.2, 0.02);

    // The tempo is above its limit of 300 and the correlation above 1, so both must appear
    // clamped. The cost and correlation fields are set together with their values; with none of
    // them set, the frame above showed dashes.
    poll->latch.bpm = 320;
    poll->transportRunning = true;
    poll->costCount = 10;
    poll->budgetMicros = 2900;
    poll->latch.cpuPercent = 12.5f;
    poll->correlationValid = true;
    poll->correlationApprox = true;
    poll->latch.correlation = 3.0f;
    poll->midiLog.append(1.0, "NOTE ON  C4  v100", true);
    // The line is refreshed after the append, and the footer's text is compared with what the log
    // then holds rather than with a literal, so the log's formatting can change without breaking
    // this test.
    poll->midiLog.refreshLatestLine();
    const QString line = QString::fromStdString(poll->midiLog.latestLine);
    ASSERT_FALSE(line.isEmpty());
    rs = frame();
    EXPECT_TRUE(isColour(texts(rs, "300 bpm \u25B6").at(0), OvTheme::accent));
    EXPECT_NEAR(texts(rs, "cpu 12.5%").at(0).rect.left(), 63.2, 0.02);
    const PaintRecord corr = texts(rs, "corr +1.00 approx").at(0);
    EXPECT_NEAR(corr.rect.left(), 63.2 + 9 * 4.8 + 12, 0.02);
    ASSERT_EQ(texts(rs, line).size(), 1u);
    const PaintRecord midi = texts(rs, line)[0];
    EXPECT_NEAR(midi.rect.left(), corr.rect.left() + 17 * 4.8 + 12, 0.02);
    EXPECT_TRUE(isColour(midi, OvTheme::inkFaint)) << "an ignored message";
    EXPECT_TRUE(texts(frame({439, 540}), line).empty()) << "no MIDI item below 440 points";
    EXPECT_EQ(texts(frame({440, 540}), line).size(), 1u);
}

// ---- a frame as a whole ----

int fillsAndStrokes(const std::vector<PaintRecord>& rs) {
    // Texts are left out, as their number depends on the content and not on the batching.
    int n = 0;
    for (const PaintRecord& r : rs) n += r.kind == Kind::fill || r.kind == Kind::stroke;
    return n;
}

// Shapes drawn one by one: wires, velocity spans, knee flash (and its wells), spectrum bands.
int oneByOne(const std::vector<PaintRecord>& rs) {
    // Subtracted from a frame's total to leave the batches. The shapes are told apart by ink,
    // opacity and height alone, so the data in busy() has to suit these conditions: a span at
    // velocity 127 or a band at full level is opaque and would not be counted here. busy() stays
    // at velocity 100 and a band of 0.9.
    int n = 0;
    for (const PaintRecord& r : rs) {
        if (r.kind == Kind::stroke && sameRgb(r.color, OvTheme::accent)) ++n; // wires
        if (r.kind == Kind::fill && sameRgb(r.color, OvTheme::accent) && r.color.alphaF() < 0.99 &&
            std::abs(r.rect.height() - 2.5) < 0.01)
            ++n;                                                                // spans
        if (r.kind == Kind::fill && isColour(r, OvTheme::accent, 0.14)) n += 2; // flash + wells
        if (r.kind == Kind::fill && sameRgb(r.color, OvTheme::bloom) && r.color.alphaF() < 0.999)
            ++n; // bands
    }
    return n;
}

// Fills the poll so that each region has something to draw, with a chosen number of live stages.
// The caller has to set lastTickTime first, because the knee time is taken from it; set
// afterwards, the flash could be too old to show.
void busy(QvBenchPoll& poll, int stages) {
    for (int i = 0; i < stages; ++i) activate(poll, i, -3.0f - 4.0f * static_cast<float>(i), -3);
    // Set whatever the number of stages, so that the output has a hot tick even when it is
    // otherwise silent. Stage 1, at -7 with its hold at -4, gives a normal tick, so the batches of
    // both inks are filled with two stages as with ten.
    poll.meter[9].holdDb = -0.2f;
    poll.feedbackShown = 0.6f;
    poll.lastKneeTime = poll.lastTickTime - 0.1;
    poll.notes.count = 4;
    poll.notes.buffer[0] = QvNoteSpan{60, 8.0, 9.0, 100, QvNoteSource::midi};
    poll.notes.buffer[1] = QvNoteSpan{64, 8.5, std::nullopt, 0, QvNoteSource::autoPlayer};
    poll.notes.buffer[2] = QvNoteSpan{67, 7.0, 9.5, 0, QvNoteSource::midi};
    poll.notes.buffer[3] = QvNoteSpan{72, 9.0, std::nullopt, 0, QvNoteSource::unknown};
    for (int i = 0; i < 8; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        // Lanes alternate between LFO and Euclid, and lanes 0, 3 and 6 are bipolar, so both kinds
        // occur with both polarities.
        poll.modInfo[s] =
            slot(i % 2 ? QvBenchModSlotInfo::Kind::euclid : QvBenchModSlotInfo::Kind::lfo, i % 3 == 0);
        for (int k = 0; k < 240; ++k) poll.modTrace[s].push(std::sin(0.1f * static_cast<float>(k + 7 * i)));
        poll.modPhase[s] = 0.1f * static_cast<float>(i);
    }
    poll.voiceCount = 4;
    for (int i = 0; i < 4; ++i) {
        poll.voices[static_cast<std::size_t>(i)] = {i, 3, 60 + 4 * i, i % 2 == 0};
        poll.voiceEnergyShown[static_cast<std::size_t>(i)] = 0.3f + 0.2f * static_cast<float>(i);
    }
    // Flag set, length 16 and current step 5. The pattern has every third step on from 0 to 15, so
    // step 5 is off and the current cell is drawn over a step without a note.
    poll.autoRegister = (1u << 20) | (16u << 24) | (5u << 16) | 0x9249u;
    poll.autoRunning = true;
    poll.bandSmooth.isFaded = false;
    poll.bandSmooth.bands = {0.9f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};
    for (int k = 0; k < 480; ++k) {
        poll.timelineStage[7].push(-60.0f + 60.0f * static_cast<float>(k) / 480.0f);
        poll.timelineHead[0].push(static_cast<float>(k % 60) / 60.0f);
    }
    poll.historyPushCount = 480;
    poll.latch.bloom = 0.6f;
    poll.latch.grains = 37;
    poll.latch.bpm = 120;
    poll.transportRunning = true;
}

TEST_F(BenchCompact, AFrameBatchesItsShapesWhateverIsActive) {
    auto few = makePoll(), all = makePoll();
    // Has to come before busy(), which derives the knee time from the tick time.
    few->lastTickTime = all->lastTickTime = 10;
    busy(*few, 2);
    busy(*all, 10);
    // Each poll needs its own raster. Both have a push count of 480, and a raster goes by that
    // count alone, so a shared one would give the second frame the image of the first.
    QvBenchTimelineRaster r1, r2;
    const auto draw = [&](QvBenchPoll& p, QvBenchTimelineRaster& r) {
        RecordingPaintDevice device(880, 540);
        {
            QPainter painter(&device);
            QvBenchCompact::draw(painter, {880, 540}, p, r, nullptr);
        }
        return device.records;
    };
    const std::vector<PaintRecord> a = draw(*few, r1), b = draw(*all, r2);
    // Two live stages against ten: more activity may enlarge the paths but must not add fills or
    // strokes. A difference here means that a shape is being drawn stage by stage.
    EXPECT_EQ(fillsAndStrokes(a) - oneByOne(a), fillsAndStrokes(b) - oneByOne(b));
    const std::vector<PaintRecord> silent = frame();
    EXPECT_LE(fillsAndStrokes(silent) - oneByOne(silent), fillsAndStrokes(b) - oneByOne(b))
        << "a silent frame draws no more batches than a busy one (Qt draws nothing for an empty path)";
    EXPECT_EQ(oneByOne(b) - oneByOne(a), 0) << "wires and spans count the same, only their opacity moves";
}

TEST_F(BenchCompact, DiagnosticsTimeTheRegionsAndReadNoClockWhenOff) {
    int reads = 0;
    // Each reading moves the clock on by 1000, so a region that reads it once at the start and
    // once at the end lasts exactly 1000 ticks, and the number of readings gives the number of
    // timed regions.
    const auto clock = [&reads] { return static_cast<std::uint64_t>(++reads * 1000); };
    QvBenchDiag off(QvBenchDiagSetup{false, clock, 0.001, [] { return 0.0; }, 0.0, {}});
    busy(*poll, 10);
    RecordingPaintDevice device(880, 540);
    {
        QPainter p(&device);
        QvBenchCompact::draw(p, {880, 540}, *poll, raster, &off);
    }
    EXPECT_EQ(reads, 0);
    QvBenchDiag on(QvBenchDiagSetup{true, clock, 0.001, [] { return 0.0; }, 0.0, {}});
    {
        QPainter p(&device);
        QvBenchCompact::draw(p, {880, 540}, *poll, raster, &on);
    }
    EXPECT_EQ(reads, 14) << "seven regions, two readings each";
    // The list of compact regions also holds the tooltip, which this draw doesn't time; its ticks
    // stay at zero.
    for (QvBenchDiagRegion region : kBenchDiagCompactRegions)
        EXPECT_EQ(on.regionTicks[static_cast<std::size_t>(region)],
                  region == QvBenchDiagRegion::tooltip ? 0u : 1000u)
            << static_cast<int>(region);
}

// ---- pictures ----

TEST_F(BenchCompact, PicturesOfABusyFrame) {
    busy(*poll, 10);
    poll->gonio.follower.value = 0.5f;
    for (int f = 0; f < 3; ++f) {
        poll->gonio.counts[static_cast<std::size_t>(f)] = 40;
        for (int j = 0; j < 40; ++j) {
            const float a = 0.3f * static_cast<float>(j + 5 * f);
            // A frame takes 512 floats of the store, with the two coordinates of a point next to
            // each other. The 40 points fill the first 80 floats of their frame, and the shift by
            // 5 f turns each frame a little further along the curve.
            poll->gonio.store[static_cast<std::size_t>(f) * 512 + 2 * static_cast<std::size_t>(j)] =
                0.2f * std::cos(a);
            poll->gonio.store[static_cast<std::size_t>(f) * 512 + 2 * static_cast<std::size_t>(j) + 1] =
                0.4f * std::sin(1.3f * a);
        }
    }
    poll->gonio.head = 2;
    poll->gonio.filled = 3;
    // One size on each side of the 440 point breakpoint, each at a pixel ratio of 1 and 2.
    for (QSizeF size : {QSizeF(880, 540), QSizeF(430, 320)}) {
        for (int scale : {1, 2}) {
            QvBenchCompactChrome layer;
            QImage image(static_cast<int>(size.width()) * scale, static_cast<int>(size.height()) * scale,
                         QImage::Format_RGBA8888);
            // The image is allocated in device pixels. With the ratio set, the painter works in
            // points, so the same drawing calls serve both scales.
            image.setDevicePixelRatio(scale);
            image.fill(ovColor(OvTheme::cardSurface2));
            {
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing, true);
                // The chrome goes down first: the live layer is drawn over its wells and labels,
                // and the other way round the wells would cover it.
                p.drawImage(QPointF(0, 0), layer.image(size, scale, nullptr));
                QvBenchCompact::draw(p, size, *poll, raster, nullptr);
            }
            MirelumeTest::KitPictures::save(
                image, QStringLiteral("_%1x%2@%3").arg(size.width()).arg(size.height()).arg(scale));
            const QvBenchChainGeometry c = QvBenchChainGeometry::make(size.width(), size.height());
            // pixelColor() counts device pixels, so the point is multiplied by the scale. It lies
            // in the left bar of the output column, 3 points above the meter's lower end, where
            // even the output's level of -39 dB still reaches.
            const QColor bar =
                image.pixelColor(static_cast<int>((c.columnCentre(9) - c.barWidth / 2 - 1) * scale),
                                 static_cast<int>((c.meterBottom() - 3) * scale));
            EXPECT_GT(bar.red(), 60) << "the output's peak bar shows the gradient";
        }
    }
}

} // namespace
