#pragma once
// The anodized, bevelled dark card behind panels and groups: base, brushed grain (overlay), sheen
// (screen), outer edge gradient and inner bevel. No shadow, no clipping of what sits on it.
#include "model/OvTheme.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace MirelumeApp {

void paintOrvaneDarkCard(QPainter& p, const QRectF& rect, qreal cornerRadius, const QColor& surface);
// The flag form: radius 10 on cardSurface when true, nothing when false.
void paintOrvaneDarkCard(QPainter& p, const QRectF& rect, bool enabled);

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
