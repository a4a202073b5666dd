#include "shell/QvStudioLayoutV2.h"

#include "kit/ViewEnvironment.h"
#include "model/QvEngineFacade.h"

namespace MirelumeApp {

QvStudioLayoutV2::QvStudioLayoutV2(std::shared_ptr<QvEngineFacade> facade, QWidget* hero,
                                   VisualizerSelectionStore& vizSelectionStore, QvRecordingSession& recording,
                                   QvExportSession& exportSession, QWidget* parent)
    : QWidget(parent), facade_(std::move(facade)), hero_(nullptr), vizSelectionStore_(vizSelectionStore),
      recording_(recording), exportSession_(exportSession) {
    setObjectName(QStringLiteral("qv-studio-layout"));
    ViewEnvironment::set(this, Env::desktopModBridge, facade_ ? facade_->modBridge() : nullptr);
    ViewEnvironment::set(this, Env::qvVizCovered, false);
    setHero(hero);
}

void QvStudioLayoutV2::setHero(QWidget* hero) {
    if (hero_ == hero) return;
    delete hero_;
    hero_ = hero;
    if (!hero_) return;
    hero_->setParent(this);
    hero_->setGeometry(rect());
    hero_->show();
}

void QvStudioLayoutV2::resizeEvent(QResizeEvent*) {
    if (hero_) hero_->setGeometry(rect());
}

} // namespace MirelumeApp
