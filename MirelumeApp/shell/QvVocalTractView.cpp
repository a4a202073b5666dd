#include "shell/QvVocalTractView.h"

namespace MirelumeApp {

QvVocalTractView::QvVocalTractView(OrvaneKit::OrvaneEngine& engine, QWidget* parent)
    : QvHeroPlaceholder(QStringLiteral("vocalTract"), parent), engine_(engine) {
    setObjectName(QStringLiteral("qv-vocal-tract-view"));
}

} // namespace MirelumeApp
