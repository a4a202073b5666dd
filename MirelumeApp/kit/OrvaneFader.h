#pragma once
// The horizontal fader: a groove, a tinted fill up to a machined cap, optional detent ticks and a
// value bubble while dragged; relative horizontal drag with fine gears, double-click reset, scroll
// steps and the right-click menu. The widget is the 30-point row plus its 7-point hit extension
// above and below (44 high); the row is drawn in the middle, the cap's shadow and the fill's glow
// in a bleed layer.
#include "kit/BleedLayer.h"
#include "kit/ControlDrag.h"
#include "kit/DesktopControlAffordances.h"
#include "kit/model/FaderModel.h"
#include "kit/model/KitAnimation.h"
#include "kit/PaintHelpers.h"

#include <QPointer>
#include <QWidget>

namespace MirelumeApp {

class BubbleOverlay;

class OrvaneFader final : public QWidget {
public:
    static constexpr int widgetHeight = 44;
    static constexpr double rowTop = 7;

    explicit OrvaneFader(FaderInputs inputs, QWidget* parent = nullptr);
    ~OrvaneFader() override;

    FaderModel& model() { return model_; }
    const FaderModel& model() const { return model_; }
    DesktopControlAffordances* affordances() const { return affordances_; }
    BleedLayer* bleedLayer() const { return bleed_; }
    double draggingAmount() const { return draggingAmount_; }
    // The bubble's rectangle in the fader's coordinates.
    QRectF bubbleRect() const;
    void refresh();

    QSize sizeHint() const override { return {200, widgetHeight}; }
    QSize minimumSizeHint() const override { return {40, widgetHeight}; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void dragTo(const DragUpdate& update);
    void endDrag();
    void draggingChanged();
    void showBubble();
    void paintRow(QPainter& p, const QRectF& frame);

    FaderModel model_;
    DesktopControlAffordances* affordances_ = nullptr;
    QPointer<BleedLayer> bleed_;
    struct GlowKey {
        double length = -1;
        double amount = 0;
        double dpr = 0;
        OvRgb tint;
        bool operator==(const GlowKey&) const = default;
    };
    GlowKey glowKey_;
    QImage glowImage_;
    KitAnimator draggingAnimator_;
    double draggingAmount_ = 0;
    ControlDrag drag_;
    // The overlay showing this control's bubble, if any (never made just to hide a bubble).
    QPointer<BubbleOverlay> bubbleOverlay_;
};

} // namespace MirelumeApp
