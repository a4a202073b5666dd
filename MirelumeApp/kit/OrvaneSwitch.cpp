/*
 * Draws a checkable button as a sliding switch with an optional label to its right. The on or off
 * state is the button's own checked flag, which paintEvent() reads to pick the track colour and
 * the knob's side. The size chosen at construction fixes the track, and both sizeHint() and
 * trackRect() start from it.
 */
#include "kit/OrvaneSwitch.h"

#include "kit/KitFonts.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

OrvaneSwitch::OrvaneSwitch(const QString& label, Size size, QColor tint, bool labelVisible, QWidget* parent)
    : QAbstractButton(parent), size_(size), tint_(tint), labelVisible_(labelVisible),
      labelFont_(ovFont(size == Size::regular ? 13 : 11)), labelColour_(ovColor(OvTheme::inkPrimary)) {
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

OrvaneSwitch::Track OrvaneSwitch::track(Size size) {
    switch (size) {
        case Size::regular:
            return {38, 22};
        case Size::small:
            return {32, 18};
        case Size::mini:
            return {26, 15};
    }
    return {38, 22};
}

// The label's width depends on the font, so the layout has to ask for the size again; a new colour
// needs only a repaint.
void OrvaneSwitch::setLabelFont(const QFont& font) {
    labelFont_ = font;
    updateGeometry();
    update();
}

void OrvaneSwitch::setLabelColour(QColor colour) {
    labelColour_ = colour;
    update();
}

// Centres the track vertically when the widget is taller: at a height of 30 the regular track
// starts at 4.
QRectF OrvaneSwitch::trackRect() const {
    const Track t = track(size_);
    return {0.0, (height() - t.height) / 2.0, static_cast<qreal>(t.width), static_cast<qreal>(t.height)};
}

QSize OrvaneSwitch::sizeHint() const {
    const Track t = track(size_);
    if (!labelVisible_ || text().isEmpty()) return {t.width, t.height};
    const QFontMetricsF metrics(labelFont_);
    return {t.width + kLabelGap + static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
            std::max(t.height, static_cast<int>(std::ceil(metrics.height())))};
}

void OrvaneSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    QPainterPath shape;
    shape.addRoundedRect(track, track.height() / 2.0, track.height() / 2.0);
    QColor fill = isChecked() ? tint_ : ovColor(OvTheme::cardEdgeLight);
    // Only the track fades when disabled; the knob and label keep their colours.
    if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.4f);
    painter.fillPath(shape, fill);
    // The knob keeps a margin of 2 all round. On the regular track of 38 by 22 it is 18 wide and
    // starts at 2 when off and at 38 - 2 - 18 = 18 when on.
    const qreal knob = track.height() - 4.0;
    const qreal x = isChecked() ? track.right() - 2.0 - knob : track.left() + 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(QRectF(x, track.top() + 2.0, knob, knob));
    if (!labelVisible_ || text().isEmpty()) return;
    painter.setFont(labelFont_);
    painter.setPen(labelColour_);
    painter.drawText(QRectF(track.right() + kLabelGap, 0, width() - track.right() - kLabelGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace MirelumeApp
