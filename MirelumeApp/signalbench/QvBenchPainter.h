#pragma once
// The drawing routines both bench layouts and the tooltips share: one line or a run of pieces
// placed by x, baseline and a horizontal anchor (0 left, 0.5 centred, 1 right), through the active
// text-image cache when there is one and directly otherwise, and the goniometer's dot cloud.
#include "signalbench/QvBenchFont.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <array>

class QPainter;
class QPainterPath;
class QPen;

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
// `path` stroked with `pen`. On an image the stroke's outline is filled instead: Qt draws a pen of one device
// pixel or less along its per-pixel line path, which on curves (a rounded card's corners) costs about ten
// times the fill of the same outline; the two agree but for the antialiasing of the curves' edges.
// Elsewhere a plain stroke.
void strokeOutline(QPainter& painter, const QPainterPath& path, const QPen& pen);
// `path` stroked with `pen`; on an image, a pen wider than a device pixel (which Qt strokes by
// filling its outline) has its outline filled through the dot raster, several times cheaper than
// Qt's fill of a long thin outline and the same pixels. Thinner pens keep Qt's own line drawing,
// which is cheap for straight segments.
void strokeTrace(QPainter& painter, const QPainterPath& path, const QPen& pen);
// The stereo field's trail in `rect`, oldest frame first, `dot`-sided squares.
void drawGonio(QPainter& painter, const QRectF& rect, const QvBenchPoll& poll, qreal dot);

// Code points of a text (a surrogate pair counts once).
int codePoints(const QString& string);

} // namespace QvBenchPainter

} // namespace MirelumeApp
