#pragma once
// The rotary control of the sound panels: a machined dial with caption and optional readout,
// dragged vertically (relative, with fine gears), reset on double-click, with a value bubble while
// dragged, driven rings for automation and movement, scroll steps and the right-click menu. The
// panel gives the inputs (the value binding and callbacks); the widget only turns events into the
// model's updates and paints. The dial draws in a bleed layer, as it reaches beyond the frame.
#include "kit/BleedLayer.h"
#include "kit/ControlDrag.h"
#include "kit/DesktopControlAffordances.h"
#include "kit/MachinedPaint.h"
#include "kit/model/DrivenRing.h"
#include "kit/model/KitAnimation.h"
#include "kit/model/KnobModel.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace MirelumeApp {

class BubbleOverlay;

class OrvaneKnob final : public QWidget {
public:
    explicit OrvaneKnob(KnobInputs inputs, QWidget* parent = nullptr);
    ~OrvaneKnob() override;

    KnobModel& model() { return model_; }
    const KnobModel& model() const { return model_; }
    DesktopControlAffordances* affordances() const { return affordances_; }
    BleedLayer* bleedLayer() const { return bleed_; }

    // The environment as the model reads it now.
    KnobEnvironment environment() const;
    // The rings the knob has (automation first, then movement); null when it has none.
    const DrivenRing* automationRing() const { return automationRing_.get(); }
    const DrivenRing* movementRing() const { return movementRing_.get(); }
    // What the dial draws now.
    DialPaintState dialState() const;
    // The dial's centre in the knob's coordinates.
    QPointF dialCentre() const;
    double sweep() const { return sweep_; }
    double activeAmount() const { return activeAmount_; }
    // The bubble's rectangle in the knob's coordinates (meaningful while dragged).
    QRectF bubbleRect() const;
    // Re-reads the binding after the panel changed the value.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void dragTo(const DragUpdate& update);
    void endDrag();
    void reset();
    void activeChanged();
    void readEnvironment();
    void syncRings();
    void showBubble();
    void paintDial(QPainter& p, const QRectF& frame);
    void paintText(QPainter& p);
    KnobModel::Frame layoutFrame() const;

    KnobModel model_;
    DesktopControlAffordances* affordances_ = nullptr;
    QPointer<BleedLayer> bleed_;
    DialPainter painter_;
    std::unique_ptr<DrivenRing> automationRing_;
    std::unique_ptr<DrivenRing> movementRing_;
    KitAnimator activeAnimator_;
    KitAnimator sweepAnimator_;
    KitAnimator resetAnimator_;
    double activeAmount_ = 0;
    double sweep_ = 0;
    std::optional<float> shownValue_; // the reset's spring, while it runs
    ControlDrag drag_;
    // The overlay showing this control's bubble, if any (never made just to hide a bubble).
    QPointer<BubbleOverlay> bubbleOverlay_;
};

} // namespace MirelumeApp
