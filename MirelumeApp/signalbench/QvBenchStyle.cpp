/*
 * Builds the bench's shared colours, gradient and font as function-local statics, so callers can
 * keep the returned references while drawing. The gradient takes its first stop from meterFoot,
 * which keeps the two in step.
 */
#include "signalbench/QvBenchStyle.h"

#include "kit/OvColor.h"

namespace MirelumeApp::QvBenchStyle {

const QColor& meterFoot() {
    static const QColor c(107, 90, 60);
    return c;
}

const QGradientStops& meterGradient() {
    static const QGradientStops stops{{0.0, meterFoot()},
                                      {0.75, ovColor(OvTheme::bloom)},
                                      {0.92, ovColor(OvTheme::accentSoft)},
                                      {1.0, ovColor(OvTheme::accent)}};
    return stops;
}

const std::array<QColor, 3>& headColors() {
    static const std::array<QColor, 3> colors{ovColor(OvTheme::grainPrimary), ovColor(OvTheme::bloomSoft),
                                              ovColor(OvTheme::grainSecond)};
    return colors;
}

QColor headColor(int head) {
    // The range test comes before the cast, since -1 as an unsigned index would point far outside
    // the array.
    return head >= 0 && head < 3 ? headColors()[static_cast<std::size_t>(head)] : ovColor(OvTheme::inkDim);
}

const QvBenchFont& tipFont() {
    static const QvBenchFont font = QvBenchFont::make(9, 400);
    return font;
}

} // namespace MirelumeApp::QvBenchStyle
