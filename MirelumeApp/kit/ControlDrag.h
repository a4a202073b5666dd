#pragma once
// The mouse side of the relative drag the knob and the fader share: a left press starts a drag
// measured from the press point along one axis, moves carry it on while the control's model is
// dragging, the release ends it, and the drag a double click starts ends in a reset. The control
// keeps what differs (which model it drives, what it shows while dragged).
#include "kit/model/RelativeDrag.h"

#include <QPointF>

#include <functional>

class QMouseEvent;

namespace MirelumeApp {

class ControlDrag {
public:
    enum class Axis { horizontal, vertical };

    struct Hooks {
        std::function<bool()> dragging;                // the model holds a drag now
        std::function<void(const DragUpdate&)> dragTo; // one step of the drag
        std::function<void()> end;                     // the drag is over (or cancelled)
        std::function<void()> reset;                   // after a double click's drag ended
    };

    ControlDrag(Axis axis, Hooks hooks) : axis_(axis), hooks_(std::move(hooks)) {}

    // Each returns false when the event is not the drag's, so the widget passes it on.
    bool press(QMouseEvent* e);
    bool doubleClick(QMouseEvent* e);
    bool move(QMouseEvent* e);
    bool release(QMouseEvent* e);

private:
    void step(QMouseEvent* e);

    Axis axis_;
    Hooks hooks_;
    QPointF pressPoint_;
    bool resetOnRelease_ = false;
};

} // namespace MirelumeApp
