#include "kit/OrvaneDarkCard.h"

#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace MirelumeApp {

namespace {

// Cards follow their windows while those are resized; a few full-window cards at scale 2 fit.
constexpr qsizetype kCardLayerBudget = qsizetype{32} << 20;

bool whole(qreal v) { return std::abs(v - std::round(v)) < 1e-6; }

// The device scale at which a layer drawn at that scale lands pixel for pixel on the painter's
// device, covering whole pixels, or nothing when it would not.
std::optional<qreal> layerScale(const QPainter& p, const QRectF& rect) {
    if (p.opacity() != 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxScale) return std::nullopt;
    const qreal scale = t.m11();
    if (scale <= 0 || scale != t.m22()) return std::nullopt;
    const QPointF corner = t.map(rect.topLeft());
    if (!whole(corner.x()) || !whole(corner.y()) || !whole(rect.width() * scale) ||
        !whole(rect.height() * scale))
        return std::nullopt;
    return scale;
}

// The base, grain and sheen.
void fillCard(QPainter& p, const QRectF& rect, qreal radius, const QColor& surface) {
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
    p.restore();
}

// The outer edge gradient and the inner bevel.
void strokeCard(QPainter& p, const QRectF& rect, qreal radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient edge(rect.topLeft(), rect.bottomRight());
    edge.setColorAt(0, ovColor(OvTheme::bevelHi));
    edge.setColorAt(1, ovColor(OvTheme::cardEdgeDark));
    strokeInside(p, rect, radius, edge, 1.0);

    const QRectF inner = rect.adjusted(1, 1, -1, -1);
    strokeInside(p, inner, std::max(qreal(0), radius - 1), ovColor(OvTheme::bevelLo, 0.65), 0.5);
    p.restore();
}

} // namespace

LayerCache& darkCardLayerCache() {
    static LayerCache cache(kCardLayerBudget);
    return cache;
}

void paintOrvaneDarkCard(QPainter& p, const QRectF& rect, qreal radius, const QColor& surface) {
    const std::optional<qreal> scale = surface.alpha() == 255 ? layerScale(p, rect) : std::nullopt;
    // The rounded corners' square in whole device pixels, and one more for their antialiasing.
    const qreal corner =
        scale ? (std::ceil(std::clamp(radius, qreal(0), std::min(rect.width(), rect.height()) / 2) * *scale) +
                 1) /
                    *scale
              : 0;
    if (!scale || 2 * corner >= std::min(rect.width(), rect.height())) {
        paintOrvaneDarkCardDirectly(p, rect, radius, surface);
        return;
    }
    // Two layers a device pixel larger on every side (the antialiasing of the edges reaches it):
    // the whole card, and its strokes alone.
    const qreal beyond = 1 / *scale;
    const QSizeF layerSize = rect.size() + QSizeF(2 * beyond, 2 * beyond);
    const QRectF inLayer(QPointF(beyond, beyond), rect.size());
    const QString shape = QStringLiteral("|%1").arg(radius, 0, 'g', 17);
    const QImage card = darkCardLayerCache().image(
        QStringLiteral("card%1|%2").arg(shape).arg(quint64(surface.rgba64())), layerSize, 0, *scale,
        [&](QPainter& lp, QSizeF) { paintOrvaneDarkCardDirectly(lp, inLayer, radius, surface); });
    const QImage edges =
        darkCardLayerCache().image(QStringLiteral("edges%1").arg(shape), layerSize, 0, *scale,
                                   [&](QPainter& lp, QSizeF) { strokeCard(lp, inLayer, radius); });

    // Parts are given from the card's top-left corner.
    const qreal w = rect.width(), h = rect.height();
    const auto copy = [&](const QImage& layer, const QRectF& part) {
        p.drawImage(part.translated(rect.topLeft()), layer,
                    QRectF((part.topLeft() + QPointF(beyond, beyond)) * *scale, part.size() * *scale));
    };
    // Away from the corners every pixel of the card's layer on the card is opaque, so it replaces
    // what lies beneath exactly as the card drawn there would.
    copy(card, QRectF(corner, beyond, w - 2 * corner, h));
    copy(card, QRectF(-beyond, corner, corner + beyond, h - 2 * corner));
    copy(card, QRectF(w - corner, corner, corner + beyond, h - 2 * corner));

    // In the rounded corners' partly covered pixels, and in the row above the top edge, which
    // Qt's antialiasing touches faintly, the grain and sheen blend with the ground, which the
    // layer does not hold: there they are filled in place in one pass clipped to those parts.
    // The strokes blend normally, so their layer is laid over the fills as they would be drawn.
    const QSizeF square(corner + beyond, corner + beyond);
    const QRectF parts[] = {
        QRectF(QPointF(-beyond, -beyond), square), QRectF(corner, -beyond, w - 2 * corner, 2 * beyond),
        QRectF(QPointF(w - corner, -beyond), square), QRectF(QPointF(-beyond, h - corner), square),
        QRectF(QPointF(w - corner, h - corner), square)};
    QPainterPath inPlace;
    inPlace.setFillRule(Qt::WindingFill);
    for (const QRectF& part : parts) inPlace.addRect(part.translated(rect.topLeft()));
    p.save();
    p.setClipPath(inPlace, Qt::IntersectClip);
    fillCard(p, rect, radius, surface);
    p.restore();
    for (const QRectF& part : parts) copy(edges, part);
}

void paintOrvaneDarkCardDirectly(QPainter& p, const QRectF& rect, qreal radius, const QColor& surface) {
    fillCard(p, rect, radius, surface);
    strokeCard(p, rect, radius);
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
