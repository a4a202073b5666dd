#include "shell/QvModOverlay.h"

#include <QPushButton>

namespace MirelumeApp {

QvModOverlay::QvModOverlay(QvModOverlayInputs inputs, QWidget* parent)
    : PanelStandInBody(QStringLiteral("QvModOverlay"), {1264, 700}, parent), inputs_(std::move(inputs)) {
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("qv-mod-overlay-close"));
    close->setAccessibleName(QStringLiteral("Close modulation editor"));
    QObject::connect(close, &QPushButton::clicked, this, [this] {
        if (inputs_.isPresented.set) inputs_.isPresented.set(false);
    });
    close_ = close;
}

void QvModOverlay::resizeEvent(QResizeEvent*) {
    const QSize size = close_->sizeHint();
    close_->setGeometry(width() - size.width() - 12, 12, size.width(), size.height());
}

} // namespace MirelumeApp
