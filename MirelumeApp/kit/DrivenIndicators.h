#pragma once
// The Qt side of the driven indicators: the movement dot beside a control's label (empty and of no
// size while movement is off) and the host follower a panel attaches to a control that stands for
// a host parameter. Both read the automation tracker, the movement box and the movement flag from
// the view environment at every sample.
#include "kit/model/DrivenRing.h"

#include <QObject>
#include <QWidget>

namespace MirelumeApp {

class MovementDot final : public QWidget {
public:
    explicit MovementDot(OrvaneKit::OrvaneModTarget param, QWidget* parent = nullptr);
    const MovementDotModel& model() const { return model_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void readActive();
    MovementDotModel model_;
};

// Copies the host's last automation write into a control every 0.25 s while the control is shown.
class HostParamFollowerAttachment final : public QObject {
public:
    // Attaches to `control` (and goes with it).
    HostParamFollowerAttachment(QWidget* control, OrvaneKit::OrvaneParamAddress address,
                                std::function<float()> current, std::function<void(float)> apply);
    const HostParamFollower& follower() const { return follower_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* control_;
    HostParamFollower follower_;
};

} // namespace MirelumeApp
