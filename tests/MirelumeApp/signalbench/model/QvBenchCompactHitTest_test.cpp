// The compact layout's hover test on crafted polls: every region in its order, the gaps and gutters
// between them, the half-open row edges, head rows with and without a playhead record, the spectrum
// key while the spectrum is missing, and the bottom region switched off when it is too short.
#include "signalbench/model/QvBenchCompactGeometry.h"
#include "signalbench/model/QvBenchHitTest.h"
#include "signalbench/model/QvBenchPoll.h"
#include "signalbench/EmptyBenchPoll.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace MirelumeApp;
using Key = QvBenchTipKey;
using signalbench_test::kAbsent;
// The canvas used unless a test gives its own; the geometry in the tests must be made from the
// same size, or the points would miss their regions.
constexpr double W = 600, H = 500;

using signalbench_test::makePoll;

// Shortens the call to the hover test, with the pointer first and the canvas size optional.
Key at(double x, double y, const QvBenchPoll& poll, double w = W, double h = H) {
    return QvBenchCompact::tooltipKey(x, y, w, h, poll);
}

TEST(BenchCompactHitTest, RegionsGapsAndGutters) {
    auto poll = makePoll();
    const auto chain = QvBenchChainGeometry::make(W, H);
    const auto t = QvBenchTimelineGeometry::make(W, H);
    const auto b = QvBenchBottomGeometry::make(W, H);
    const double a = chain.height;
    // At 8 points or less the bottom region gives no tooltips, and the lane, voice and spectrum
    // cases below would fail for that reason.
    ASSERT_GT(b.height, 8);
    struct Case {
        const char* what;
        double x, y;
        int target;
    };
    // The targets are grouped: stages from 0, timeline rows from 20, the note band 32, lanes from
    // 40, voices from 50, the step strip 58, spectrum 60, stereo field 61 and the bloom strip 100;
    // -1 means no tooltip. Row 5 is therefore 25 and lane 7 is 47. The points come from the
    // geometry, so a changed layout moves them along.
    const Case cases[] = {
        {"stage 0's top-left", chain.columnLeft(0), 40, 0},
        {"stage 9", chain.columnCentre(9), 100, 9},
        {"gap after stage 3", chain.columnLeft(3) + chain.columnWidth + 1.5, 100, -1},
        {"stage 3's right edge", chain.columnLeft(3) + chain.columnWidth, 100, -1},
        {"above the columns", chain.columnCentre(2), 39, -1},
        {"below the columns, outside the bloom strip", chain.columnCentre(8), a + 30, -1},
        {"bloom strip", chain.columnCentre(1) + 1, a + 30, 100},
        {"note band", t.plotX, a + 44, 32},
        {"gutter beside the note band", 20, a + 50, -1},
        {"gutter beside the rows", 20, t.rowsTop + 1, -1},
        {"first row's top", 100, t.rowsTop, 20},
        {"row 5", 100, t.rowsTop + 5.5 * t.rowHeight, 25},
        {"gain reduction row", 100, t.rowsTop + 8.5 * t.rowHeight, 28},
        {"head 3's row", 100, t.rowsTop + 11.5 * t.rowHeight, 31},
        {"the last row's lower edge", 100, t.rowsTop + 12 * t.rowHeight, -1},
        {"lane 0", 8, b.y, 40},
        {"lane 7", b.leftWidth, b.y + 7.5 * b.lanePitch, 47},
        {"voice 3", b.rightX + 1, b.y + 3.5 * b.voiceRowHeight, 53},
        {"step strip, above its cells", b.rightX + 1, b.stepStripY - 1.5, 58},
        {"spectrum", b.rightX + 1, b.spectrumY + 1, 60},
        {"stereo field", b.fieldX() + 1, b.spectrumY + 1, 61},
        {"footer", 100, H - 8, -1},
        {"title band", 100, 20, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y, *poll).target, c.target) << c.what;

    // The key holds tenths of a decibel: -6.04 becomes -60.4 and rounds to -60. Small changes of
    // the level thus keep the same key, and unused fields stay kAbsent.
    poll->timelineStage[5].push(-6.04f);
    EXPECT_EQ(at(100, t.rowsTop + 5.5 * t.rowHeight, *poll),
              (Key{25, -60, kAbsent, kAbsent, kAbsent, false}));
    // Bloom is kept in thousandths, so 0.0125 is 12.5 and comes out as 13.
    poll->latch.bloom = 0.0125f;
    EXPECT_EQ(at(chain.columnCentre(1) + 1, a + 30, *poll).v0, 13) << "halves away from zero";
    EXPECT_EQ(at(chain.columnCentre(9), 100, *poll), Key::stage(QvBenchStage::output, *poll));
}

TEST(BenchCompactHitTest, HeadRowsCarryWhatTheirRecordGives) {
    auto poll = makePoll();
    const auto t = QvBenchTimelineGeometry::make(W, H);
    // The middles of rows 9 and 10, which belong to heads 0 and 1 and give the targets 29 and 30.
    const double row9 = t.rowsTop + 9.5 * t.rowHeight, row10 = t.rowsTop + 10.5 * t.rowHeight;
    poll->latch.headGrains = {5, 6, 7};
    EXPECT_EQ(at(100, row9, *poll), (Key{29, 5, kAbsent, kAbsent, kAbsent, false}))
        << "no record: the grains only";

    poll->headsValid = 1;
    // The record lies at index 0 but its first field is 1, and it shows up in the row of head 1:
    // records are matched by that field and not by their place in the buffer. 0.25 and -0.5 become
    // 250 and -500 in the key.
    poll->telemetryHeadBuf[0] = QvVizHeadC{1, true, 0.25f, -0.5f, 0.9f};
    // The pan is set but not yet marked as valid, so the key must leave it out. Once the mark is
    // set, -0.333 appears as -33, in hundredths.
    poll->latch.headPan[1] = -0.333f;
    EXPECT_EQ(at(100, row10, *poll), (Key{30, 6, 250, -500, kAbsent, true})) << "an invalid pan gives none";
    poll->headPanValid[1] = true;
    EXPECT_EQ(at(100, row10, *poll).v3, -33);
}

TEST(BenchCompactHitTest, SpectrumKeyWithoutValuesWhileMissing) {
    auto poll = makePoll();
    const auto b = QvBenchBottomGeometry::make(W, H);
    poll->latch.centroid = 0.5f;
    struct Case {
        bool available, faded;
        double unavailable;
        bool values;
    };
    // The values survive a short gap: at 0.4 seconds without a spectrum they are still given, at
    // 0.6 they are not, even if it is marked available. The faded mark alone takes nothing away;
    // together with a spectrum that is not available it does.
    for (const Case c :
         {Case{true, false, 0.0, true}, Case{true, true, 0.0, true}, Case{false, false, 0.4, true},
          Case{false, true, 0.0, false}, Case{true, false, 0.6, false}}) {
        poll->bandSmooth.available = c.available;
        poll->bandSmooth.isFaded = c.faded;
        poll->bandSmooth.unavailableSeconds = c.unavailable;
        const Key k = at(b.rightX + 1, b.spectrumY + 1, *poll);
        // The flag tells a key with values from one without, so the tooltip text is built again
        // when the spectrum goes missing or returns.
        EXPECT_EQ(k.flag, c.values);
        EXPECT_EQ(k.v0, c.values ? 500 : kAbsent) << c.available << c.faded << c.unavailable;
    }
}

TEST(BenchCompactHitTest, AShortBottomRegionHasNoTooltips) {
    auto poll = makePoll();
    // A region with some height left but no more than 8 points: the point lies inside it, and
    // still there must be no key.
    const auto shortB = QvBenchBottomGeometry::make(W, 210);
    ASSERT_GT(shortB.height, 0);
    ASSERT_LE(shortB.height, 8);
    EXPECT_EQ(at(20, shortB.y + 1, *poll, W, 210), Key::none());
    // Twenty points more bring the region above the limit, and the same spot in it gives lane 0,
    // so the missing key above came from the height and not from the position.
    const auto tall = QvBenchBottomGeometry::make(W, 230);
    ASSERT_GT(tall.height, 8);
    EXPECT_EQ(at(20, tall.y + 1, *poll, W, 230).target, 40);
}

} // namespace
