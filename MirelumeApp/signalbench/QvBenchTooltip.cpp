/*
 * Holds the hover text in prepared form and paints it in a rounded box beside the pointer. When
 * the key changes, store converts the text, measures it and lays out each line; drawTooltip then
 * only places the box from the stored size and draws the stored lines. Measuring, preparing and
 * drawing all use the same tip font, which keeps the box fitted to its text.
 */
#include "signalbench/QvBenchTooltip.h"

#include "signalbench/QvBenchPainter.h"
#include "signalbench/QvBenchStyle.h"
#include "kit/OvColor.h"
#include "model/OvTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace MirelumeApp {

namespace {

// Far larger than any tooltip: nothing is clipped or wrapped by the layout rectangle.
constexpr qreal kUnbounded = 1e6;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;

} // namespace

void QvBenchTooltipCache::drop() {
    text_.reset();
    size_ = {0, 0};
    lines_.clear();
}

void QvBenchTooltipCache::store(const std::string& utf8) {
    text_ = QString::fromStdString(utf8);
    size_ = QvBenchTips::measure(*text_);
    // Each line laid out once: drawing the whole text anew every frame costs about half a
    // millisecond on the raster engine.
    lines_.clear();
    const QFont& font = QvBenchStyle::tipFont().font;
    for (const QString& line : text_->split(QLatin1Char('\n'))) {
        QStaticText& s = lines_.emplace_back(line);
        s.setTextFormat(Qt::PlainText);
        // A negative width means no wrapping, matching measure, which breaks lines only at
        // newlines.
        s.setTextWidth(-1);
        s.prepare(QTransform(), font);
    }
    lineSpacing_ = QFontMetricsF(font).lineSpacing();
    ++builds_;
}

namespace QvBenchTips {

QSizeF measure(const QString& text) {
    const QFontMetricsF metrics(QvBenchStyle::tipFont().font);
    return metrics.boundingRect(QRectF(0, 0, kUnbounded, kUnbounded), kTextFlags, text).size();
}

QRectF box(QSizeF textSize, QPointF at, QSizeF canvas) {
    // The extra 12 and 10 are margins of 6 at each side and 5 above and below; drawTooltip offsets
    // the text by the same 6 and 5, so change them together.
    const qreal w = textSize.width() + 12, h = textSize.height() + 10;
    qreal x = at.x() + 12;
    // On a canvas 400 wide with the pointer at 350 and text 100 wide, w is 112 and the right edge
    // would be 474, past 396, so the box flips to x = 226.
    if (x + w > canvas.width() - 4) x = std::max(at.x() - 12 - w, 4.0);
    qreal y = at.y() + 14;
    if (y + h > canvas.height() - 4) y = std::max(at.y() - 8 - h, 4.0);
    return {x, y, w, h};
}

void drawTooltip(QPainter& painter, const QvBenchTooltipCache& cache, QPointF at, QSizeF canvas) {
    if (!cache.text()) return;
    const QRectF r = box(cache.size(), at, canvas);
    // Font, pen and render hint are changed below; the matching restore gives the caller its
    // painter state back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(r, 5, 5);
    painter.fillPath(path, ovColor(OvTheme::cardSurface, 0.97));
    QPen edge(ovColor(OvTheme::cardEdgeLight));
    edge.setWidthF(1);
    QvBenchPainter::strokeOutline(painter, path, edge);
    painter.setFont(QvBenchStyle::tipFont().font);
    painter.setPen(ovColor(OvTheme::inkPrimary));
    const auto& lines = cache.lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        painter.drawStaticText(QPointF(r.x() + 6, r.y() + 5 + static_cast<qreal>(i) * cache.lineSpacing()),
                               lines[i]);
    painter.restore();
}

} // namespace QvBenchTips

} // namespace MirelumeApp
