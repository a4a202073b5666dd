/*
 * Steps a bound number with two painted buttons. Clicks and the accessibility actions both go
 * through increment() or decrement() to stepBy(), which reads the value through the binding,
 * limits the result to the range and writes it back. No copy of the value is kept, so after a
 * change made elsewhere refresh() must be called to bring the arrows' enabled state up to date.
 */
#include "kit/OrvaneStepper.h"

#include "kit/KitAccessibility.h"
#include "kit/OvColor.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

namespace {

// One arrow on a rounded half of the stepper's capsule.
class StepperArrow final : public QAbstractButton {
public:
    StepperArrow(bool up, QWidget* parent) : QAbstractButton(parent), up_(up) {
        setFixedSize(OrvaneStepper::kButtonWidth, OrvaneStepper::kButtonHeight);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(up ? QStringLiteral("Increment") : QStringLiteral("Decrement"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-unit inset centres the outline, 1 wide, within the edge pixels instead of
        // letting the widget's border cut it.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(shape, ovColor(isDown() ? OvTheme::cardEdgeLight : OvTheme::cardSurface));
        painter.setPen(QPen(ovColor(OvTheme::knobChamfer), 1.0));
        painter.drawPath(shape);
        const QPointF c = QRectF(rect()).center();
        // "−" and "+" read at small sizes better than chevrons.
        painter.setPen(
            QPen(ovColor(OvTheme::inkPrimary, isEnabled() ? 1.0 : 0.35), 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
        if (up_) painter.drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
    }

private:
    bool up_;
};

} // namespace

OrvaneStepper::OrvaneStepper(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    setAccessibleName(inputs_.label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    down_ = new StepperArrow(false, this);
    up_ = new StepperArrow(true, this);
    row->addWidget(down_);
    row->addWidget(up_);
    QObject::connect(up_, &QAbstractButton::clicked, this, [this] { increment(); });
    QObject::connect(down_, &QAbstractButton::clicked, this, [this] { decrement(); });
    // Without a valueText the plain number is reported, and without a getter the value counts as
    // 0.
    setAccessibleValueControl(this, {[this] {
                                         const double v = inputs_.value.get ? inputs_.value.get() : 0.0;
                                         return inputs_.valueText ? inputs_.valueText(v) : QString::number(v);
                                     },
                                     [this] { increment(); },
                                     [this] { decrement(); },
                                     {}});
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void OrvaneStepper::increment() { stepBy(inputs_.step); }
void OrvaneStepper::decrement() { stepBy(-inputs_.step); }

// Writes only when the value really changes: at 0.9 with a step of 0.25 and a maximum of 1, the
// sum 1.15 becomes 1 and is written, and the next step finds 1 again and returns. A NaN passes
// through the clamp and is stopped by the isfinite test. The minimum must not exceed the maximum,
// as std::clamp requires.
void OrvaneStepper::stepBy(double delta) {
    if (!inputs_.value.get || !inputs_.value.set) return;
    const double current = inputs_.value.get();
    const double next = std::clamp(current + delta, inputs_.minimum, inputs_.maximum);
    if (!std::isfinite(next) || next == current) return;
    inputs_.value.set(next);
    refresh();
}

// Without a getter the minimum stands in for the value, which disables the down arrow.
void OrvaneStepper::refresh() {
    const double v = inputs_.value.get ? inputs_.value.get() : inputs_.minimum;
    up_->setEnabled(v < inputs_.maximum);
    down_->setEnabled(v > inputs_.minimum);
}

} // namespace MirelumeApp
