#pragma once
// The full ("details") layout's drawing on QPainter, in design points (QvBenchFullLayout.h): the
// fonts, the panel card, the design frame put on a painter, and for each panel a chrome routine (the
// static layer, drawn when the canvas size changes) and a live routine (drawn every frame from the
// poller and the cache). So far: the header and status line, the signal-flow panel and the audio-
// timing panel that the "Details" popover shows. Texts go through QvBenchPainter (the active text
// cache, or directly); shapes of one colour and opacity are gathered into one path a frame.
#include "bench/QvBenchFont.h"
#include "bench/model/QvBenchFullLayout.h"

#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>

#include <span>
#include <string_view>

class QPainter;

namespace MirelumeApp {

class QvBenchFullCache;
class QvBenchPoll;

namespace QvBenchFull {

// Sizes in design points: the frame's transform scales them.
const QvBenchFont& fTitle();
const QvBenchFont& fSubtitle();
const QvBenchFont& fHeadKey();
const QvBenchFont& fHeadVal();
const QvBenchFont& fPanel();
const QvBenchFont& fPanelSub();
const QvBenchFont& f7();
const QvBenchFont& f8();
const QvBenchFont& f8b();
const QvBenchFont& f85();
const QvBenchFont& f9();
const QvBenchFont& f9b();
const QvBenchFont& f10();
const QvBenchFont& f10b();
const QvBenchFont& f10s();
const QvBenchFont& f11();

inline QRectF qRect(const QvBenchRect& r) { return {r.x, r.y, r.width, r.height}; }
// A fixed UTF-8 caption as a Qt string (made once by its caller, never per frame).
inline QString qText(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A stroke centred on its path, with butt ends and mitred corners.
QPen linePen(const QColor& colour, qreal width);

// Moves the painter into design points (translate to the origin, then scale) and hands the active
// text cache the same scale and origin, so cached lines land on whole device pixels.
void applyFrame(QPainter& painter, const QvBenchFullLayout::Frame& frame);

// One panel card: the rounded card, its title and (when not empty) its right-aligned subtitle.
void panel(QPainter& painter, const QRectF& rect, const QString& title, const QString& subtitle);

// ---- header and status line ----
void chromeHeader(QPainter& painter, const QvBenchFullLayout::Frame& frame);
void drawHeader(QPainter& painter, const QvBenchPoll& poll, const QvBenchFullCache& cache);
void drawStatus(QPainter& painter, const QvBenchPoll& poll);

// ---- audio timing (drawn in the popover's 252 x 226 canvas translated by (-1016, -524)) ----
void chromeSystem(QPainter& painter);
void drawSystem(QPainter& painter, const QvBenchPoll& poll, const QvBenchFullCache& cache);

// ---- signal flow ----
void chromeChain(QPainter& painter);
// `now` is the frame's time on the poller's clock.
void drawChain(QPainter& painter, const QvBenchPoll& poll, double now, const QvBenchFullCache& cache);
// The ten spark wells as one path, built once.
const QPainterPath& sparkWells();
// A smoothed scope in a spark well: indices 0, 2, 4, ... and always the last, scaled by `scale`,
// clamped to +-1.1 of the half height (a NaN product counts as +1.1). Fewer than 2 points add
// nothing.
void addSparkTrace(QPainterPath& path, std::span<const float> points, float scale, const QRectF& well);
// The bloom return's point at curve parameter u (the cubic's own formula, not its arc length).
QPointF bloomPoint(double u);

} // namespace QvBenchFull

} // namespace MirelumeApp
