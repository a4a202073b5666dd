/*
 * Measures and paints the one-line labels of the choice widgets and the caption widget. The label
 * functions all build their font through choiceFont, so a measured width or line height agrees
 * with what is painted. The caption likewise uses one fixed font for its size hint and its
 * drawing.
 */
#include "kit/ChoicePainting.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace MirelumeApp {

QFont choiceFont(const ChoiceMetrics& metrics) {
    QFont font = ovFont(metrics.fontPixelSize, metrics.weight,
                        metrics.monospaced ? OvFontDesign::monospaced : OvFontDesign::system);
    // Tracking is part of the font, so the widths measured with it include the letter spacing.
    setTracking(font, metrics.tracking);
    return font;
}

qreal choiceLineHeight(const ChoiceMetrics& metrics) { return QFontMetricsF(choiceFont(metrics)).height(); }

qreal choiceLabelWidth(const QString& text, const ChoiceMetrics& metrics) {
    return QFontMetricsF(choiceFont(metrics)).horizontalAdvance(text);
}

void paintChoiceLabel(QPainter& p, const QRectF& room, const QString& text, const ChoiceMetrics& metrics,
                      const QColor& colour) {
    if (text.isEmpty() || room.width() <= 0) return;
    const QFont font = choiceFont(metrics);
    const QFontMetricsF fm(font);
    const LabelFit fit = fitLabel(fm.horizontalAdvance(text), room.width());
    // Shrinking scales the drawing about the room's centre, so the label keeps its place; the room
    // at that scale is 1/scale as wide.
    const qreal roomAtScale = room.width() / fit.scale;
    // Cutting is measured in unscaled units: with a room 70 wide and a scale of 0.7, the text may
    // take 100 units, which the painter then shrinks back to 70. The box below is divided by the
    // scale in the same way, so it covers exactly the room once drawn.
    const QString shown = fit.truncated ? fm.elidedText(text, Qt::ElideRight, roomAtScale) : text;
    p.save();
    p.setFont(font);
    p.setPen(colour);
    p.translate(room.center());
    p.scale(fit.scale, fit.scale);
    const QRectF box(-roomAtScale / 2, -room.height() / 2 / fit.scale, roomAtScale,
                     room.height() / fit.scale);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, shown);
    p.restore();
}

SelectorCaption::SelectorCaption(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(title);
}

QFont SelectorCaption::font() {
    return ovFont(kCaptionPixelSize, OvWeight::regular, OvFontDesign::monospaced);
}

void SelectorCaption::setTitle(const QString& title) {
    title_ = title;
    setAccessibleName(title);
    updateGeometry();
    update();
}

QSize SelectorCaption::sizeHint() const {
    const QFontMetricsF fm(font());
    // Rounded up, since a width cut down by a fraction of a pixel would make paintEvent elide a
    // title that was given its full hint.
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(title_))),
                 static_cast<int>(std::ceil(fm.height())));
}

// A minimum width of zero lets a layout squeeze the caption, which then elides its title; the
// height stays whole.
QSize SelectorCaption::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void SelectorCaption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(ovColor(OvTheme::inkDim));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font()).elidedText(title_, Qt::ElideRight, width()));
}

} // namespace MirelumeApp
