// The spectrum and stereo-field panel: eight octave bars with centroid and rolloff markers and
// their latched readout, the transient/harmonic split, the goniometer with its correlation meter,
// and the correlation and width readouts. The bars and markers follow the smoothed values of every
// frame; the texts show the latched ones.
#include "signalbench/QvBenchFull.h"

#include "signalbench/QvBenchPainter.h"
#include "signalbench/QvBenchQtLabels.h"
#include "signalbench/model/QvBenchDiag.h"
#include "signalbench/model/QvBenchPoll.h"
#include "kit/OvColor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace MirelumeApp::QvBenchFull {

namespace {

namespace L = QvBenchQtLabels;
using Run = std::array<QString, 6>;

// The telemetry's analysis runs at 48 kHz whatever the session's rate.
constexpr double kNyquistHz = 24000;
// Centre of the first of the eight octave bars, 63 Hz. marker() counts octaves upwards from it, so
// it has to agree with the first entry of bandLabels().
constexpr double kLowestBandHz = 63;
constexpr double kSplitStaleSeconds = 0.5;
// Breaks in the analysis up to and including this long keep the last readout, unless the bars have
// already faded out.
constexpr double kMissingAfterSeconds = 0.5;

// One eighth of the well. The chrome's labels, the live bars and the markers all step by this,
// which keeps them aligned with each other across the two passes.
double bandWidth() { return QvBenchFullLayout::bands().width / 8; }

// Places a frequency, given as a fraction of kNyquistHz, on the bars' octave scale. For example
// 0.042 is 1008 Hz, which is 16 times 63 or four octaves up, so t is 4/7 and the line goes through
// the middle of the fifth bar, labelled 1k.
void marker(QPainter& p, float value, OvRgb colour, const QString& letter) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values; the logarithm below needs a positive number.
    if (!(value > 0.0f) || !std::isfinite(value)) return;
    const QRectF bands = qRect(QvBenchFullLayout::bands());
    const double f = static_cast<double>(value) * kNyquistHz;
    // Eight bar centres lie seven octaves apart from first to last, hence the 7.
    const double raw = std::log2(f / kLowestBandHz) / 7;
    const double t = std::isnan(raw) ? 0.0 : std::clamp(raw, 0.0, 1.0);
    const double bw = bandWidth();
    // The scale runs from the centre of the first bar to the centre of the last, not from edge to
    // edge, so values clamped to 0 or 1 still stand half a bar inside the well.
    const double x = bands.left() + bw / 2 + (bands.width() - bw) * t;
    QPainterPath line;
    line.moveTo(x + 0.5, bands.top() + 4);
    line.lineTo(x + 0.5, bands.bottom() - 12);
    p.strokePath(line, linePen(ovColor(colour), 1));
    QvBenchPainter::text(p, letter, x + 2, bands.top() + 11, f7(), ovColor(colour), 0);
}

// Draws bars, then readout, then split bar. The split comes last because its early returns leave
// the function; anything added after it would be skipped whenever the split has no values.
void drawBandsAndSplit(QPainter& p, const QvBenchPoll& poll) {
    const QvBandSmoother& smooth = poll.bandSmooth;
    const QRectF bands = qRect(QvBenchFullLayout::bands());
    const double bw = bandWidth();
    if (!smooth.isFaded) {
        for (int i = 0; i < QvBandSmoother::kBands; ++i) {
            const float v = smooth.bands[static_cast<std::size_t>(i)];
            // Of the 18 units held back, 12 keep the bar's foot above the frequency labels and 6
            // stay free above a bar at 1.0.
            const double h = (bands.height() - 18) * static_cast<double>(v);
            // Also skips a NaN height, which a plain h <= 0.25 test would let through.
            if (!(h > 0.25)) continue;
            p.fillRect(QRectF(bands.left() + i * bw + 3, bands.bottom() - 12 - h, bw - 6, h),
                       ovColor(OvTheme::bloom, std::min(1.0, 0.5 + 0.5 * static_cast<double>(v))));
        }
    }

    static const QString noSpectrum = QStringLiteral("no spectrum"), centroid = QStringLiteral("centroid "),
                         flatness = QStringLiteral("   flatness "), rolloff = QStringLiteral("   rolloff "),
                         c = QStringLiteral("C"), r = QStringLiteral("R");
    // Two ways to count as missing: a gap longer than half a second, or a shorter one when the
    // bars have already faded. At 0.3 s without data and unfaded bars, the markers and numbers
    // therefore stay up.
    const bool missing =
        smooth.unavailableSeconds > kMissingAfterSeconds || (smooth.isFaded && !smooth.available);
    const QPointF readout(bands.left(), bands.bottom() + 14);
    if (missing) {
        QvBenchPainter::text(p, noSpectrum, bands.center().x(), bands.center().y(), f9(),
                             ovColor(OvTheme::inkDim), 0.5);
        const QString& dash = L::missing();
        QvBenchPainter::textRun(p, Run{centroid, dash, flatness, dash, rolloff, dash}, readout.x(),
                                readout.y(), f85(), ovColor(OvTheme::inkDim), 0);
    } else {
        marker(p, smooth.centroid.value, OvTheme::accent, c);
        marker(p, smooth.rolloff.value, OvTheme::inkDim, r);
        QvBenchPainter::textRun(p,
                                Run{centroid, L::unit2(poll.latch.centroid), flatness,
                                    L::unit2(poll.latch.flatness), rolloff, L::unit2(poll.latch.rolloff)},
                                readout.x(), readout.y(), f85(), ovColor(OvTheme::inkPrimary), 0);
    }

    // The chrome writes TRANSIENT and HARMONIC on a baseline 32 below the well; the bar starts 36
    // below it and its text sits at 54. Move these offsets together with those in chromeSpectrum.
    const double y0 = bands.bottom() + 24;
    const QRectF bar(bands.left(), y0 + 12, 420, 8);
    const QPointF textAt(bands.center().x(), y0 + 30);
    // Both smoothers must have received a value, since a share made from only one of them would
    // mean nothing.
    const bool shown =
        smooth.transient.seeded && smooth.harmonic.seeded && smooth.splitStaleSeconds <= kSplitStaleSeconds;
    if (!shown) {
        p.fillRect(bar, ovColor(OvTheme::cardEdgeLight, 0.5));
        QvBenchPainter::text(p, L::missing(), textAt.x(), textAt.y(), f85(), ovColor(OvTheme::inkDim), 0.5);
        return;
    }
    const double tr = smooth.transient.value, ha = smooth.harmonic.value;
    // With next to no energy in either part the bar is halved, which also avoids dividing zero by
    // zero. Otherwise 0.3 transient and 0.1 harmonic give 0.75, that is 315 of the 420 units in
    // the accent colour.
    double s = 0.5;
    if (tr + ha > 1e-6) {
        const double share = tr / (tr + ha);
        s = std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0);
    }
    p.fillRect(QRectF(bar.left(), bar.top(), bar.width() * s, bar.height()), ovColor(OvTheme::accent));
    p.fillRect(QRectF(bar.left() + bar.width() * s, bar.top(), bar.width() * (1 - s), bar.height()),
               ovColor(OvTheme::grainSecond));
    const float share = poll.latch.transientShare * 100.0f;
    if (!std::isfinite(share)) {
        // The latch never hands over a share that is not a number; should one come, it reads as none.
        QvBenchPainter::text(p, L::missing(), textAt.x(), textAt.y(), f85(), ovColor(OvTheme::inkPrimary),
                             0.5);
        return;
    }
    static const QString percentOf = QStringLiteral("% / "), percent = QStringLiteral("%");
    const QString none;
    // Clamped before the cast, because converting a float beyond the integer's range is undefined.
    // The harmonic figure is 100 minus this one rather than rounded by itself: 50.5 and 49.5
    // rounded separately would read 51 and 50.
    const long long pct = static_cast<long long>(std::round(std::clamp(share, -1000.0f, 1000.0f)));
    QvBenchPainter::textRun(p, Run{L::intLabel(pct), percentOf, L::intLabel(100 - pct), percent, none, none},
                            textAt.x(), textAt.y(), f85(), ovColor(OvTheme::inkPrimary), 0.5);
}

// Draws the live parts of the meter whose track and centre tick come from chromeSpectrum; y1 is
// worked out the same way in both and must stay so.
void drawCorrelation(QPainter& p, const QvBenchPoll& poll) {
    const QRectF gonio = qRect(QvBenchFullLayout::gonio());
    const double y1 = gonio.bottom() + 10;
    static const QString corr = QStringLiteral("corr "), width = QStringLiteral("width "),
                         approx = QStringLiteral(" approx"), corrNone = QStringLiteral("corr \u2014"),
                         widthNone = QStringLiteral("width \u2014");
    const QString none;
    const double cx = gonio.center().x();
    // Without a valid correlation there is no thumb at all, since one resting at the centre would
    // read as a measured zero.
    if (!poll.correlationValid) {
        const QColor faint = ovColor(OvTheme::inkFaint);
        QvBenchPainter::text(p, corrNone, cx, y1 + 17, f85(), faint, 0.5);
        QvBenchPainter::text(p, widthNone, cx, y1 + 29, f85(), faint, 0.5);
        return;
    }
    const float shown = poll.correlationShown;
    // NaN is caught first because std::clamp would hand it on into the thumb's position; it goes
    // to the left end. A value of 0.5 puts the thumb a quarter of the meter's width right of
    // centre.
    const double c = std::isnan(shown) ? -1.0 : std::clamp(static_cast<double>(shown), -1.0, 1.0);
    p.fillRect(QRectF(cx + c * gonio.width() / 2 - 2, y1 - 1, 4, 8),
               ovColor(shown < 0 ? OvTheme::accent : OvTheme::grainSecond));
    const float latched =
        std::isfinite(poll.latch.correlation) ? std::clamp(poll.latch.correlation, -1.0f, 1.0f) : 0.0f;
    QvBenchPainter::textRun(
        p, Run{corr, L::signed2(latched), poll.correlationApprox ? approx : none, none, none, none}, cx,
        y1 + 17, f85(), ovColor(OvTheme::inkPrimary), 0.5);
    // Width can be approximate by itself: a telemetry width that is not finite marks it even when
    // the correlation is exact.
    const bool widthApprox = poll.correlationApprox || !std::isfinite(poll.telemetry.stereo_width);
    QvBenchPainter::textRun(
        p, Run{width, L::unit2(poll.latch.width), widthApprox ? approx : none, none, none, none}, cx, y1 + 29,
        f85(), ovColor(OvTheme::inkDim), 0.5);
}

} // namespace

// Entry i names bar i, low to high, so the order here must follow the smoother's bands.
const std::array<QString, 8>& bandLabels() {
    static const std::array<QString, 8> labels{
        QStringLiteral("63"), QStringLiteral("125"), QStringLiteral("250"), QStringLiteral("500"),
        QStringLiteral("1k"), QStringLiteral("2k"),  QStringLiteral("4k"),  QStringLiteral("8k")};
    return labels;
}

// Paints what lies beneath drawSpectrum: wells, labels, guide lines and the empty meter track. The
// live pass does not repaint any of it.
void chromeSpectrum(QPainter& p) {
    const QvBenchFullLayout::PanelCard& card = QvBenchFullLayout::panel(QvBenchFullLayout::Panel::spectrum);
    panel(p, qRect(card.rect), qText(card.title), qText(card.subtitle));
    const QRectF bands = qRect(QvBenchFullLayout::bands());
    const QRectF gonio = qRect(QvBenchFullLayout::gonio());
    QPainterPath wells;
    wells.addRect(bands);
    wells.addRect(gonio);
    p.fillPath(wells, ovColor(OvTheme::scopeBg));

    const QColor dim = ovColor(OvTheme::inkDim);
    const double bw = bandWidth();
    for (int i = 0; i < 8; ++i)
        QvBenchPainter::text(p, bandLabels()[static_cast<std::size_t>(i)], bands.left() + i * bw + bw / 2,
                             bands.bottom() - 2, f7(), dim, 0.5);
    QvBenchPainter::text(p, QStringLiteral("TRANSIENT"), bands.left(), bands.bottom() + 32, f7(), dim, 0);
    QvBenchPainter::text(p, QStringLiteral("HARMONIC"), bands.right(), bands.bottom() + 32, f7(), dim, 1);

    // The upright line and the two diagonals are the axes lettered M, L and R below; the level
    // line completes the cross.
    QPainterPath cross;
    cross.moveTo(gonio.center().x(), gonio.top());
    cross.lineTo(gonio.center().x(), gonio.bottom());
    cross.moveTo(gonio.left(), gonio.center().y());
    cross.lineTo(gonio.right(), gonio.center().y());
    cross.moveTo(gonio.topLeft());
    cross.lineTo(gonio.bottomRight());
    cross.moveTo(gonio.topRight());
    cross.lineTo(gonio.bottomLeft());
    p.strokePath(cross, linePen(ovColor(OvTheme::cardSurface), 1));
    QvBenchPainter::text(p, QStringLiteral("M"), gonio.center().x() + 3, gonio.top() + 9, f7(), dim, 0);
    QvBenchPainter::text(p, QStringLiteral("L"), gonio.left() + 4, gonio.top() + 9, f7(), dim, 0);
    QvBenchPainter::text(p, QStringLiteral("R"), gonio.right() - 4, gonio.top() + 9, f7(), dim, 1);

    // The thumb is 8 high on this track of 6, so it shows one unit above and below it.
    const double y1 = gonio.bottom() + 10;
    p.fillRect(QRectF(gonio.left(), y1, gonio.width(), 6), ovColor(OvTheme::cardEdgeLight, 0.5));
    QPainterPath tick;
    tick.moveTo(gonio.center().x() + 0.5, y1 - 2);
    tick.lineTo(gonio.center().x() + 0.5, y1 + 8);
    p.strokePath(tick, linePen(ovColor(OvTheme::inkFaint), 1));
    QvBenchPainter::text(p, QStringLiteral("\u22121"), gonio.left(), y1 + 17, f7(), dim, 0);
    QvBenchPainter::text(p, QStringLiteral("+1"), gonio.right(), y1 + 17, f7(), dim, 1);
}

// The spectrum region is timed in two stretches around the goniometer. The braces end each timer's
// life before the next one is made, so the dots' time is not counted under spectrum as well.
void drawSpectrum(QPainter& p, const QvBenchPoll& poll, QvBenchDiag* diag) {
    {
        QvBenchRegionTimer t(diag, QvBenchDiagRegion::spectrum);
        drawBandsAndSplit(p, poll);
    }
    {
        QvBenchRegionTimer t(diag, QvBenchDiagRegion::gonio);
        QvBenchPainter::drawGonio(p, qRect(QvBenchFullLayout::gonio()), poll, 1.5);
    }
    QvBenchRegionTimer t(diag, QvBenchDiagRegion::spectrum);
    drawCorrelation(p, poll);
}

} // namespace MirelumeApp::QvBenchFull
