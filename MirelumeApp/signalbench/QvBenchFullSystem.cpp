/*
 * Draws a timing panel: a cost histogram in microseconds with median and p99 markers, a column of
 * labelled values and a load bar. chromeSystem paints the fixed parts and drawSystem lays the live
 * ones over them, so the chrome has to be underneath. Both use the same histogram rectangle, row
 * constants and bar rectangle, which keeps each value beside its label. The figures come from the
 * poll, except for the row texts held in the cache; drawSystem does not refresh that cache, so its
 * caller must.
 */
#include "signalbench/QvBenchFull.h"

#include "signalbench/QvBenchFullCache.h"
#include "signalbench/QvBenchPainter.h"
#include "signalbench/QvBenchQtLabels.h"
#include "signalbench/model/QvBenchFullTexts.h"
#include "signalbench/model/QvBenchPoll.h"
#include "kit/OvColor.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace MirelumeApp::QvBenchFull {

namespace {

// The histogram spans 0 ... 600 µs.
constexpr double kAxisMicros = 600;
// Row i has its baseline at 640 + 13 * i, so the eighth and last is at 731, just above the load
// bar's top at 742.
constexpr double kRowBaseline = 640, kRowPitch = 13;
const QRectF kLoadBar(1026, 742, 232, 5);

const std::array<QString, 8>& rowLabels() {
    static const std::array<QString, 8> labels = [] {
        std::array<QString, 8> out;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = qText(systemRows[i]);
        return out;
    }();
    return labels;
}

// A share of the axis or the budget: clamped to 0 ... 1, NaN as 0.
double share(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// 150 µs lands a quarter of the way across. Anything past 600 µs is pinned to the right edge
// instead of leaving the well.
void marker(QPainter& p, const QRectF& h, float micros, OvRgb colour, const QString& label) {
    const double x = h.left() + share(micros / kAxisMicros) * h.width();
    QPainterPath line;
    line.moveTo(x + 0.5, h.top());
    line.lineTo(x + 0.5, h.bottom());
    p.strokePath(line, linePen(ovColor(colour), 1));
    QvBenchPainter::text(p, label, x + 2, h.top() + 9, f7(), ovColor(colour), 0);
}

} // namespace

void chromeSystem(QPainter& p) {
    const QvBenchFullLayout::PanelCard& card = QvBenchFullLayout::panel(QvBenchFullLayout::Panel::system);
    panel(p, qRect(card.rect), qText(card.title), qText(card.subtitle));
    const QRectF h = qRect(QvBenchFullLayout::histogram());
    p.fillRect(h, ovColor(OvTheme::scopeBg));
    const QColor dim = ovColor(OvTheme::inkDim);
    QvBenchPainter::text(p, QStringLiteral("0"), h.left(), h.bottom() + 9, f7(), dim, 0);
    QvBenchPainter::text(p, QStringLiteral("600 \u00B5s"), h.right(), h.bottom() + 9, f7(), dim, 1);
    for (std::size_t i = 0; i < rowLabels().size(); ++i)
        QvBenchPainter::text(p, rowLabels()[i], h.left(), kRowBaseline + kRowPitch * static_cast<double>(i),
                             f85(), dim, 0);
    p.fillRect(kLoadBar, ovColor(OvTheme::cardEdgeLight, 0.5));
}

void drawSystem(QPainter& p, const QvBenchPoll& poll, const QvBenchFullCache& cache) {
    const QRectF h = qRect(QvBenchFullLayout::histogram());
    // Needs at least one measured cost and a known budget. The budget test also guards the
    // division for the load bar at the end.
    const bool timing = poll.costCount > 0 && poll.budgetMicros > 0.0f;
    if (timing) {
        const std::size_t n = poll.costHistogram.size();
        if (n > 0) {
            // At least 1, so an empty histogram does not divide by zero; being a double, it also
            // keeps k / peak from being an integer division.
            const double peak = std::max(poll.costHistogramPeak, 1);
            const double b = h.width() / static_cast<double>(n);
            const double barW = std::max(b - 1, 0.5);
            QPainterPath bars;
            for (std::size_t i = 0; i < n; ++i) {
                const int k = poll.costHistogram[i];
                if (k <= 0) continue;
                // The tallest bar stops 12 short of the top, leaving room for the p50 and p99
                // labels.
                const double height = k / peak * (h.height() - 12);
                bars.addRect(
                    QRectF(h.left() + static_cast<double>(i) * b, h.bottom() - height, barW, height));
            }
            p.fillPath(bars, ovColor(OvTheme::inkDim));
        }
        // The p99 marker goes over the median's.
        marker(p, h, poll.costP50, OvTheme::inkPrimary, QStringLiteral("p50"));
        marker(p, h, poll.costP99, OvTheme::accent, QStringLiteral("p99"));
    } else {
        QvBenchPainter::text(p, QStringLiteral("cpu \u2014"), h.center().x(), h.center().y() + 4, f10(),
                             ovColor(OvTheme::inkDim), 0.5);
    }

    const QColor ink = ovColor(OvTheme::inkPrimary), dim = ovColor(OvTheme::inkDim);
    const QString none;
    for (std::size_t i = 0; i < rowLabels().size(); ++i) {
        const double baseline = kRowBaseline + kRowPitch * static_cast<double>(i);
        // The frame rate does not depend on the cost figures, so this row can show a number while
        // the others show dashes. Without a rate it falls through to the dash below.
        if (i == 5) {
            if (poll.uiFps > 0.0f) {
                QvBenchPainter::textRun(
                    p,
                    {QvBenchQtLabels::intLabelOf(poll.uiFps), QStringLiteral(" fps"), none, none, none, none},
                    h.right(), baseline, f85(), ink, 1);
                continue;
            }
        } else if (i < 5 && timing && i < cache.systemValues.size() && !cache.systemValues[i].isEmpty()) {
            QvBenchPainter::text(p, cache.systemValues[i], h.right(), baseline, f85(), ink, 1);
            continue;
        }
        QvBenchPainter::text(p, QvBenchQtLabels::missing(), h.right(), baseline, f85(), dim, 1);
    }

    // The bar is the p99 cost as a share of the budget: 800 µs of 2000 µs fills 0.4 of it, 92.8 of
    // 232 units. A cost over budget shows as full.
    if (timing) {
        const double f = share(static_cast<double>(poll.costP99) / poll.budgetMicros);
        p.fillRect(QRectF(kLoadBar.left(), kLoadBar.top(), f * kLoadBar.width(), kLoadBar.height()),
                   ovColor(OvTheme::grainSecond));
    }
}

} // namespace MirelumeApp::QvBenchFull
