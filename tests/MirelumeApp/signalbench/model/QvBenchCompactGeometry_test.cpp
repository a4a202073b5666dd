// The compact layout's geometry from the canvas size: the figures of an 880 x 540 canvas, the
// narrow and short floors, the wide switch at 440 points, the meter scale and the raster rows'
// half-open hit test, and the heights at which the bottom wells drop out.
#include "signalbench/model/QvBenchCompactGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace MirelumeApp;
namespace G = MirelumeApp::QvBenchCompactGeometry;

// Pins the layout of one canvas. The figures fit together: the bottom region starts at 184 + 135 +
// 60 = 379 and is 540 - 22 - 379 = 139 high, so a change in one height moves everything below it.
TEST(BenchCompactGeometry, A880By540CanvasHasTheseFigures) {
    EXPECT_EQ(G::chainHeight(540), 184);
    EXPECT_EQ(G::timelineHeight(540), 135);
    // 40.5 is a half, so this value also fixes the direction of rounding.
    EXPECT_EQ(G::noteBandHeight(540), 41) << "40.5 rounds away from zero";

    const QvBenchChainGeometry c = QvBenchChainGeometry::make(880, 540);
    // Ten columns of 83.7 and nine gaps of 3 make 864, which is 880 less a margin of 8 on both
    // sides.
    EXPECT_DOUBLE_EQ(c.columnWidth, 83.7);
    EXPECT_DOUBLE_EQ(c.barWidth, 9);
    EXPECT_DOUBLE_EQ(c.meterTop, 55);
    EXPECT_DOUBLE_EQ(c.meterHeight, 142);
    EXPECT_DOUBLE_EQ(c.columnLeft(9) + c.columnWidth, 872) << "ten columns fill 8 ... W - 8";

    const QvBenchTimelineGeometry t = QvBenchTimelineGeometry::make(880, 540);
    EXPECT_DOUBLE_EQ(t.y, 228);
    EXPECT_DOUBLE_EQ(t.rowsTop, 271);
    // Twelve rows of 7.5 take 90 points, from 271 to 361, just above the timeline's end at 228 +
    // 135 = 363.
    EXPECT_DOUBLE_EQ(t.rowHeight, 7.5);
    EXPECT_DOUBLE_EQ(t.plotWidth, 842);

    const QvBenchBottomGeometry b = QvBenchBottomGeometry::make(880, 540);
    EXPECT_DOUBLE_EQ(b.y, 379);
    EXPECT_DOUBLE_EQ(b.height, 139);
    EXPECT_DOUBLE_EQ(b.leftWidth, 432);
    // Eight lanes share the height of 139, which gives 17.375 each.
    EXPECT_DOUBLE_EQ(b.lanePitch, 17.375);
    EXPECT_DOUBLE_EQ(b.rightX, 448);
    EXPECT_DOUBLE_EQ(b.rightWidth, 424);
    EXPECT_DOUBLE_EQ(b.voiceRowHeight, 14);
    EXPECT_DOUBLE_EQ(b.stepStripY, 439);
    EXPECT_DOUBLE_EQ(b.spectrumY, 449);
    // The spectrum takes what is left under the step strip: 379 + 139 = 518 is the region's end,
    // less 449 gives 69. The field box is a square of that side, standing at the right edge: 872 -
    // 69 = 803.
    EXPECT_DOUBLE_EQ(b.spectrumHeight, 69);
    EXPECT_DOUBLE_EQ(b.spectrumWidth, 349);
    EXPECT_DOUBLE_EQ(b.fieldSide, 69);
    EXPECT_DOUBLE_EQ(b.fieldX(), 803);
}

TEST(BenchCompactGeometry, TheMeterScaleRunsFromMinus60To0Decibels) {
    const QvBenchChainGeometry c = QvBenchChainGeometry::make(880, 540);
    struct Case {
        float db;
        double y;
    };
    // The scale is linear between the ends: -24 dB lies at 55 + 142 x 24 / 60 = 111.8. Values
    // above 0 stay at the top and those below -60 at the bottom, 55 + 142 = 197; NaN and minus
    // infinity also land at the bottom, so they give a usable position.
    for (const Case k : {Case{0, 55}, Case{-24, 111.8}, Case{-60, 197}, Case{-80, 197}, Case{6, 55},
                         Case{std::numeric_limits<float>::quiet_NaN(), 197},
                         Case{-std::numeric_limits<float>::infinity(), 197}})
        EXPECT_NEAR(c.dbY(k.db), k.y, 1e-9) << k.db;
}

TEST(BenchCompactGeometry, NarrowAndShortCanvasesKeepTheirFloors) {
    // Margins and gaps take 16 + 27 = 43 points, so 52.9 leaves 0.99 for a column and 10 leaves
    // less than nothing; both must come out as 1, which keeps widths positive.
    for (double w : {50.0, 52.9, 10.0}) {
        const QvBenchChainGeometry c = QvBenchChainGeometry::make(w, 540);
        EXPECT_DOUBLE_EQ(c.columnWidth, 1) << w;
        EXPECT_DOUBLE_EQ(c.barWidth, 1) << w;
    }
    EXPECT_DOUBLE_EQ(QvBenchChainGeometry::make(2000, 540).barWidth, 9) << "wide columns keep narrow wells";
    // Heights have floors of their own, so very short canvases do not produce zero or negative
    // meters and rows; the bottom region is the exception and goes down to 0.
    EXPECT_DOUBLE_EQ(QvBenchChainGeometry::make(880, 60).meterHeight, 4);
    EXPECT_DOUBLE_EQ(QvBenchTimelineGeometry::make(880, 20).rowHeight, 0.5);
    EXPECT_DOUBLE_EQ(QvBenchTimelineGeometry::make(20, 540).plotWidth, 1);
    EXPECT_DOUBLE_EQ(QvBenchBottomGeometry::make(880, 60).height, 0);
    EXPECT_FALSE(G::isBig(439));
    EXPECT_TRUE(G::isBig(440));
}

TEST(BenchCompactGeometry, RowsAreHalfOpen) {
    const QvBenchTimelineGeometry t = QvBenchTimelineGeometry::make(880, 540);
    // The lower edge of row 11, at 271 + 12 x 7.5 = 361. A point on a shared edge belongs to the
    // row below it, and on this last edge to none.
    const double bottom = t.rowsTop + 12 * t.rowHeight;
    EXPECT_EQ(t.row(100, t.rowsTop), 0);
    EXPECT_EQ(t.row(100, t.rowsTop + 7.49), 0);
    EXPECT_EQ(t.row(100, t.rowsTop + 7.5), 1);
    EXPECT_EQ(t.row(100, bottom - 0.01), 11);
    EXPECT_EQ(t.row(100, bottom), std::nullopt) << "the last row's lower edge is outside";
    // Sideways the same rule holds: the plot's left edge is inside and its right edge is outside.
    EXPECT_EQ(t.row(t.plotX, t.rowsTop), 0);
    EXPECT_EQ(t.row(t.plotX + t.plotWidth, t.rowsTop), std::nullopt);
    EXPECT_EQ(t.row(t.plotX - 0.01, t.rowsTop), std::nullopt);
    EXPECT_EQ(t.row(100, t.rowsTop - 0.01), std::nullopt) << "the note band is no row";
}

TEST(BenchCompactGeometry, TheBottomWellsDropOutByHeight) {
    // The region's height is H - 22 - (A + B + 60); its wells need more than 8 points, the
    // spectrum more than 4 of its own and the field box a side above 4.
    struct Case {
        double w, h;
        bool region, spectrum, field;
    };
    // Each canvas takes away a little more or less: at 140 high the whole region is gone, at 250
    // the region stays but its spectrum does not, and at 300 all three are there. The last one is
    // high enough but only 38 wide, so the field box alone drops out.
    for (const Case k : {Case{880, 540, true, true, true}, Case{880, 140, false, false, false},
                         Case{880, 250, true, false, false}, Case{880, 300, true, true, true},
                         Case{38, 300, true, true, false}}) {
        const QvBenchBottomGeometry b = QvBenchBottomGeometry::make(k.w, k.h);
        EXPECT_EQ(b.height > 8, k.region) << k.w << "x" << k.h << " height " << b.height;
        EXPECT_EQ(b.height > 8 && b.spectrumHeight > 4, k.spectrum)
            << k.w << "x" << k.h << " " << b.spectrumHeight;
        // The conditions build on each other: a spectrum counts only inside a region that is
        // shown, and a field box only beside a spectrum that is shown.
        EXPECT_EQ(b.height > 8 && b.spectrumHeight > 4 && b.fieldSide > 4, k.field)
            << k.w << "x" << k.h << " side " << b.fieldSide;
    }
}

TEST(BenchCompactGeometry, PixelCentringAndRounding) {
    // Halves go away from zero on both sides, so -2.5 gives -3 and not -2.
    EXPECT_EQ(G::rounded(2.5), 3);
    EXPECT_EQ(G::rounded(-2.5), -3);
    // Rounds to a whole point and adds a half: 111.8 becomes 112 and then 112.5, the middle of a
    // pixel row, where a line one pixel wide stays sharp.
    EXPECT_EQ(G::pixelCentred(111.8), 112.5);
    EXPECT_EQ(G::pixelCentred(55), 55.5);
}

} // namespace
