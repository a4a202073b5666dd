#include "kit/BleedLayer.h"

#include <QEvent>
#include <QPainter>

namespace MirelumeApp {
namespace {
constexpr const char* kLayerProperty = "_kit_bleed_layer";
}

BleedLayer::BleedLayer(QWidget* control, int bleed, Paint paint)
    : QWidget(control->parentWidget()), control_(control), bleed_(bleed), paint_(std::move(paint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    control->setProperty(kLayerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    control->installEventFilter(this);
    // The layer goes with its control.
    connect(control, &QObject::destroyed, this, [this] {
        hide();
        deleteLater();
    });
    follow();
}

BleedLayer* BleedLayer::of(const QWidget* control) {
    if (!control) return nullptr;
    return dynamic_cast<BleedLayer*>(control->property(kLayerProperty).value<QObject*>());
}

bool BleedLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            // A control hidden or shown while its window is not on screen yet hears only these.
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
            case QEvent::ParentChange:
            case QEvent::ZOrderChange:
                follow();
                break;
            default:
                break;
        }
    }
    return false;
}

void BleedLayer::follow() {
    if (!control_) return;
    QWidget* parent = control_->parentWidget();
    // Never a window of its own: without a parent there is nowhere to draw.
    if (!parent) {
        hide();
        return;
    }
    if (parentWidget() != parent) setParent(parent);
    setGeometry(control_->geometry().adjusted(-bleed_, -bleed_, bleed_, bleed_));
    setVisible(!control_->isHidden());
    // Above its siblings, so the bleed shows over neighbouring controls too (it takes no input).
    raise();
    update();
}

void BleedLayer::paintContent(QPainter& p) const {
    if (paint_ && control_) paint_(p, frameInLayer());
}

void BleedLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintContent(p);
}

} // namespace MirelumeApp
