#include "kit/QvChromeFade.h"

#include "kit/ViewEnvironment.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace MirelumeApp {

QvChromeFade::QvChromeFade(QWidget* target) : QObject(target), target_(target) {}

void QvChromeFade::setVisible(bool visible) {
    if (visible == visible_ || !target_) return;
    visible_ = visible;
    // Hidden chrome lets the pointer through to the hero at once, before the fade ends.
    target_->setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    const bool reduceMotion = ViewEnvironment::get(target_.data(), Env::reduceMotion);
    animator_.animate(
        opacity_, visible ? 1.0 : 0.0, AnimationCurve::easeInOut(kDuration), [this](double o) { apply(o); },
        reduceMotion);
}

void QvChromeFade::apply(double opacity) {
    opacity_ = opacity;
    if (!target_) return;
    if (opacity >= 1.0) {
        // Fully shown chrome draws without an effect (an effect renders through an extra layer).
        target_->setGraphicsEffect(nullptr);
        effect_ = nullptr;
        return;
    }
    if (!effect_) {
        effect_ = new QGraphicsOpacityEffect(target_);
        target_->setGraphicsEffect(effect_);
    }
    effect_->setOpacity(opacity);
}

} // namespace MirelumeApp
