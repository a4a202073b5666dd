#pragma once
// The studio layout's measures for a window size, in points: the side columns of the first row,
// the height of the second row and the waveform's width in it. The full arrangement and its tests
// read them from here, so the widths the layout gives and the widths it is checked against are one.
namespace MirelumeApp {

struct QvStudioMetricsV2 {
    QvStudioMetricsV2() = delete;

    static constexpr double kOuterPadding = 8;   // left and right of the rows
    static constexpr double kBottomPadding = 6;  // under the last row
    static constexpr double kRowSpacing = 4;     // between rows
    static constexpr double kRow1Spacing = 12;   // between the columns of row 1
    static constexpr double kRow2Spacing = 6;    // waveform to playheads row
    static constexpr double kRow3Height = 100;   // the ribbon's row
    static constexpr double kRibbonHeight = 96;  // the ribbon inside it
    static constexpr double kFxDockHeight = 154; // the effects dock under the particles panel
    static constexpr double kWideRow2From = 1100;

    // 172 from 1100 points wide, else 240: a narrower window gets the taller second row.
    static double row2Height(double width);
    // 400 up to 1280 points wide, then growing by 0.35 of the extra width, at most 480.
    static double rightColumnWidth(double width);
    // What the hero and the right column leave of the width, between 296 and 360.
    static double resonatorColumnWidth(double width, double height);
    static double resonatorColumnWidthUnclamped(double width, double height);
    // For the second row's width (the window's less 16): 0.26 of it less 6, at least 280.
    static double waveformWidth(double rowWidth);
};

} // namespace MirelumeApp
