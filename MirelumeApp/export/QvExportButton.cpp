/*
 * A push button drawn entirely from its Look, which sets both the size it asks for and what it
 * paints.
 */
#include "export/QvExportButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace MirelumeApp {

QvExportButton::QvExportButton(const QString& text, Look look, QWidget* parent)
    : QAbstractButton(parent), look_(std::move(look)) {
    setText(text);
    setFont(look_.font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize QvExportButton::sizeHint() const {
    const QFontMetricsF metrics(look_.font);
    // Rounded up so that a fractional text width is not cut off; each inset counts for both sides.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * look_.insetX)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * look_.insetY)));
}

void QvExportButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With a transparent fill the pressed state changes nothing, as only the fill is darkened.
    if (look_.fill.alpha() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look_.radius, look_.radius);
        painter.fillPath(shape, isDown() ? look_.fill.darker(115) : look_.fill);
    }
    painter.setFont(look_.font);
    painter.setPen(look_.text);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

} // namespace MirelumeApp
