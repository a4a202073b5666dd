/*
 * Paints a text, a rule and a chip from stored fonts and theme colours, and derives the text and
 * chip sizes from font metrics so that layouts can place them. The label's text and colour setters
 * ignore an unchanged value, which keeps repeated refreshes cheap.
 */
#include "modulation/QvModWidgets.h"

#include "kit/OvColor.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace MirelumeApp {

QvModLabel::QvModLabel(const QString& text, const QFont& font, OvRgb colour, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), colour_(colour) {
    setAccessibleName(text);
    // Clicks reach the row button around the label.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void QvModLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    // The size hint depends on the text, so the layout must be told to ask again; update() alone
    // would repaint at the old width.
    updateGeometry();
    update();
}

void QvModLabel::setColour(OvRgb colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void QvModLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void QvModLabel::setFixedTextWidth(int width) {
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QvModLabel::sizeHint() const {
    const QFontMetricsF m(font_);
    // Rounds up, because a width of 30.2 cut down to 30 would make paintEvent shorten a text that
    // was given its full hint.
    return {static_cast<int>(std::ceil(m.horizontalAdvance(text_))), static_cast<int>(std::ceil(m.height()))};
}

// A minimum width of 0 lets a layout squeeze the label below its text; paintEvent then fits the
// text with an ellipsis.
QSize QvModLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void QvModLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font_);
    p.setPen(ovColor(colour_));
    const QFontMetricsF m(font_);
    p.drawText(QRectF(rect()), static_cast<int>(alignment_), m.elidedText(text_, Qt::ElideRight, width()));
}

QvModDivider::QvModDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QvModDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ovColor(OvTheme::cardEdgeLight));
}

QvModChip::QvModChip(const QString& text, const QFont& font, std::function<bool()> selected, QWidget* parent)
    : QAbstractButton(parent), font_(font), selected_(std::move(selected)) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QvModChip::sizeHint() const {
    const QFontMetricsF m(font_);
    // Padding counts on both sides: a text 20.3 wide gives 21 + 2 × 8 = 37.
    return {static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 2 * kPadX,
            static_cast<int>(std::ceil(m.height())) + 2 * kPadY};
}

void QvModChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // isSelected() runs the callback during painting, so a selection changed elsewhere becomes
    // visible with the next repaint.
    p.fillPath(shape, isSelected() ? ovColor(OvTheme::accent, 0.25) : ovColor(OvTheme::cardSurface));
    p.setFont(font_);
    p.setPen(ovColor(OvTheme::inkPrimary));
    p.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

} // namespace MirelumeApp
