/*
 * Keeps the engine, the analysis buffer and a shared hold on the facade for the hero area, and
 * looks up the covered flag anew on each call.
 */
#include "shell/QvBenchView.h"

#include "kit/ViewEnvironment.h"

namespace MirelumeApp {

QvBenchView::QvBenchView(OrvaneEngine* engine, void* analysisBuffer, std::shared_ptr<QvEngineFacade> facade,
                         QWidget* parent)
    : QvHeroPlaceholder(QStringLiteral("signalBench"), parent), engine_(engine),
      analysisBuffer_(analysisBuffer), facade_(std::move(facade)) {
    setObjectName(QStringLiteral("qv-bench-view"));
}

bool QvBenchView::covered() const { return ViewEnvironment::get(this, Env::qvVizCovered); }

} // namespace MirelumeApp
