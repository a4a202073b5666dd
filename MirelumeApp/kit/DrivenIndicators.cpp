/*
 * Keeps two small indicators in step with the view environment: a dot that takes up room only
 * while movement is active, and a follower that runs only while its control is shown. The dot
 * re-reads its flag on environment and parent changes, and its size follows from that flag. The
 * follower gets its tracker through a callback, so a later change of environment needs no new
 * attachment.
 */
#include "kit/DrivenIndicators.h"

#include "kit/OvColor.h"
#include "kit/ViewEnvironment.h"

#include <QEvent>
#include <QPainter>

namespace MirelumeApp {

// The model's callbacks are in place before readActive() first sets the flag. Mouse events pass
// through to whatever lies beneath the dot.
MovementDot::MovementDot(OrvaneKit::OrvaneModTarget param, QWidget* parent) : QWidget(parent) {
    model_.param = param;
    model_.box = [this] { return movementValuesBoxOf(this); };
    model_.changed = [this] {
        updateGeometry();
        update();
    };
    setAccessibleName(QString::fromLatin1(MovementDotModel::accessibleName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    readActive();
}

QSize MovementDot::sizeHint() const {
    const int d = static_cast<int>(MovementDotModel::diameter);
    return model_.active() ? QSize(d, d) : QSize(0, 0);
}

// The flag must be set before sizeHint() is asked, because the hint depends on it: diameter by
// diameter when active, 0 by 0 otherwise. Fixing the size makes the layout close the gap.
void MovementDot::readActive() {
    model_.setActive(ViewEnvironment::get(this, Env::movementActive));
    const QSize s = sizeHint();
    setFixedSize(s);
}

// A new parent can bring a different environment without a change event, so both cases re-read the
// flag. The event still goes on to QWidget.
bool MovementDot::event(QEvent* e) {
    if (e->type() == EnvironmentChangeEvent::eventType() || e->type() == QEvent::ParentChange) readActive();
    return QWidget::event(e);
}

void MovementDot::paintEvent(QPaintEvent*) {
    if (!model_.active()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The clock value is scaled by 1e-9, so 2,500,000,000 becomes 2.5 for the opacity calculation.
    const double now = static_cast<double>(foundation::uptime()) * 1e-9;
    p.setPen(Qt::NoPen);
    p.setBrush(ovColor(OvTheme::accentSoft, model_.opacity(now)));
    p.drawEllipse(QRectF(0, 0, MovementDotModel::diameter, MovementDotModel::diameter));
}

HostParamFollowerAttachment::HostParamFollowerAttachment(QWidget* control,
                                                         OrvaneKit::OrvaneParamAddress address,
                                                         std::function<float()> current,
                                                         std::function<void(float)> apply)
    : QObject(control), control_(control) {
    follower_.address = address;
    follower_.current = std::move(current);
    follower_.apply = std::move(apply);
    follower_.environment = [this] {
        return DrivenEnvironment{ViewEnvironment::get(control_, Env::automationTracker), nullptr, {}};
    };
    control->installEventFilter(this);
    // A control that is already visible will not send the Show event the filter waits for, so the
    // follower starts here.
    if (control->isVisible()) follower_.start();
}

bool HostParamFollowerAttachment::eventFilter(QObject* watched, QEvent* e) {
    if (watched == control_) {
        if (e->type() == QEvent::Show) follower_.start();
        if (e->type() == QEvent::Hide) follower_.stop();
    }
    return QObject::eventFilter(watched, e);
}

} // namespace MirelumeApp
