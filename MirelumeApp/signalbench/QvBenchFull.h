#pragma once
// The full ("details") layout's drawing on QPainter, in design points (QvBenchFullLayout.h): the
// fonts, the panel card, the design frame put on a painter, and for each panel a chrome routine (the
// static layer, drawn when the canvas size changes) and a live routine (drawn every frame from the
// poller and the cache). So far: the header and status line, the signal-flow panel and the audio-
// timing panel that the "Details" popover shows; the modulation, particles, notes and spectrum
// panels; and the two passes that draw the whole layout: the chrome (static layer, once per
// canvas size, QvBenchFullChrome) and the live frame. Texts go through QvBenchPainter (the active text
// cache, or directly); shapes of one colour and opacity are gathered into one path a frame.
#include "signalbench/QvBenchFont.h"
#include "signalbench/model/QvBenchFullLayout.h"

#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <string_view>

class QPainter;

namespace MirelumeApp {

class QvBenchDiag;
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

// The cloud engine's mode name as drawn ("GRANULAR" ... "SPECTRAL", "MODE n" outside 0 ... 3).
QString engineModeText(int mode);

// ---- the passes ----
// The static layer of a `size` canvas: the background in canvas points, then in design points the
// header, signal-flow, modulation, particles, notes and spectrum chrome (never the timing panel's).
void drawChrome(QPainter& painter, QSizeF size);
// The live layer of one frame over the chrome: cache refresh, the design frame, then header, signal
// flow, modulation, particles, notes, spectrum and status line, at the poll's last tick time. With
// `diag` on, each panel's time goes to its region (the spectrum panel times its own two).
void draw(QPainter& painter, QSizeF size, const QvBenchPoll& poll, QvBenchFullCache& cache,
          std::optional<int> selectedMod, QvBenchDiag* diag);
// The same with the process's recorder.
void draw(QPainter& painter, QSizeF size, const QvBenchPoll& poll, QvBenchFullCache& cache,
          std::optional<int> selectedMod);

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

// ---- modulation ----
// The 52 targets' display names as drawn.
const std::array<QString, 52>& targetNames();
void chromeMod(QPainter& painter);
// `selectedMod` is the slot the user picked (none, or any index outside 0 ... 7: no lane).
void drawMod(QPainter& painter, const QvBenchPoll& poll, std::optional<int> selectedMod);

// ---- particles ----
struct PitchLine {
    double log2Ratio;
    QString label;
};
// The grain field's pitch lines: x0.5, x1, x1.5, x2.
const std::array<PitchLine, 4>& pitchGrid();
// The field's y of a log2 pitch ratio (clamped to -1 ... 1).
double pitchY(double log2Ratio);
void chromeParticles(QPainter& painter);
void drawParticles(QPainter& painter, const QvBenchPoll& poll, double now, QvBenchFullCache& cache,
                   std::optional<int> selectedMod);

// ---- notes ----
// "now", "-2s" ... "-10s" (U+2212).
const std::array<QString, 6>& rollGridLabels();
// The "ignored" tag's colour.
const QColor& ignoredColor();
void chromeNotes(QPainter& painter);
void drawNotes(QPainter& painter, const QvBenchPoll& poll, double now, const QvBenchFullCache& cache);
// The newest MIDI-in message with its age, at baseline `top` + 20 from `x` over `width`.
void drawMidiLog(QPainter& painter, const QvBenchPoll& poll, double now, qreal x, qreal width, qreal top);

// ---- spectrum and stereo field ----
// "63" ... "8k".
const std::array<QString, 8>& bandLabels();
void chromeSpectrum(QPainter& painter);
// With `diag` on, the goniometer's time goes to its region and the rest of the panel's to the
// spectrum's.
void drawSpectrum(QPainter& painter, const QvBenchPoll& poll, QvBenchDiag* diag = nullptr);

} // namespace QvBenchFull

} // namespace MirelumeApp
