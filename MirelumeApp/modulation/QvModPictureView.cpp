/*
 * Holds the latest picture and draws it when Qt next asks for a paint. The drawing itself is a
 * static function that takes all it needs as arguments, so it works on a painter that belongs to
 * no widget.
 */
#include "modulation/QvModPictureView.h"

#include "kit/KitFonts.h"
#include "kit/OvColor.h"

#include <QPainter>
#include <QPainterPath>

namespace MirelumeApp {

namespace {

// Picture coordinates count from the top left of the target. With the origin at (10, 20), a
// rectangle at (3, 4) lands at (13, 24) with its size unchanged.
QRectF qRect(const QvModRect& r, const QPointF& origin) {
    return {origin.x() + r.x, origin.y() + r.y, r.width, r.height};
}

} // namespace

QvModPictureView::QvModPictureView(double cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {
    // Mouse events go past the picture to the widget that holds it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QvModPictureView::setPicture(QvModLivePicture picture) {
    picture_ = std::move(picture);
    // Only schedules a paint, so several pictures set in one turn of the event loop cost one
    // paint, of the last.
    update();
}

void QvModPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPicture(painter, QRectF(rect()), picture_, cornerRadius_);
}

void QvModPictureView::paintPicture(QPainter& painter, const QRectF& rect, const QvModLivePicture& picture,
                                    double cornerRadius) {
    // Paired with restore() at the end, so a caller's painter gets back its clip, pen, brush and
    // font.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    painter.fillRect(rect, ovColor(OvTheme::scopeBg));
    const QPointF origin = rect.topLeft();
    // From here on, order is stacking: each later part covers the earlier ones.
    for (const auto& f : picture.fills) painter.fillRect(qRect(f.rect, origin), ovColor(f.colour, f.opacity));
    if (!picture.line.empty()) {
        QPainterPath path;
        for (const auto& p : picture.line) {
            const QPointF at(origin.x() + p.x, origin.y() + p.y);
            // A move starts a new stretch without joining it to the last, so one line can have
            // gaps.
            if (p.kind == QvModPathPoint::Kind::move)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
        // Without this, drawPath() would also fill the area the line encloses with whatever brush
        // the caller had set.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(
            QPen(ovColor(OvTheme::accent), picture.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    if (picture.head) {
        const auto& h = *picture.head;
        // An outline would make the dot larger than its diameter. drawEllipse() takes radii, so a
        // diameter of 6 is passed as 3 and 3.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ovColor(h.colour));
        painter.drawEllipse(QPointF(origin.x() + h.centreX, origin.y() + h.centreY), h.diameter / 2.0,
                            h.diameter / 2.0);
    }
    if (picture.marker) {
        painter.fillRect(qRect(picture.marker->rect, origin),
                         ovColor(picture.marker->colour, picture.marker->opacity));
    }
    if (picture.liveLabel) {
        painter.setFont(ovFont(9));
        painter.setPen(ovColor(OvTheme::inkDim));
        painter.drawText(rect.adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromStdString(QvModLivePictures::liveLabel()));
    }
    painter.restore();
}

} // namespace MirelumeApp
