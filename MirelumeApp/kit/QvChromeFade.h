#pragma once
// Chrome that idles away: the widget it is attached to fades to opacity 0 when told it is not
// visible and back to 1 when it is, ease-in-out over 0.35 s on the kit's animator (at once with
// `reduceMotion`), and takes pointer input only while visible. Telling it what it already shows
// does nothing, so a stream of hover events over shown chrome costs no paint.
#include "kit/model/KitAnimation.h"

#include <QObject>
#include <QPointer>

class QGraphicsOpacityEffect;
class QWidget;

namespace MirelumeApp {

class QvChromeFade final : public QObject {
public:
    static constexpr double kDuration = 0.35;

    // Attaches to `target` (and dies with it); starts visible.
    explicit QvChromeFade(QWidget* target);

    bool visible() const { return visible_; }
    void setVisible(bool visible);
    // The opacity drawn now.
    double opacity() const { return opacity_; }
    bool animating() const { return animator_.running(); }

private:
    void apply(double opacity);

    QPointer<QWidget> target_;
    QGraphicsOpacityEffect* effect_ = nullptr;
    KitAnimator animator_;
    bool visible_ = true;
    double opacity_ = 1.0;
};

} // namespace MirelumeApp
