/*
 * Turns a widget's mouse events into drag steps for the model behind the hooks. A press fixes the
 * origin and sends a first step with zero travel, and release calls the end hook before any reset.
 */
#include "kit/ControlDrag.h"

#include <QMouseEvent>

namespace MirelumeApp {

bool ControlDrag::press(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return false;
    pressPoint_ = e->position();
    // Drops a reset left pending by a double click whose release never arrived.
    resetOnRelease_ = false;
    step(e);
    return true;
}

bool ControlDrag::doubleClick(QMouseEvent* e) {
    // The second press of a double click starts a drag as any press does; the reset follows its end.
    if (e->button() != Qt::LeftButton) return false;
    pressPoint_ = e->position();
    step(e);
    resetOnRelease_ = true;
    return true;
}

bool ControlDrag::move(QMouseEvent* e) {
    // Once the model has given up its drag, further moves are refused even with the button still
    // down.
    if (!(e->buttons() & Qt::LeftButton) || !hooks_.dragging()) return false;
    step(e);
    return true;
}

bool ControlDrag::release(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return false;
    hooks_.end();
    if (resetOnRelease_) {
        resetOnRelease_ = false;
        hooks_.reset();
    }
    return true;
}

void ControlDrag::step(QMouseEvent* e) {
    const QPointF travel = e->position() - pressPoint_;
    hooks_.dragTo({axis_ == Axis::horizontal ? travel.x() : travel.y(),
                   static_cast<double>(e->timestamp()) / 1000.0, e->modifiers().testFlag(Qt::ShiftModifier)});
}

} // namespace MirelumeApp
