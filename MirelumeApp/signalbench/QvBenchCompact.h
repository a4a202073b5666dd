#pragma once
// The compact layout, drawn when the canvas is smaller than the full layout needs: a static chrome
// (background, title, grid, wells, axis texts) rendered once per canvas size, and a live layer drawn
// every frame from the poller: the chain's meters, readouts, wires and bloom return; the timeline's
// note spans over the history raster; the modulation lanes; the voices and the auto-player's steps;
// the spectrum and stereo field; the footer. Shapes of one colour and opacity are gathered into one
// path a frame; only shapes whose opacity follows their own value are drawn one by one. All texts
// go through QvBenchPainter (the active text cache, or directly). Coordinates are canvas points.
#include "signalbench/QvBenchFont.h"
#include "signalbench/model/QvBenchCompactGeometry.h"

#include <QPointF>
#include <QSizeF>

#include <cstddef>

class QPainter;
class QPainterPath;

namespace MirelumeApp {

class QvBenchDiag;
class QvBenchPoll;
class QvBenchTimelineRaster;
struct QvRing;

namespace QvBenchCompact {

const QvBenchFont& fTitle();
const QvBenchFont& fAxis();
const QvBenchFont& fAxisBold();
const QvBenchFont& fLabel();
const QvBenchFont& fNum8();
const QvBenchFont& fNum9();
const QvBenchFont& fFoot();

QvBenchBottomGeometry bottomGeometry(QSizeF size);

// Everything static, in drawing order.
void drawChrome(QPainter& painter, QSizeF size);

// One live frame over the chrome. `diag` times the steps when it is on (the process's recorder by
// default); with it off no clock is read.
void draw(QPainter& painter, QSizeF size, const QvBenchPoll& poll, QvBenchTimelineRaster& raster);
void draw(QPainter& painter, QSizeF size, const QvBenchPoll& poll, QvBenchTimelineRaster& raster,
          QvBenchDiag* diag);

void drawChain(QPainter& painter, const QvBenchChainGeometry& g, const QvBenchPoll& poll, double now,
               bool big);
void drawTimeline(QPainter& painter, const QvBenchTimelineGeometry& g, const QvBenchPoll& poll,
                  QvBenchTimelineRaster& raster, double now);
void drawModLanes(QPainter& painter, const QvBenchBottomGeometry& g, const QvBenchPoll& poll);
void drawVoices(QPainter& painter, const QvBenchBottomGeometry& g, const QvBenchPoll& poll);
void drawSpectrumAndField(QPainter& painter, const QvBenchBottomGeometry& g, const QvBenchPoll& poll,
                          QvBenchDiag* diag = nullptr);
void drawFooter(QPainter& painter, qreal x, qreal baseline, const QvBenchPoll& poll, bool big);

// A lane's trace, oldest sample at laneX, newest at laneX + laneW: about one vertex per two points
// of width, the interior ones at absolute sample indices that are multiples of `traceStride`.
void addTrace(QPainterPath& path, const QvRing& ring, double laneX, double laneW, double top, double laneH,
              bool bipolar);
long long traceStride(std::size_t samples, double laneW);

// The bloom return's curve point at parameter t (the cubic's own formula, not its arc length).
QPointF bloomCurvePoint(QPointF from, QPointF to, qreal drop, qreal t);

} // namespace QvBenchCompact

} // namespace MirelumeApp
