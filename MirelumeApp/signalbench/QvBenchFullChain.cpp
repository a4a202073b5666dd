// The signal-flow panel's live layer: per card the knee flash, the stage name, the spark-well trace
// or status text, the peak and rms bars with the hold marker, the PEAK and RMS readouts and the
// bottom line; then the shapes gathered across all cards (two clipped gradient fills, the rms and
// hold fills, three trace strokes under one clip) and the bloom return with its readout. The number
// of fill and stroke calls is the same whatever the levels.
#include "signalbench/QvBenchFull.h"

#include "signalbench/QvBenchFullCache.h"
#include "signalbench/QvBenchPainter.h"
#include "signalbench/QvBenchQtLabels.h"
#include "signalbench/QvBenchStyle.h"
#include "signalbench/model/QvBenchFullChainGeometry.h"
#include "signalbench/model/QvBenchPoll.h"
#include "signalbench/model/QvBenchStageNames.h"
#include "kit/OvColor.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace MirelumeApp::QvBenchFull {

namespace {

namespace G = QvBenchFullChainGeometry;
namespace L = QvBenchQtLabels;
using Run = std::array<QString, 6>;

constexpr double kKneeFlashSeconds = 0.25;
// The bloom return: from below the cloud card's centre back to below the exciter card's.
const QPointF kBloomFrom(636, 236), kBloomTo(136, 236), kBloomC1(636, 262), kBloomC2(136, 262);

bool isLive(const QvBenchPoll& poll, QvBenchStage s) {
    return poll.level[benchIndex(s)].peak > kBenchSilence;
}

const std::array<QString, kBenchStageCount>& cardNames() {
    static const std::array<QString, kBenchStageCount> names = [] {
        std::array<QString, kBenchStageCount> out;
        for (QvBenchStage s : kBenchAllStages)
            out[benchIndex(s)] = QString::fromUtf8(QvBenchStageNames::cardName(s));
        return out;
    }();
    return names;
}

// The larger of two levels; a NaN loses.
float larger(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

} // namespace

const QPainterPath& sparkWells() {
    static const QPainterPath wells = [] {
        QPainterPath path;
        for (QvBenchStage s : kBenchAllStages) path.addRect(qRect(G::sparkWell(s)));
        return path;
    }();
    return wells;
}

void addSparkTrace(QPainterPath& path, std::span<const float> points, float scale, const QRectF& well) {
    const std::size_t n = points.size();
    if (n < 2) return;
    const auto at = [&](std::size_t i) {
        const float v = points[i] * scale;
        const double c = std::isnan(v) ? 1.1 : std::clamp(static_cast<double>(v), -1.1, 1.1);
        return QPointF(well.left() + static_cast<double>(i) / static_cast<double>(n - 1) * well.width(),
                       well.center().y() - c * well.height() / 2);
    };
    path.moveTo(at(0));
    for (std::size_t i = 2; i < n - 1; i += 2) path.lineTo(at(i));
    path.lineTo(at(n - 1));
}

QPointF bloomPoint(double u) {
    const double v = 1 - u;
    return v * v * v * kBloomFrom + 3 * v * v * u * kBloomC1 + 3 * v * u * u * kBloomC2 +
           u * u * u * kBloomTo;
}

void drawChain(QPainter& p, const QvBenchPoll& poll, double now, const QvBenchFullCache& cache) {
    const bool knee = now - poll.lastKneeTime < kKneeFlashSeconds;
    std::array<QPainterPath, 2> peakBars;
    QPainterPath rmsBars, holds;
    std::array<QPainterPath, 3> traces; // groups A, B, C
    const QColor ink = ovColor(OvTheme::inkPrimary), dim = ovColor(OvTheme::inkDim);
    const QString none;

    // The knee flash goes under everything of the limiter and output cards, as one fill whether it
    // shows or not.
    QPainterPath flash;
    if (knee)
        for (QvBenchStage s : {QvBenchStage::limiter, QvBenchStage::output}) flash.addRect(qRect(G::card(s)));
    p.fillPath(flash, ovColor(OvTheme::accent, 0.12));

    for (QvBenchStage s : kBenchAllStages) {
        const std::size_t i = benchIndex(s);
        const QRectF card = qRect(G::card(s));
        const bool live = isLive(poll, s);
        const bool delay = s == QvBenchStage::delay;
        const bool flashing = knee && (s == QvBenchStage::limiter || s == QvBenchStage::output);

        QvBenchPainter::text(p, cardNames()[i], card.left() + 7, card.top() + 13, f9b(),
                             live && !delay ? ink : dim, 0);

        // Spark well: the limiter card shows the output's scope.
        const QvBenchStage src = s == QvBenchStage::limiter ? QvBenchStage::output : s;
        const std::size_t si = benchIndex(src);
        const QvBenchRect wellRect = G::sparkWell(s);
        const QRectF well = qRect(wellRect);
        if (poll.scopeCount[si] >= 2 && isLive(poll, src)) {
            const QvScopeSmoother& scope = poll.scopeSmooth[si];
            if (!scope.isQuiet) {
                const int group = s == QvBenchStage::resB ? 1 : s == QvBenchStage::cloud ? 2 : 0;
                addSparkTrace(traces[static_cast<std::size_t>(group)], scope.points,
                              1.0f / scope.follower.value, well);
            }
        } else {
            const QString status = delay ? QStringLiteral("no tap")
                                   : s == QvBenchStage::input && isLive(poll, src)
                                       ? QStringLiteral("level only")
                                       : QStringLiteral("silent");
            QvBenchPainter::text(p, status, well.center().x(), well.center().y() + 3, f9(), dim, 0.5);
        }

        // Bars.
        const QvBenchRect meter = G::meterWell(s);
        const float displayDb = poll.meter[i].displayDb;
        if (std::isfinite(displayDb) && !delay) {
            const double top = G::cardDbY(displayDb, meter);
            peakBars[static_cast<std::size_t>(G::row(s))].addRect(
                QRectF(meter.minX(), top, 8, meter.maxY() - top));
            const float rms = poll.rmsShownDb[i];
            if (std::isfinite(rms)) {
                const double rt = G::cardDbY(rms, meter);
                rmsBars.addRect(QRectF(meter.minX() + 11, rt, 8, meter.maxY() - rt));
            }
            const float holdDb = poll.meter[i].holdDb;
            const float h = holdDb > displayDb ? holdDb : displayDb;
            if (h > -60.0f) holds.addRect(QRectF(meter.minX() - 1, G::cardDbY(h, meter) - 1, 10, 1.5));
        }

        // Readouts.
        const QString& peakText = delay  ? L::missing()
                                  : live ? L::dbLabel(poll.latch.peakDb[i])
                                         : L::minusInfinity();
        const QString& rmsText = delay || s == QvBenchStage::input ? L::missing()
                                 : live                            ? L::dbLabel(poll.latch.rmsDb[i])
                                                                   : L::minusInfinity();
        QvBenchPainter::text(p, peakText, card.right() - 7, card.top() + 29, f11(),
                             ovColor(flashing ? OvTheme::accent : OvTheme::inkPrimary), 1);
        QvBenchPainter::text(p, rmsText, card.right() - 7, card.top() + 44, f10(), dim, 1);

        // Bottom line.
        const double baseline = card.bottom() - 5;
        if (s == QvBenchStage::output) {
            const float held = larger(poll.meter[i].holdDb, poll.latch.peakDb[i]);
            QvBenchPainter::textRun(p, Run{QStringLiteral("hold "), L::dbLabel(held), none, none, none, none},
                                    card.left() + 7, baseline, f7(), dim, 0);
        } else if (i < cache.lines.size() && !cache.lines[i].isEmpty()) {
            QvBenchPainter::text(p, cache.lines[i], card.left() + 7, baseline, f7(), dim, 0);
        }
        const float crest = poll.latch.crestDb[i];
        if (!delay && live && std::isfinite(crest))
            QvBenchPainter::textRun(p,
                                    Run{QStringLiteral("crest "), L::tenths(crest), none, none, none, none},
                                    card.right() - 7, baseline, f7(), dim, 1);
    }

    // Peak bars: one gradient per row, from -60 dBFS at the well's bottom to 0 at its top.
    const QRectF panelRect = qRect(QvBenchFullLayout::panel(QvBenchFullLayout::Panel::signalFlow).rect);
    for (int row = 0; row < 2; ++row) {
        const QvBenchRect meter = G::meterWell(static_cast<QvBenchStage>(row));
        QLinearGradient gradient(0, meter.maxY(), 0, meter.minY());
        gradient.setStops(QvBenchStyle::meterGradient());
        p.save();
        p.setClipPath(peakBars[static_cast<std::size_t>(row)], Qt::IntersectClip);
        p.fillRect(panelRect, QBrush(gradient));
        p.restore();
    }
    p.fillPath(rmsBars, dim);
    p.fillPath(holds, ink);

    p.save();
    p.setClipPath(sparkWells(), Qt::IntersectClip);
    QvBenchPainter::strokeTrace(p, traces[0], linePen(ink, 1));
    QvBenchPainter::strokeTrace(p, traces[1], linePen(ovColor(OvTheme::bloomSoft), 1));
    QvBenchPainter::strokeTrace(p, traces[2], linePen(ovColor(OvTheme::grainPrimary), 1));
    p.restore();

    // The bloom return.
    const float shown = poll.feedbackShown;
    const double fb = std::isnan(shown) ? 0.0 : std::clamp(static_cast<double>(shown), 0.0, 1.0);
    QPainterPath arc;
    arc.moveTo(kBloomFrom);
    arc.cubicTo(kBloomC1, kBloomC2, kBloomTo);
    QvBenchPainter::strokeTrace(p, arc, linePen(ovColor(OvTheme::bloom, 0.4 + 0.6 * fb), 1 + 2 * fb));
    QPainterPath head;
    head.moveTo(133, 241);
    head.lineTo(136, 236);
    head.lineTo(140, 240);
    p.strokePath(head, linePen(ovColor(OvTheme::bloom), 1));
    // Six dots travel from the cloud to the exciter, one crossing in 1 / 0.35 s.
    QPainterPath dots;
    if (fb > 0) {
        const double t = now * 0.35;
        for (int k = 0; k < 6; ++k) {
            const double phase = t + k / 6.0;
            dots.addEllipse(bloomPoint(phase - std::floor(phase)), 1.5, 1.5);
        }
    }
    p.fillPath(dots, ovColor(OvTheme::bloomSoft, fb));
    // The latched bloom is 0 ... 1; anything else is held to the label range before it is rounded.
    const float bloom = poll.latch.bloom;
    const QString& percent =
        std::isnan(bloom) ? L::missing() : L::intLabelOf(std::clamp(bloom * 100.0f, -120.0f, 300.0f));
    QvBenchPainter::textRun(p,
                            Run{QStringLiteral("BLOOM FEEDBACK  "), percent,
                                QStringLiteral("% \u00B7 CLOUD \u2192 EXCITATION"), none, none, none},
                            790, 256, f9(), ovColor(OvTheme::bloomSoft), 0);
}

} // namespace MirelumeApp::QvBenchFull
