#pragma once
// The bench's own colours: the meters' foot colour and gradient (laid from the quiet end, 0, to
// the loud end, 1), the tape heads' colours and the tooltip font. Built once, on first use.
#include "signalbench/QvBenchFont.h"

#include <QColor>
#include <QGradientStops>

#include <array>

namespace MirelumeApp::QvBenchStyle {

const QColor& meterFoot();
const QGradientStops& meterGradient();
const std::array<QColor, 3>& headColors();
// Head 0, 1 or 2's colour; the dim ink for any other index.
QColor headColor(int head);
const QvBenchFont& tipFont();

} // namespace MirelumeApp::QvBenchStyle
