/*
 * Draws a flat button with a title and a chevron, and opens the menu it holds when clicked. The
 * title is stored as the button's own text, so a change through setTitle updates the accessible
 * value, the layout and the picture together. Measuring and painting use the same font and spacing
 * constants, and must keep doing so for an uncut title to fit the width asked for.
 */
#include "autoplay/PanelDropdown.h"

#include "kit/KitFonts.h"
#include "kit/KitIcons.h"
#include "kit/OvColor.h"
#include "kit/ScreenRoom.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

namespace {
QFont titleFont() { return ovFont(11, OvWeight::semibold, OvFontDesign::monospaced); }
} // namespace

PanelDropdown::PanelDropdown(const QString& title, int minWidth, std::optional<int> maxWidth,
                             const QString& accessibilityLabel, QWidget* parent)
    : QAbstractButton(parent), minWidth_(std::max(minWidth, kMinimumHeight)), maxWidth_(maxWidth) {
    menu_ = ownWindow(new QMenu, this);
    setAccessibleName(accessibilityLabel);
    setTitle(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
}

void PanelDropdown::setTitle(const QString& title) {
    // An unchanged title is skipped, but the null test lets the constructor's first call through
    // even when the title is empty and so equals the button's initial text.
    if (title == text() && !accessibleDescription().isNull()) return;
    setText(title);
    // The title is the button's accessible value.
    setAccessibleDescription(title);
    updateGeometry();
    update();
}

QSize PanelDropdown::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    // A label 50 wide gives 50 + 6 + 4 + 6 + 8 = 74, and padding on both sides makes it 94.
    const double label =
        metrics.horizontalAdvance(text()) + kSpacing + kMinimumSpacer + kSpacing + kChevronSize;
    int width = static_cast<int>(std::ceil(label + 2 * kPadding));
    width = std::max(width, minWidth_);
    // The minimum wins over a smaller maximum: with 60 and 40 the width is held at 60.
    if (maxWidth_) width = std::min(width, std::max(*maxWidth_, minWidth_));
    const int height = std::max(kMinimumHeight, static_cast<int>(std::ceil(metrics.height())));
    return {width, height};
}

void PanelDropdown::openMenu() {
    // (Owners may fill the menu from its aboutToShow, so an empty one still opens.)
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

void PanelDropdown::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled dropdown (the scale while a tuning replaces it) is drawn at half opacity.
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel outline on pixels and keeps it inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.fillPath(shape, ovColor(OvTheme::scopeBg, 0.7));
    p.setPen(QPen(ovColor(OvTheme::knobChamfer), 1.0));
    p.drawPath(shape);
    const QRectF inner = QRectF(rect()).adjusted(kPadding, 0, -kPadding, 0);
    const QRectF chevron(inner.right() - kChevronSize, inner.center().y() - kChevronSize / 2.0, kChevronSize,
                         kChevronSize);
    paintSymbol(p, QStringLiteral("chevron.down"), chevron.center(), kChevronSize,
                ovColor(OvTheme::inkDim, isDown() ? 0.7 : 1.0));
    // One line: a title wider than the maximum is cut with an ellipsis.
    const QFont font = titleFont();
    p.setFont(font);
    p.setPen(ovColor(OvTheme::inkPrimary));
    // At width 94 the chevron starts at 76 and the title gets 10 to 66. A very narrow button gives
    // zero width, not a negative one.
    const QRectF titleRect(
        inner.left(), 0, std::max(0.0, chevron.left() - kSpacing - kMinimumSpacer - inner.left()), height());
    // The extra half pixel keeps a title that just fits from being cut by rounding.
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, titleRect.width() + 0.5);
    p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

} // namespace MirelumeApp
