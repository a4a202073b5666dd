#include "model/QvStudioMetricsV2.h"

#include <algorithm>

namespace MirelumeApp {

double QvStudioMetricsV2::row2Height(double width) { return width >= kWideRow2From ? 172.0 : 240.0; }

double QvStudioMetricsV2::rightColumnWidth(double width) {
    return std::min(400.0 + 0.35 * std::max(0.0, width - 1280.0), 480.0);
}

double QvStudioMetricsV2::resonatorColumnWidthUnclamped(double width, double height) {
    // The hero is meant to come out about square: its side is what the rows under it leave.
    const double heroSide = height - 148.0 - row2Height(width);
    return (width - 40.0) - rightColumnWidth(width) - heroSide;
}

double QvStudioMetricsV2::resonatorColumnWidth(double width, double height) {
    return std::min(std::max(resonatorColumnWidthUnclamped(width, height), 296.0), 360.0);
}

double QvStudioMetricsV2::waveformWidth(double rowWidth) { return std::max(rowWidth * 0.26 - 6.0, 280.0); }

} // namespace MirelumeApp
