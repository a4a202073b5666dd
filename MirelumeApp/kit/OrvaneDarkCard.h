#pragma once
// The anodized, bevelled dark card behind panels and groups: base, brushed grain (overlay), sheen
// (screen), outer edge gradient and inner bevel. No shadow, no clipping of what sits on it.
#include "model/OvTheme.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace MirelumeApp {

class LayerCache;

// The grain and the sheen blend over the whole card, which costs more than most of what sits on
// it, so the card is drawn once per size, radius, surface and device scale into a shared layer
// and copied from there. A painter the layer cannot be copied onto pixel for pixel (rotated or
// unevenly scaled, the card's corner between device pixels, an opacity or a blend mode of its
// own) gets the card drawn directly.
void paintOrvaneDarkCard(QPainter& p, const QRectF& rect, qreal cornerRadius, const QColor& surface);
// The flag form: radius 10 on cardSurface when true, nothing when false.
void paintOrvaneDarkCard(QPainter& p, const QRectF& rect, bool enabled);
// Always draws the card itself, never from the layer.
void paintOrvaneDarkCardDirectly(QPainter& p, const QRectF& rect, qreal cornerRadius, const QColor& surface);
// The shared layers of every card in the process (main thread).
LayerCache& darkCardLayerCache();

// A container that paints the card behind its children.
class OrvaneDarkCardWidget : public QWidget {
public:
    OrvaneDarkCardWidget(qreal cornerRadius, QColor surface, QWidget* parent = nullptr);
    // The flag form.
    explicit OrvaneDarkCardWidget(bool enabled, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool enabled_ = true;
    qreal radius_ = 10;
    QColor surface_;
};

} // namespace MirelumeApp
