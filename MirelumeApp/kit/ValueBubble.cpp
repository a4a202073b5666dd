/*
 * Measures and paints the bubble with one shared font, so a rectangle of the measured size fits
 * its text. The shadow is drawn and blurred in an image of its own, then laid under the capsule.
 */
#include "kit/ValueBubble.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"
#include "kit/PaintHelpers.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace MirelumeApp::ValueBubble {
namespace {

QFont bubbleFont() { return ovFont(OvTextStyle::caption, OvWeight::semibold, OvFontDesign::monospaced); }

} // namespace

QSizeF size(const QString& text) {
    const QFontMetricsF fm(bubbleFont());
    // Rounded up before padding: text 30.2 wide gives 31 + 20 = 51.
    return {std::ceil(fm.horizontalAdvance(text)) + 2 * paddingX, std::ceil(fm.height()) + 2 * paddingY};
}

void paint(QPainter& p, const QRectF& rect, const QString& text) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = rect.height() / 2;
    const QPainterPath capsule = continuousRoundedRect(rect, radius);
    // Shadow: black 0.4, radius 6, offset (0, 2).
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const qreal pad = 8;
    // Sized in device pixels with room for the blur: a 51 by 25 bubble at ratio 2 needs 134 by 82.
    QImage shadow(((rect.size() + QSizeF(2 * pad, 2 * pad)) * dpr).toSize(),
                  QImage::Format_ARGB32_Premultiplied);
    shadow.setDevicePixelRatio(dpr);
    shadow.fill(Qt::transparent);
    {
        QPainter sp(&shadow);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.fillPath(continuousRoundedRect(QRectF(QPointF(pad, pad), rect.size()), radius),
                    QColor(0, 0, 0, 102));
    }
    shadow = gaussianBlurred(shadow, 6 * dpr);
    shadow.setDevicePixelRatio(dpr);
    // Starts 8 left of the bubble but only 6 above it, which drops the shadow by 2.
    p.drawImage(rect.topLeft() - QPointF(pad, pad - 2), shadow);
    p.fillPath(capsule, ovColor(OvTheme::scopeBg, 0.92));
    strokeInside(p, rect, radius, ovColor(OvTheme::accent, 0.55), 1);
    p.setFont(bubbleFont());
    p.setPen(ovColor(OvTheme::inkPrimary));
    p.drawText(rect, Qt::AlignCenter, text);
    p.restore();
}

} // namespace MirelumeApp::ValueBubble
