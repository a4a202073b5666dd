#pragma once
// The signal-flow panel's places in design points: five section boxes of two stage cards each (a
// stage's box is its raw value / 2, its row the raw value mod 2), and inside every card the spark
// well, the meter well and the text positions. The drawing and the hover test both take them from
// here.
#include "signalbench/model/QvBenchFullLayout.h"
#include "signalbench/model/QvBenchStage.h"

namespace MirelumeApp::QvBenchFullChainGeometry {

// Section box c = 0 ... 4.
QvBenchRect sectionBox(int c);
QvBenchRect card(QvBenchStage stage);
// The miniature scope trace's well.
QvBenchRect sparkWell(QvBenchStage stage);
// The peak bar (x 0 ... 8 of the well), rms bar (11 ... 19) and hold marker (-1 ... 9).
QvBenchRect meterWell(QvBenchStage stage);
inline int row(QvBenchStage stage) { return static_cast<int>(benchIndex(stage) % 2); }

// The x of the two summing nodes (sources into the dry bus, dry and cloud into the effects).
inline constexpr double kNodeX[2] = {510, 760};
inline constexpr double kNodeY = 115;

// Where a level in dBFS sits in a meter well, computed in single precision: -60 and below (and NaN)
// on the bottom edge, 0 and above on the top edge.
double cardDbY(float db, const QvBenchRect& well);

} // namespace MirelumeApp::QvBenchFullChainGeometry
