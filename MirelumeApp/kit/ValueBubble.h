#pragma once
// The value bubble a knob or fader floats while dragged: monospaced semibold caption text on a
// dark capsule with an accent border and a soft shadow, drawn in the window's bubble overlay.
#include <QRectF>
#include <QString>

class QPainter;

namespace MirelumeApp::ValueBubble {

inline constexpr double paddingX = 10;
inline constexpr double paddingY = 5;

// The capsule's size for a text (its ideal size: never truncated or wrapped).
QSizeF size(const QString& text);
// Paints the capsule, shadow included, filling `rect`.
void paint(QPainter& p, const QRectF& rect, const QString& text);

} // namespace MirelumeApp::ValueBubble
