#pragma once
// Paints one live modulation picture (QvModLivePicture) on the scope background, clipped to
// rounded corners: the fills, the accent line, the head, the phase marker and the live label. The
// owner decides what the picture is at each tick; this widget only draws it.
#include "modulation/model/QvModLivePicture.h"

#include <QWidget>

namespace MirelumeApp {

class QvModPictureView : public QWidget {
public:
    explicit QvModPictureView(double cornerRadius, QWidget* parent = nullptr);

    const QvModLivePicture& picture() const { return picture_; }
    void setPicture(QvModLivePicture picture);

    // Draws a picture into a rectangle, as the widget does (also for off-screen benchmarks).
    static void paintPicture(QPainter& painter, const QRectF& rect, const QvModLivePicture& picture,
                             double cornerRadius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double cornerRadius_;
    QvModLivePicture picture_;
};

} // namespace MirelumeApp
