#include "kit/OrvaneDarkCard.h"

#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"

#include <QLinearGradient>
#include <QPainter>

namespace MirelumeApp {

void paintOrvaneDarkCard(QPainter& p, const QRectF& rect, qreal radius, const QColor& surface) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPainterPath shape = continuousRoundedRect(rect, radius);

    p.fillPath(shape, surface);

    // Brushed grain: 41 stops alternating the two literal greys, leading to trailing edge.
    QLinearGradient grain(rect.topLeft(), rect.topRight());
    for (int i = 0; i <= 40; ++i)
        grain.setColorAt(i / 40.0, i % 2 == 0 ? QColor(58, 59, 64) : QColor(13, 14, 16));
    p.setCompositionMode(compositionMode(OvBlend::overlay));
    p.setOpacity(0.055);
    p.fillPath(shape, grain);

    // Sheen from the top-leading corner to the unit point (0.55, 0.55).
    QLinearGradient sheen(rect.topLeft(),
                          rect.topLeft() + QPointF(rect.width() * 0.55, rect.height() * 0.55));
    sheen.setColorAt(0, ovColor(OvTheme::bevelHi, 0.2));
    sheen.setColorAt(1, QColor(0, 0, 0, 0));
    p.setCompositionMode(compositionMode(OvBlend::screen));
    p.setOpacity(0.65);
    p.fillPath(shape, sheen);

    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setOpacity(1.0);
    QLinearGradient edge(rect.topLeft(), rect.bottomRight());
    edge.setColorAt(0, ovColor(OvTheme::bevelHi));
    edge.setColorAt(1, ovColor(OvTheme::cardEdgeDark));
    strokeInside(p, rect, radius, edge, 1.0);

    const QRectF inner = rect.adjusted(1, 1, -1, -1);
    strokeInside(p, inner, std::max(qreal(0), radius - 1), ovColor(OvTheme::bevelLo, 0.65), 0.5);
    p.restore();
}

void paintOrvaneDarkCard(QPainter& p, const QRectF& rect, bool enabled) {
    if (enabled) paintOrvaneDarkCard(p, rect, 10, ovColor(OvTheme::cardSurface));
}

OrvaneDarkCardWidget::OrvaneDarkCardWidget(qreal cornerRadius, QColor surface, QWidget* parent)
    : QWidget(parent), radius_(cornerRadius), surface_(surface) {}

OrvaneDarkCardWidget::OrvaneDarkCardWidget(bool enabled, QWidget* parent)
    : QWidget(parent), enabled_(enabled), surface_(ovColor(OvTheme::cardSurface)) {}

void OrvaneDarkCardWidget::paintEvent(QPaintEvent*) {
    if (!enabled_) return;
    QPainter p(this);
    paintOrvaneDarkCard(p, QRectF(rect()), radius_, surface_);
}

} // namespace MirelumeApp
