/*
 * Names the placeholder after the skin, keeps the inputs, and looks covered() up in the view
 * environment at each call.
 */
#include "shell/QvVizHost.h"

#include "kit/ViewEnvironment.h"

namespace MirelumeApp {

// The base is initialised first, so skinID is read before the inputs are moved.
QvVizHost::QvVizHost(Inputs inputs, QWidget* parent)
    : QvHeroPlaceholder(QString::fromUtf8(OrvaneKit::rawValue(inputs.skinID)), parent),
      inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("qv-viz-host"));
}

bool QvVizHost::covered() const { return ViewEnvironment::get(this, Env::qvVizCovered); }

} // namespace MirelumeApp
