#include "shell/PhoneLayout.h"

#include <cmath>

namespace MirelumeApp {

PhoneLayout::PhoneLayout(PhoneLayoutInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), hero_(inputs_.desktopHero) {
    setObjectName(QStringLiteral("qv-phone-layout"));
    paged_ = new PanelStandInBody(QStringLiteral("PhoneLayout"), {400, 300}, this);
    if (hero_) {
        hero_->setParent(this);
        hero_->show();
    }
    layOut();
}

void PhoneLayout::setInputs(PhoneLayoutInputs inputs) {
    const bool newToken = inputs.loadToken != inputs_.loadToken;
    inputs.desktopHero = inputs_.desktopHero;
    inputs_ = std::move(inputs);
    if (newToken) ++rereads_;
}

void PhoneLayout::setHero(QWidget* hero) {
    hero_ = hero;
    inputs_.desktopHero = hero;
    if (hero_) {
        hero_->setParent(this);
        hero_->show();
    }
    layOut();
}

void PhoneLayout::resizeEvent(QResizeEvent*) { layOut(); }

void PhoneLayout::layOut() {
    const QRect inner = rect().adjusted(kInset, kInset, -kInset, -kInset);
    const int free = std::max(0, inner.height() - kSpacing);
    const int heroHeight = static_cast<int>(std::lround(free * kHeroShare));
    if (hero_ && hero_->parentWidget() == this)
        hero_->setGeometry(inner.x(), inner.y(), inner.width(), heroHeight);
    paged_->setGeometry(inner.x(), inner.y() + heroHeight + kSpacing, inner.width(),
                        std::max(0, inner.height() - heroHeight - kSpacing));
}

} // namespace MirelumeApp
