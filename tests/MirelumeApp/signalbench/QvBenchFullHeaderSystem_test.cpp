// The full layout's header, status line and audio-timing panel on the recording paint device with
// the text cache off: the title's place by frame, the keys and values with their colours, the
// status line's load, screen rate and overruns, and the timing panel's histogram, markers, rows and
// load bar from crafted poll states.
#include "QvBenchFullSupport.h"

#include "signalbench/QvBenchFull.h"
#include "signalbench/QvBenchFullCache.h"

namespace {

using namespace MirelumeApp;
using namespace bench_full_test;
namespace F = QvBenchFull;

// The poll and the cache live for a whole test, so a test edits fields on the poll and draws again
// to see the change. The status line is drawn from the poll alone, while the header and the timing
// panel also take the cache, which has to be refreshed after an edit.
class BenchFullHeader : public ::testing::Test {
protected:
    // Refreshing before recording keeps the cache in step with the fields a test has just set;
    // drawing first could show figures from an earlier refresh.
    std::vector<PaintRecord> header() {
        cache.refresh(*poll);
        return record([&](QPainter& p) { F::drawHeader(p, *poll, cache); });
    }
    std::vector<PaintRecord> status() {
        return record([&](QPainter& p) { F::drawStatus(p, *poll); });
    }

    std::unique_ptr<QvBenchPoll> poll = makePoll();
    QvBenchFullCache cache;
};

TEST_F(BenchFullHeader, TheTitleFollowsTheFrameAndTheKeysStayPut) {
    struct Case {
        double w, h, titleX;
    };
    // The third frame is limited by its width: 900 / 1280 = 0.703125 is less than 560 / 766, about
    // 0.731. A title 88 points from the window's edge is therefore expected at 88 / 0.703125,
    // about 125.2, in the frame's own units.
    for (const Case k : {Case{1280, 766, 88}, Case{1680, 766, 14}, Case{900, 560, 88 / 0.703125}}) {
        SCOPED_TRACE(k.w);
        const QvBenchFullLayout::Frame frame = QvBenchFullLayout::Frame::fit(k.w, k.h);
        const std::vector<PaintRecord> rs = record([&](QPainter& p) { F::chromeHeader(p, frame); });
        const PaintRecord title = only(rs, "SIGNAL BENCH");
        EXPECT_NEAR(title.rect.left(), k.titleX, kAt);
        EXPECT_NEAR(baselineOf(title, F::fTitle()), 22, kAt);
        EXPECT_TRUE(isColour(title, OvTheme::inkPrimary));
        const PaintRecord product = only(rs, "Mirelume");
        // The product name keeps a fixed distance of 114 from the title, so the two move together
        // from frame to frame.
        EXPECT_NEAR(product.rect.left(), k.titleX + 114, kAt);
        EXPECT_TRUE(isColour(product, OvTheme::inkDim));
    }
    const std::vector<PaintRecord> rs =
        record([&](QPainter& p) { F::chromeHeader(p, QvBenchFullLayout::Frame::fit(1280, 766)); });
    const char* keys[] = {"SR", "BLOCK", "TEMPO", "TRANSPORT", "VOICES", "GRAINS", "MODE"};
    // The columns are unevenly spaced, so their places are listed by hand and paired with the keys
    // by index.
    const double xs[] = {400, 486.8, 583.8, 692.8, 805.4, 883.8, 974.2};
    for (int i = 0; i < 7; ++i) {
        const PaintRecord key = only(rs, keys[i]);
        EXPECT_NEAR(key.rect.left(), xs[i], kAt) << keys[i];
        EXPECT_NEAR(baselineOf(key, F::fHeadKey()), 22, kAt);
        EXPECT_TRUE(isColour(key, OvTheme::inkDim));
    }
}

TEST_F(BenchFullHeader, ValuesShowTheAudioFormatTransportAndCounts) {
    poll->sampleRateHz = 48000;
    poll->blockFrames = 256;
    poll->latch.bpm = 120;
    poll->latch.ringingVoices = 3;
    poll->latch.grains = 12;
    poll->transportRunning = true;
    // Mode 3 has a name, SPECTRAL; 4 and -1 further down have none and fall back to the number.
    poll->cloudEngineMode = 3;
    std::vector<PaintRecord> rs = header();
    struct Expect {
        const char* text;
        double x;
        OvRgb colour;
    };
    // The rate is shown in kilohertz with one decimal, 48000 / 1000 = 48.0. The running transport
    // is the one value here in the accent colour. The x places lie to the right of the matching
    // keys, for example 416.8 for the rate after SR at 400.
    for (const Expect e :
         {Expect{"48.0 kHz", 416.8, OvTheme::inkPrimary}, Expect{"256 smp", 519.8, OvTheme::inkPrimary},
          Expect{"120.0 bpm", 616.8, OvTheme::inkPrimary}, Expect{"\u25B6 RUN", 747.4, OvTheme::accent},
          Expect{"3/4", 843.8, OvTheme::inkPrimary}, Expect{"12/96", 922.2, OvTheme::inkPrimary},
          Expect{"SPECTRAL", 1001.8, OvTheme::inkPrimary}}) {
        const PaintRecord r = only(rs, e.text);
        EXPECT_NEAR(r.rect.left(), e.x, kAt) << e.text;
        EXPECT_NEAR(baselineOf(r, F::fHeadVal()), 22, kAt) << e.text;
        EXPECT_TRUE(isColour(r, e.colour)) << e.text;
    }

    // A zero rate and a zero block size become dashes, but a tempo that is not a number still
    // prints as 0.0. The latch revision stays the same here, yet the new tempo is expected at
    // once, unlike the timing panel's rows, which wait for a new latch.
    poll->sampleRateHz = 0;
    poll->blockFrames = 0;
    poll->transportRunning = false;
    poll->latch.bpm = std::numeric_limits<float>::quiet_NaN();
    poll->cloudEngineMode = 4;
    rs = header();
    const std::vector<PaintRecord> dashes = texts(rs, "\u2014");
    ASSERT_EQ(dashes.size(), 2u) << "rate and block";
    // The two dashes look alike, so they are told apart by drawing order and place.
    EXPECT_NEAR(dashes[0].rect.left(), 416.8, kAt);
    EXPECT_NEAR(dashes[1].rect.left(), 519.8, kAt);
    for (const PaintRecord& d : dashes) EXPECT_TRUE(isColour(d, OvTheme::inkFaint));
    EXPECT_TRUE(isColour(only(rs, "\u25A0 STOP"), OvTheme::inkDim));
    // The returned record is dropped; the lookup itself is the check that the text was drawn.
    only(rs, "0.0 bpm");
    only(rs, "MODE 4");
    poll->cloudEngineMode = -1;
    only(header(), "MODE -1");
}

TEST_F(BenchFullHeader, TheStatusLineShowsLoadRateAndOverruns) {
    std::vector<PaintRecord> rs = status();
    // The separator, 1 point wide about y 734.5, is filled as the band it covers.
    const std::vector<PaintRecord> separator = with(rs, Kind::fill, OvTheme::cardEdgeLight);
    ASSERT_EQ(separator.size(), 1u);
    // The band runs from 12 to 1268, leaving 12 points on either side of the 1280 point layout.
    EXPECT_EQ(separator[0].rect, QRectF(12, 734, 1256, 1));
    EXPECT_TRUE(of(rs, Kind::stroke).empty());
    const PaintRecord product = only(rs, "Mirelume");
    EXPECT_NEAR(product.rect.left(), 22, kAt);
    EXPECT_NEAR(baselineOf(product, F::f10b()), 752, kAt);

    struct Case {
        int costCount;
        float budget;
        std::uint64_t over;
        float cpu, fps;
        const char *load, *rate, *overruns;
        OvRgb overColour;
    };
    // Text and colour are decided separately. The load and the overrun text need both a cost count
    // and a budget above 0, while the colour looks at the overrun count alone: the first case
    // reads "Timing unavailable" but is in the accent colour because 3 overruns are on record. The
    // frame rate is rounded, 59.5 to 60, and a rate of 0 is printed as it is.
    const Case cases[] = {
        {0, 5333.3f, 3, 0, 59.5f, "CPU \u2014", "60 fps", "Timing unavailable", OvTheme::accent},
        {10, 5333.3f, 0, 12.34f, 0, "CPU 12.3%", "0 fps", "No overruns", OvTheme::grainSecond},
        {10, 5333.3f, 1, 12.34f, 30, "CPU 12.3%", "30 fps", "1 overruns", OvTheme::accent},
        {10, 0, 0, 12.34f, 30, "CPU \u2014", "30 fps", "Timing unavailable", OvTheme::grainSecond},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.overruns);
        poll->costCount = k.costCount;
        poll->budgetMicros = k.budget;
        poll->overBudget = k.over;
        poll->latch.cpuPercent = k.cpu;
        poll->uiFps = k.fps;
        rs = status();
        EXPECT_NEAR(only(rs, k.load).rect.left(), 790, kAt);
        EXPECT_TRUE(isColour(only(rs, k.load), OvTheme::inkDim));
        EXPECT_NEAR(only(rs, k.rate).rect.left(), 900, kAt);
        const PaintRecord over = only(rs, k.overruns);
        EXPECT_NEAR(over.rect.left(), 984, kAt);
        EXPECT_NEAR(baselineOf(over, F::f10()), 752, kAt);
        EXPECT_TRUE(isColour(over, k.overColour));
    }
}

// ---- audio timing ----

class BenchFullSystem : public BenchFullHeader {
protected:
    std::vector<PaintRecord> live() {
        cache.refresh(*poll);
        return record([&](QPainter& p) { F::drawSystem(p, *poll, cache); });
    }
    void timed() {
        poll->costCount = 100;
        poll->budgetMicros = 1333.33f;
        poll->latch.costP50 = 300;
        poll->latch.costP99 = 900;
        // This agrees with the two latched costs above: 900 / 1333.33 is 67.5 percent.
        poll->latch.cpuPercent = 67.5f;
        // The new revision is what makes the next refresh take over the latched figures; without
        // it the rows could keep earlier ones.
        ++poll->latch.revision;
    }
    // Baselines of rows 0 ... 7.
    static double row(int i) { return 640 + 13 * i; }
};

TEST_F(BenchFullSystem, TheChromeHoldsCardWellAxisRowsAndTrack) {
    const std::vector<PaintRecord> rs = record([](QPainter& p) { F::chromeSystem(p); });
    EXPECT_TRUE(isColour(only(rs, "SYSTEM"), OvTheme::inkPrimary));
    EXPECT_NEAR(only(rs, "audio timing").rect.right(), 1258, kAt);
    ASSERT_EQ(with(rs, Kind::fill, OvTheme::scopeBg).size(), 1u);
    // The well's bottom, 550 + 66 = 616, is the floor the bars stand on, and its right edge, 1026
    // + 232 = 1258, is where the axis end and the row values align.
    EXPECT_EQ(with(rs, Kind::fill, OvTheme::scopeBg)[0].rect, QRectF(1026, 550, 232, 66));
    EXPECT_NEAR(only(rs, "0").rect.left(), 1026, kAt);
    EXPECT_NEAR(only(rs, "600 \u00B5s").rect.right(), 1258, kAt);
    EXPECT_NEAR(baselineOf(only(rs, "600 \u00B5s"), F::f7()), 625, kAt);
    const char* labels[] = {"block p50",   "block p99", "budget",        "load p99",
                            "over budget", "UI frame",  "midi out drop", "splice drop"};
    for (int i = 0; i < 8; ++i) {
        const PaintRecord r = only(rs, labels[i]);
        EXPECT_NEAR(r.rect.left(), 1026, kAt);
        EXPECT_NEAR(baselineOf(r, F::f85()), row(i), kAt) << labels[i];
    }
    ASSERT_EQ(with(rs, Kind::fill, OvTheme::cardEdgeLight, 0.5).size(), 1u);
    EXPECT_EQ(with(rs, Kind::fill, OvTheme::cardEdgeLight, 0.5)[0].rect, QRectF(1026, 742, 232, 5));
}

TEST_F(BenchFullSystem, WithoutTimingOnlyTheFrameRateShows) {
    // Overruns are on record here, yet row 4 must still be a dash, because no costs have been
    // measured.
    poll->overBudget = 4;
    poll->uiFps = 59.6f;
    std::vector<PaintRecord> rs = live();
    const PaintRecord cpu = only(rs, "cpu \u2014");
    EXPECT_NEAR(cpu.rect.center().x(), 1142, kAt);
    EXPECT_NEAR(baselineOf(cpu, F::f10()), 587, kAt);
    const std::vector<PaintRecord> dashes = texts(rs, "\u2014");
    ASSERT_EQ(dashes.size(), 7u) << "rows 0 ... 4, 6 and 7";
    for (const PaintRecord& d : dashes) {
        EXPECT_TRUE(isColour(d, OvTheme::inkDim));
        EXPECT_NEAR(d.rect.right(), 1258, kAt);
    }
    EXPECT_NEAR(baselineOf(only(rs, "60 fps"), F::f85()), row(5), kAt);
    EXPECT_TRUE(of(rs, Kind::fill).empty()) << "no bars, no load bar";
    EXPECT_TRUE(of(rs, Kind::stroke).empty()) << "no markers";
    // A frame rate of 0 becomes the eighth dash here, whereas the status line prints "0 fps".
    poll->uiFps = 0;
    EXPECT_EQ(texts(live(), "\u2014").size(), 8u);
}

TEST_F(BenchFullSystem, BarsMarkersRowsAndLoadFollowTheCosts) {
    timed();
    // The live costs are set beside the latched ones from timed(), since the panel uses both: the
    // rows show the latch, while the load bar follows the live p99 and budget.
    poll->costP50 = 300;
    poll->costP99 = 900;
    poll->costHistogram.fill(0);
    poll->costHistogram[3] = 5;
    poll->costHistogram[20] = 10;
    poll->costHistogramPeak = 10;
    poll->overBudget = 2;
    poll->uiFps = 60;
    std::vector<PaintRecord> rs = live();

    const std::vector<PaintRecord> bars = with(rs, Kind::fill, OvTheme::inkDim);
    ASSERT_EQ(bars.size(), 1u) << "all bars in one fill";
    const std::vector<QRectF> rects = pieces(bars[0].path);
    ASSERT_EQ(rects.size(), 2u);
    // Bins are 5.8 points apart, so bin 3 starts at 1043.4; a bar 4.8 wide leaves a gap of 1 to
    // the next.
    EXPECT_NEAR(rects[0].left(), 1026 + 3 * 5.8, 1e-9);
    EXPECT_NEAR(rects[0].width(), 4.8, 1e-9);
    // Heights scale to the peak: 5 of 10 gives half of the 54 points available, which is the
    // well's 66 less the 12 kept free.
    EXPECT_NEAR(rects[0].height(), 27, 1e-9);
    EXPECT_NEAR(rects[0].bottom(), 616, 1e-9);
    EXPECT_NEAR(rects[1].height(), 54, 1e-9) << "the fullest bin stops 12 points below the top";

    const std::vector<PaintRecord> strokes = of(rs, Kind::stroke);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_TRUE(isColour(strokes[0], OvTheme::inkPrimary)) << "p50 first";
    // The axis spreads 600 microseconds over 232 points, so 300 falls 116 points in, at 1142, plus
    // half a point for the line. At 900 the marker would land at 1374, outside the well, and so it
    // is held at 1258.
    EXPECT_NEAR(strokes[0].path.boundingRect().left(), 1142.5, 1e-9);
    EXPECT_TRUE(isColour(strokes[1], OvTheme::accent)) << "p99 over it";
    EXPECT_NEAR(strokes[1].path.boundingRect().left(), 1258.5, 1e-9) << "clamped to the right edge";
    EXPECT_NEAR(only(rs, "p50").rect.left(), 1144, kAt);
    EXPECT_NEAR(baselineOf(only(rs, "p50"), F::f7()), 559, kAt);
    EXPECT_TRUE(isColour(only(rs, "p99"), OvTheme::accent));

    // The index is also the row number. The budget of 1333.33 is shown without decimals.
    const char* values[] = {"300 \u00B5s", "900 \u00B5s", "1333 \u00B5s", "67.5 %", "2", "60 fps"};
    for (int i = 0; i < 6; ++i) {
        const PaintRecord r = only(rs, values[i]);
        EXPECT_NEAR(r.rect.right(), 1258, kAt) << values[i];
        EXPECT_NEAR(baselineOf(r, F::f85()), row(i), kAt) << values[i];
        EXPECT_TRUE(isColour(r, OvTheme::inkPrimary));
    }
    EXPECT_EQ(texts(rs, "\u2014").size(), 2u) << "midi out drop and splice drop";

    struct Load {
        float p99, budget, width;
    };
    // The bar's width is p99 / budget of the 232 point track: 5333 / 10666 gives half, 116. A cost
    // above the budget fills the track, and a negative one gives 0.
    for (const Load k : {Load{5333, 10666, 116}, Load{20000, 10666, 232}, Load{-3, 10666, 0}}) {
        // The revision is left alone on purpose for this check: the bar has to follow these fields
        // without a new latch.
        poll->costP99 = k.p99;
        poll->budgetMicros = k.budget;
        const std::vector<PaintRecord> load = with(live(), Kind::fill, OvTheme::grainSecond);
        // Even at width 0 the bar is still recorded as one fill, so the count holds for the
        // negative cost too.
        ASSERT_EQ(load.size(), 1u);
        EXPECT_NEAR(load[0].path.boundingRect().width(), k.width, kAt) << k.p99;
        EXPECT_NEAR(load[0].path.boundingRect().top(), 742, 1e-9);
    }

    // A peak of 0 beside a filled bin would mean a division by zero; with 1 as the divisor the bin
    // of 1 reaches the full 54 points.
    poll->costHistogramPeak = 0;
    poll->costHistogram.fill(0);
    poll->costHistogram[0] = 1;
    const std::vector<QRectF> single = pieces(with(live(), Kind::fill, OvTheme::inkDim).at(0).path);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_NEAR(single[0].height(), 54, 1e-9) << "a peak of 0 counts as 1";
}

TEST_F(BenchFullSystem, RowsShowTheLatchedFiguresUntilTheNextLatch) {
    timed();
    std::vector<PaintRecord> rs = live();
    only(rs, "300 \u00B5s");
    poll->latch.costP50 = 410; // moved, but not latched again
    // This call refreshes the cache again, but the revision has not changed, so the old text must
    // survive the refresh.
    rs = live();
    only(rs, "300 \u00B5s");
    ++poll->latch.revision;
    only(live(), "410 \u00B5s");
}

} // namespace
