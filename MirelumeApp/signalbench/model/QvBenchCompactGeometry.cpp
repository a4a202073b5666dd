/*
 * Turns a canvas size into the compact layout's rectangles by stacking three regions: chain,
 * timeline and bottom. The first two take rounded shares of the height, and the bottom region gets
 * what is left above the footer. Later regions recompute the earlier heights through the same
 * helpers, so a changed share moves everything below it.
 */
#include "signalbench/model/QvBenchCompactGeometry.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

namespace QvBenchCompactGeometry {

double rounded(double v) { return std::round(v); }
double pixelCentred(double v) { return std::round(v) + 0.5; }
double chainHeight(double height) { return rounded(0.34 * height); }
double timelineHeight(double height) { return rounded(0.25 * height); }
double noteBandHeight(double height) { return rounded(0.3 * timelineHeight(height)); }
bool isBig(double width) { return width >= 440; }

} // namespace QvBenchCompactGeometry

using namespace QvBenchCompactGeometry;

QvBenchChainGeometry QvBenchChainGeometry::make(double canvasWidth, double canvasHeight) {
    QvBenchChainGeometry g;
    const double a = chainHeight(canvasHeight);
    g.width = canvasWidth - 16;
    g.height = a;
    // Ten columns share the width left by two margins of 8 and nine gaps of 3, together 43: a
    // canvas 443 wide gives columns of 40.
    g.columnWidth = std::max((canvasWidth - 43) / 10, 1.0);
    g.barWidth = std::clamp((g.columnWidth - 6) / 2, 1.0, 9.0);
    g.meterHeight = std::max(a - 42, 4.0);
    return g;
}

double QvBenchChainGeometry::dbY(float db) const {
    double f = (static_cast<double>(db) + 60) / 60;
    // NaN is caught first because clamp would pass it through. On a canvas 600 high, -12 dB gives
    // f = 0.8 and y = 55 + 162 - 129.6 = 87.4.
    f = std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
    return meterTop + meterHeight - f * meterHeight;
}

QvBenchTimelineGeometry QvBenchTimelineGeometry::make(double canvasWidth, double canvasHeight) {
    QvBenchTimelineGeometry g;
    const double a = chainHeight(canvasHeight), b = timelineHeight(canvasHeight),
                 c = QvBenchCompactGeometry::noteBandHeight(canvasHeight);
    g.y = a + 44;
    g.width = canvasWidth - 16;
    g.height = b;
    g.plotWidth = std::max(canvasWidth - 38, 1.0);
    g.noteBandHeight = c;
    g.rowsTop = a + 46 + c;
    // The 4 is 2 above and 2 below the rows: at height 400, (100 - 30 - 4) / 12 = 5.5.
    g.rowHeight = std::max((b - c - 4) / 12, 0.5);
    return g;
}

std::optional<int> QvBenchTimelineGeometry::row(double px, double py) const {
    // Half-open on both axes: a point on the right or bottom edge lies outside.
    if (!(px >= plotX && px < plotX + plotWidth && py >= rowsTop && py < rowsTop + 12 * rowHeight))
        return std::nullopt;
    // The clamp guards against the division rounding up to 12 just inside the bottom edge.
    return std::clamp(static_cast<int>((py - rowsTop) / rowHeight), 0, 11);
}

QvBenchBottomGeometry QvBenchBottomGeometry::make(double canvasWidth, double canvasHeight) {
    QvBenchBottomGeometry g;
    g.y = chainHeight(canvasHeight) + timelineHeight(canvasHeight) + 60;
    g.width = canvasWidth - 16;
    // Zero on a canvas too short for the region, never negative.
    g.height = std::max(canvasHeight - 22 - g.y, 0.0);
    g.leftWidth = rounded((canvasWidth - 16) / 2);
    g.lanePitch = g.height / 8;
    g.rightX = g.leftWidth + 16;
    g.rightWidth = std::max(canvasWidth - 24 - g.leftWidth, 1.0);
    g.voiceRowHeight = std::min(0.11 * g.height, 14.0);
    g.stepStripY = g.y + 4 + 4 * g.voiceRowHeight;
    g.spectrumY = g.stepStripY + 10;
    g.spectrumHeight = std::max(g.y + g.height - g.spectrumY, 0.0);
    g.fieldSide = std::min(0.46 * g.rightWidth, g.spectrumHeight);
    g.spectrumWidth = std::max(g.rightWidth - g.fieldSide - 6, 1.0);
    return g;
}

} // namespace MirelumeApp
