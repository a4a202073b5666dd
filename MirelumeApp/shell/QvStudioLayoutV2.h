#pragma once
// The studio layout around the hero area, as the root view places it when a facade exists: its
// inputs only, the hero filling a plain body, until the studio layout's own issue lays out the
// panels. Like the real layout it puts the facade's modulation bridge into the view environment
// for the controls below it, and `qvVizCovered` (false: nothing of this body covers the hero).
#include <QWidget>

#include <memory>

namespace MirelumeApp {

class QvEngineFacade;
class QvExportSession;
class QvRecordingSession;
class VisualizerSelectionStore;

class QvStudioLayoutV2 final : public QWidget {
public:
    QvStudioLayoutV2(std::shared_ptr<QvEngineFacade> facade, QWidget* hero,
                     VisualizerSelectionStore& vizSelectionStore, QvRecordingSession& recording,
                     QvExportSession& exportSession, QWidget* parent = nullptr);

    const std::shared_ptr<QvEngineFacade>& facade() const { return facade_; }
    QWidget* hero() const { return hero_; }
    VisualizerSelectionStore& vizSelectionStore() const { return vizSelectionStore_; }
    QvRecordingSession& recording() const { return recording_; }
    QvExportSession& exportSession() const { return exportSession_; }
    // Replaces the hero (the root view rebuilds it when the skin changes).
    void setHero(QWidget* hero);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<QvEngineFacade> facade_;
    QWidget* hero_;
    VisualizerSelectionStore& vizSelectionStore_;
    QvRecordingSession& recording_;
    QvExportSession& exportSession_;
};

} // namespace MirelumeApp
