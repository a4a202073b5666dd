#pragma once
// Drawing outside a control's frame. A control's input area is exactly its frame, but its drawing
// (a knob's well and rings, glows, shadows) may reach beyond it, which Qt would clip. The bleed
// layer is a companion paint widget, transparent for the mouse (so QWidget::childAt skips it),
// sized to the frame plus the bleed and kept just above the control in the same parent, so scroll
// areas still clip it. The control calls update() on the layer when its drawing changes.
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace MirelumeApp {

class BleedLayer final : public QWidget {
public:
    // `paint` gets the control's frame in the layer's coordinates.
    using Paint = std::function<void(QPainter&, const QRectF& frame)>;

    BleedLayer(QWidget* control, int bleed, Paint paint);

    // The layer attached to a control, or null.
    static BleedLayer* of(const QWidget* control);

    QWidget* control() const { return control_; }
    int bleed() const { return bleed_; }
    // The control's frame inside the layer.
    QRectF frameInLayer() const { return QRectF(bleed_, bleed_, control_->width(), control_->height()); }
    // Draws the layer's content (also used by the picture helper).
    void paintContent(QPainter& p) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QPointer<QWidget> control_;
    int bleed_;
    Paint paint_;
};

} // namespace MirelumeApp
