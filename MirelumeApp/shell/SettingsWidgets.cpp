/*
 * Builds the small widgets of the settings views on Qt classes: a label coloured through its
 * palette, and a button and a divider that paint themselves. The button measures and draws with
 * the one font kept in its look, so the size it reports fits the text it paints. While it is held
 * down, a repaint shows its fill and its text with less opacity.
 */
#include "shell/SettingsWidgets.h"

#include "kit/OvColor.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace MirelumeApp {

QLabel* settingsLabel(const QString& text, const QFont& font, OvRgb colour, QWidget* parent, bool wraps) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // Plain format keeps a text with markup characters in it from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ovColor(colour));
    label->setPalette(palette);
    label->setWordWrap(wraps);
    if (wraps) label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

SettingsTextButton::SettingsTextButton(const QString& text, Look look, QWidget* parent)
    : QAbstractButton(parent), look_(std::move(look)) {
    setText(text);
    setAccessibleName(text);
    setFont(look_.font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsTextButton::sizeHint() const {
    // Both measures are rounded up before the padding, so no fraction of a glyph is cut: an
    // advance of 40.2 with padX 8 gives 41 + 16 = 57.
    const QFontMetricsF metrics(look_.font);
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * look_.padX,
            static_cast<int>(std::ceil(metrics.height())) + 2 * look_.padY};
}

void SettingsTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (look_.fill) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look_.radius, look_.radius);
        painter.fillPath(shape, ovColor(*look_.fill, isDown() ? 0.8 : 1.0));
    }
    painter.setFont(look_.font);
    painter.setPen(ovColor(look_.colour, isDown() ? 0.6 : 1.0));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

SettingsDivider::SettingsDivider(OvRgb colour, qreal opacity, QWidget* parent)
    : QWidget(parent), colour_(colour), opacity_(opacity) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ovColor(colour_, opacity_));
}

} // namespace MirelumeApp
