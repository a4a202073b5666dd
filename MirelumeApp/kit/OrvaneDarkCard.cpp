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
    // The antialiasing of the card's edges reaches a device pixel beyond them: the layer holds it.
    const qreal beyond = 1 / *scale;
    const QString name = QStringLiteral("card|%1|%2").arg(radius, 0, 'g', 17).arg(quint64(surface.rgba64()));
    const QImage layer = darkCardLayerCache().image(
        name, rect.size() + QSizeF(2 * beyond, 2 * beyond), 0, *scale, [&](QPainter& lp, QSizeF) {
            paintOrvaneDarkCardDirectly(lp, QRectF(QPointF(beyond, beyond), rect.size()), radius, surface);
        });

    // Inside the corners every pixel of the layer is opaque, so it replaces what lies beneath
    // exactly as the card drawn there would. In the corners' partly covered pixels, and in the row
    // above the top edge, which Qt's antialiasing touches faintly, the grain and sheen blend with
    // the ground, which the layer does not hold: those are drawn in place, each clipped to its
    // part. Parts are given from the card's top-left corner.
    const qreal w = rect.width(), h = rect.height();
    const auto copy = [&](const QRectF& part) {
        p.drawImage(part.translated(rect.topLeft()), layer,
                    QRectF((part.topLeft() + QPointF(beyond, beyond)) * *scale, part.size() * *scale));
    };
    const auto drawIn = [&](const QRectF& part) {
        p.save();
        p.setClipRect(part.translated(rect.topLeft()), Qt::IntersectClip);
        paintOrvaneDarkCardDirectly(p, rect, radius, surface);
        p.restore();
    };
    copy(QRectF(corner, beyond, w - 2 * corner, h));
    copy(QRectF(-beyond, corner, corner + beyond, h - 2 * corner));
    copy(QRectF(w - corner, corner, corner + beyond, h - 2 * corner));
    drawIn(QRectF(corner, -beyond, w - 2 * corner, 2 * beyond));
    const QSizeF square(corner + beyond, corner + beyond);
    for (const QPointF at : {QPointF(-beyond, -beyond), QPointF(w - corner, -beyond),
                             QPointF(-beyond, h - corner), QPointF(w - corner, h - corner)})
        drawIn(QRectF(at, square));
}

void paintOrvaneDarkCardDirectly(QPainter& p, const QRectF& rect, qreal radius, const QColor& surface) {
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
