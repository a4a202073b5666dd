#pragma once
// Where the compact layout puts things, in canvas points (origin top-left, y down), computed from
// the canvas size alone. The chrome, the live layer and the hover test all build their records
// through these constructors, so the three always agree.
#include <array>
#include <optional>

namespace MirelumeApp::QvBenchCompactGeometry {

// Nearest integer, halves away from zero.
double rounded(double v);
// Rounded, then half a point on, so a 1-point line covers whole device pixels at scale 1.
double pixelCentred(double v);
// The chain's, the timeline's and the note band's heights.
double chainHeight(double height);
double timelineHeight(double height);
double noteBandHeight(double height);
// The wide variant (readouts in the larger font, the -24 axis label, the MIDI footer item).
bool isBig(double width);

// The chain's horizontal grid lines, in dB.
inline constexpr std::array<float, 4> gridDb{0.0f, -12.0f, -24.0f, -48.0f};

} // namespace MirelumeApp::QvBenchCompactGeometry

namespace MirelumeApp {

struct QvBenchChainGeometry {
    double x = 8, y = 40, width = 0, height = 0, columnWidth = 1, barWidth = 1, labelBaseline = 49,
           meterTop = 55, meterHeight = 4;

    static QvBenchChainGeometry make(double canvasWidth, double canvasHeight);
    // A level in dB to a y in the meter wells: -60 dB (and NaN) at the bottom, 0 dB at the top.
    double dbY(float db) const;
    double pitch() const { return columnWidth + 3; }
    double columnLeft(int i) const { return x + i * pitch(); }
    double columnCentre(int i) const { return columnLeft(i) + columnWidth / 2; }
    double meterBottom() const { return meterTop + meterHeight; }
};

struct QvBenchTimelineGeometry {
    double x = 8, y = 0, width = 0, height = 0, plotX = 30, plotWidth = 1, noteBandHeight = 0, rowsTop = 0,
           rowHeight = 0.5;

    static QvBenchTimelineGeometry make(double canvasWidth, double canvasHeight);
    // The raster row under a point, if the point lies in the rows (the right and bottom edges are
    // outside).
    std::optional<int> row(double px, double py) const;
};

struct QvBenchBottomGeometry {
    double x = 8, y = 0, width = 0, height = 0, leftWidth = 0, lanePitch = 0, rightX = 0, rightWidth = 1,
           voiceRowHeight = 0, stepStripY = 0, spectrumY = 0, spectrumHeight = 0, spectrumWidth = 1,
           fieldSide = 0;

    static QvBenchBottomGeometry make(double canvasWidth, double canvasHeight);
    double fieldX() const { return rightX + spectrumWidth + 6; }
};

} // namespace MirelumeApp
