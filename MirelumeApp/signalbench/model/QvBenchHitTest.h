#pragma once
// The hover tests of both layouts: which thing lies under a point of the canvas (points, origin
// top-left) and the key of its tooltip. Each test recomputes its layout's geometry from the canvas
// size with the drawing's own constructors, so a tooltip region is exactly what is drawn there.
// Rectangles contain their top and left edges but not their bottom and right ones. Pure: they draw
// and allocate nothing.
#include "signalbench/model/QvBenchTipKey.h"

namespace MirelumeApp {

struct QvBenchRect;

namespace QvBenchFull {

// A read head's key (target 73 on the tape strip, 75 on its card) for head 0 ... 2.
QvBenchTipKey headKey(int target, int head, const QvBenchPoll& poll);
QvBenchTipKey tooltipKey(double x, double y, double width, double height, const QvBenchPoll& poll);

} // namespace QvBenchFull

namespace QvBenchCompact {

QvBenchTipKey tooltipKey(double x, double y, double width, double height, const QvBenchPoll& poll);

} // namespace QvBenchCompact

// Whether `r` contains (x, y), its maximum edges excluded.
bool benchContains(const QvBenchRect& r, double x, double y);

} // namespace MirelumeApp
