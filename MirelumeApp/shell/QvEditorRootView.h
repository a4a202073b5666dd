#pragma once
// The editor window's top view. It owns the editor-wide state (skin selection, the visualizer
// selection store over the editor suite, the take recording and video export sessions), fills the
// hero area with the Signal Bench, the vocal tract or the visualizer host view for the current skin,
// wraps it in the studio layout when a facade exists (otherwise shows it bare on the editor's
// background), hands the facade's objects to every control through the view environment, and
// follows the editor's open and close: the modulation poll, the skin soak, the last gesture's host
// bracket, the stored editor document and the recording.
//
// `appear` and `disappear` follow the editor's opening and closing (the view controller calls
// them), not the window being minimised. Main thread only.
#include "model/QvEnvironment.h"
#include "recording/QvExportSession.h"
#include "recording/QvRecordingSession.h"
#include "model/QvSkinSelection.h"
#include "model/QvStudioLayoutModel.h"
#include "model/VisualizerSelectionStore.h"
#include "visualizers/VizFrameInput.h"

#include <foundation/PreferenceSuite.h>
#include <foundation/Published.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

struct OrvaneEngine;

namespace MirelumeApp {

class MidiLearnBanner;
class QvEngineFacade;
class QvStudioLayoutV2;

// Where the root view's state comes from; the defaults are the process's.
struct QvEditorRootSetup {
    std::shared_ptr<foundation::PreferenceSuite> editorSuite; // none: the editor suite
    QvEnvironment environment = processEnvironment();
    // The skin selection's soak, claim and script switch; none: the process's.
    std::optional<QvSkinSelection::Setup> selection;
    bool vocalSynthAvailable = vocalSynthBuiltIn();
    // The studio layout's trace, script and preferences; none: the process's, over the editor suite
    // above.
    std::optional<QvStudioLayoutModel::Setup> layout;

    // Whether the engine has the sung-voice synthesiser (the vocal tract is then offered).
    static bool vocalSynthBuiltIn();
};

class QvEditorRootView final : public QWidget {
public:
    static constexpr int kMinimumWidth = 700;
    static constexpr int kMinimumHeight = 480;
    static constexpr int kHeroMinimumWidth = 380;
    static constexpr int kHeroMinimumHeight = 240;
    static constexpr int kBareHeroPadding = 16;
    static constexpr int kBannerTop = 56;

    struct Inputs {
        OrvaneEngine* engine = nullptr;
        void* analysisBuffer = nullptr;
        void* recordingBuffer = nullptr;
        std::function<VizPatchState()> patchProvider;
        std::shared_ptr<QvEngineFacade> facade; // none when the controller had no engine
    };

    using Setup = QvEditorRootSetup;

    explicit QvEditorRootView(Inputs inputs, Setup setup = Setup(), QWidget* parent = nullptr);
    ~QvEditorRootView() override;

    void appear();
    void disappear();
    bool isAppeared() const { return appeared_; }

    QvSkinSelection& selection() const { return *selection_; }
    VisualizerSelectionStore& vizSelectionStore() const { return *vizSelectionStore_; }
    QvRecordingSession& recording() const { return *recording_; }
    const std::shared_ptr<QvRecordingSession>& recordingSession() const { return recording_; }
    QvExportSession& exportSession() const { return *exportSession_; }
    const std::shared_ptr<QvEngineFacade>& facade() const { return inputs_.facade; }

    // What shows: the hero view, the content around it, the studio layout and the banner (the last
    // two only with a facade).
    QWidget* hero() const { return hero_; }
    QWidget* content() const { return content_; }
    QvStudioLayoutV2* studioLayout() const { return studioLayout_; }
    MidiLearnBanner* banner() const { return banner_; }

    // The facade's learn session and its `touched` as every knob below `widget` finds them (none
    // without a facade).
    static void writeLearnEnvironment(QWidget* widget, const std::shared_ptr<QvEngineFacade>& facade);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool drawnByVizHost(OrvaneKit::VisualizerSkinID skin) const;
    QWidget* makeHero(OrvaneKit::VisualizerSkinID skin);
    void showHero(OrvaneKit::VisualizerSkinID skin);
    void writeEnvironment();
    void layOut();

    Inputs inputs_;
    std::unique_ptr<QvSkinSelection> selection_;
    std::unique_ptr<VisualizerSelectionStore> vizSelectionStore_;
    std::shared_ptr<QvRecordingSession> recording_;  // shared with the visualizer host
    std::shared_ptr<QvExportSession> exportSession_; // shared with its running export

    QWidget* content_ = nullptr;
    QvStudioLayoutV2* studioLayout_ = nullptr;
    QWidget* hero_ = nullptr;
    MidiLearnBanner* banner_ = nullptr;
    bool appeared_ = false;

    foundation::Subscription heroFollowsSkin_;
    foundation::Subscription storeFollowsSkin_;
    foundation::Subscription skinFollowsStore_;
};

} // namespace MirelumeApp
