#pragma once
// The drawing routines both bench layouts and the tooltips share: one line or a run of pieces
// placed by x, baseline and a horizontal anchor (0 left, 0.5 centred, 1 right), through the active
// text-image cache when there is one and directly otherwise, and the goniometer's dot cloud.
#include "bench/QvBenchFont.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <array>

class QPainter;

namespace MirelumeApp {

class QvBenchPoll;

namespace QvBenchPainter {

// Lines of this many characters (code points) or more are always drawn directly.
inline constexpr int kLongLine = 25;

void text(QPainter& painter, const QString& string, qreal x, qreal baseline, const QvBenchFont& font,
          const QColor& color, qreal anchorX);
// Six pieces on one line as if one string (empty pieces take no room), each piece cached on its
// own; drawn directly as one line unless every non-empty piece has an entry.
void textRun(QPainter& painter, const std::array<QString, 6>& pieces, qreal x, qreal baseline,
             const QvBenchFont& font, const QColor& color, qreal anchorX);
// The stereo field's trail in `rect`, oldest frame first, `dot`-sided squares.
void drawGonio(QPainter& painter, const QRectF& rect, const QvBenchPoll& poll, qreal dot);

// Code points of a text (a surrogate pair counts once).
int codePoints(const QString& string);

} // namespace QvBenchPainter

} // namespace MirelumeApp
