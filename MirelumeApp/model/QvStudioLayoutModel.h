#pragma once
// Everything the studio layout decides, without a display: the state its chrome bar, panel rows and
// compact arrangement share, the overlays it stacks over them (modulation editor, exciter editor
// cover, About window) and the transitions between them, the maximised hero with its chrome that
// idles away, scripted UI phases, the two preferences it keeps and the ribbon's hand-over of scale
// and root note to the auto-player and the patch. The layout widget feeds it sizes, hover and keys
// and draws what it says. One per layout, made when the layout is; main thread only.
#include "model/GlissMode.h"
#include "model/QvChromeController.h"
#include "model/QvEditorPrefs.h"
#include "model/QvExciterEditorState.h"
#include "model/QvLayoutMode.h"
#include "model/QvPassthrough.h"
#include "model/QvUIScript.h"

#include "OrvaneKit/CloudEngineModeStore.h"
#include "OrvaneKit/CloudSharedSizeStore.h"
#include "OrvaneKit/GlissScale.h"
#include "OrvaneKit/OrvaneFavoritesStore.h"
#include "OrvaneKit/OrvanePresetParams.h"
#include "OrvaneKit/OrvanePresetStore.h"
#include "OrvaneKit/ParticlesClockSweep.h"
#include "OrvaneKit/StretchHeadsLockStore.h"
#include "OrvaneKit/VisualizerSkinID.h"

#include <foundation/PreferenceSuite.h>
#include <foundation/Published.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace MirelumeApp {

class QvEngineFacade;
class QvExportSession;
class QvPresetBrowserModel;
class QvRecordingSession;
class VisualizerSelectionStore;

// Where the studio layout's model keeps, traces and reads from; the defaults are the process's.
struct QvStudioLayoutSetup {
    // The editor suite (maximised hero, performance tab, favourites); none: the process's.
    std::shared_ptr<foundation::PreferenceSuite> editorSuite;
    // The standard preferences the custom scales are read from; none: the standard ones.
    std::shared_ptr<foundation::PreferenceSuite> standardDefaults;
    QvRouteTrace trace = QvRouteTrace::process();
    // While a UI script runs the maximised hero is not kept; none: the process's answer.
    std::function<bool()> scripted;
    // The scripted phases to apply; none: the process's UI script runner.
    QvPassthrough<QvUIScriptPhase>* phases = nullptr;
    // The skins a script may select; none: every skin the visualizer host lists.
    std::function<std::vector<OrvaneKit::VisualizerSkinID>()> selectableSkins;
    // The user preset folder of both editions; none: the product's (`QvPresetBrowserStore`).
    OrvaneKit::OrvanePresetStore::DirectoryProvider presetsDirectory;
};

class QvStudioLayoutModel final : public foundation::ObservableObject {
public:
    using Setup = QvStudioLayoutSetup;

    QvStudioLayoutModel(std::shared_ptr<QvEngineFacade> facade, VisualizerSelectionStore& vizSelectionStore,
                        QvRecordingSession& recording, QvExportSession& exportSession, Setup setup = Setup());
    ~QvStudioLayoutModel();
    QvStudioLayoutModel(const QvStudioLayoutModel&) = delete;
    QvStudioLayoutModel& operator=(const QvStudioLayoutModel&) = delete;

    // The default sound, made once per process: the view state's starting values.
    static const OrvaneKit::OrvanePresetParams& schemaSeed();
    // The scale of a stored number, `dorian` for a number that names none.
    static OrvaneKit::GlissScale scaleOrDorian(std::int64_t raw);

    // The standard preferences the ribbon's custom scales come from (none: the standard ones).
    const std::shared_ptr<foundation::PreferenceSuite>& standardDefaults() const {
        return setup_.standardDefaults;
    }

    // ---- inputs ----
    QvEngineFacade& facade() const { return *facade_; }
    const std::shared_ptr<QvEngineFacade>& sharedFacade() const { return facade_; }
    VisualizerSelectionStore& vizSelectionStore() const { return vizSelectionStore_; }
    QvRecordingSession& recording() const { return recording_; }
    QvExportSession& exportSession() const { return exportSession_; }

    // ---- owned models, made once per layout ----
    OrvaneKit::CloudEngineModeStore engineModeStore{0};
    OrvaneKit::ParticlesClockStore clockStore{OrvaneKit::ParticlesClock::free};
    OrvaneKit::CloudSharedSizeStore sharedSizeStore{0.5f};
    OrvaneKit::StretchHeadsLockStore stretchLockStore{true};
    std::unique_ptr<OrvaneKit::OrvaneFavoritesStore> favoritesStore;
    // The chrome bar's preset-name model over the user preset folder.
    std::shared_ptr<QvPresetBrowserModel> presetBrowser;
    // A new store over that same folder, for the sound browser to save, load and list in.
    OrvaneKit::OrvanePresetStore userPresetStore() const;

    // ---- view state ----
    foundation::Published<std::vector<float>> headPos{this, schemaSeed().headPosition};
    foundation::Published<float> mix{this, schemaSeed().textureMix};
    foundation::Published<OrvaneKit::GlissScale> glissScale{this, scaleOrDorian(schemaSeed().scaleID)};
    foundation::Published<std::int64_t> glissBaseNote{this, schemaSeed().rootNote};
    // Read from the editor suite when the layout is made, not later.
    foundation::Published<QvPerformanceTab> tab;
    foundation::Published<std::int64_t> fxPanel{this, 0};
    foundation::Published<bool> showingPresetBrowser{this, false};
    foundation::Published<bool> showingSkinPicker{this, false};
    foundation::Published<bool> showingStopExport{this, false};
    foundation::Published<bool> showingGlobalSettings{this, false};
    foundation::Published<bool> showingAboutLicense{this, false};
    // Read from the editor suite when the layout is made, not later.
    foundation::Published<bool> maximized;
    foundation::Published<QvExciterEditorState> covers{this, {}};

    // Whether the chrome is shown (it idles away over a maximised hero).
    const foundation::Published<bool>& chromeVisible() const { return chrome_.chromeVisible; }
    foundation::Published<bool>& chromeVisible() { return chrome_.chromeVisible; }
    QvChromeController& chrome() { return chrome_; }
    const std::shared_ptr<QvChromeAutoHideBox>& chromeBox() const { return chrome_.box(); }

    // ---- arrangement and environment ----
    // The arrangement for a size, with no trace.
    QvLayoutMode modeFor(double width, double height) const;
    // The layout was shown at this size or resized while shown: the arrangement, with the
    // LAYOUTV2 line for a size it did not have before.
    QvLayoutMode layout(double width, double height);
    // Only the full arrangement offers modulation editing in the controls' menus.
    static bool desktopModEditAvailable(QvLayoutMode mode) { return mode == QvLayoutMode::full; }
    // An overlay covers the hero (its visualizer may pause).
    bool vizCovered() const { return covers.get().showingMod || covers.get().showingEditor; }

    // ---- lifecycle ----
    // The layout appeared: its local state re-read from the patch.
    void appeared();
    // The panel stack of the full and maximised arrangements appeared or went (the compact
    // arrangement has no chrome clock).
    void panelStackShown(bool shown);
    // A hover event over the panel stack (active: the pointer moves over it).
    void hover(bool activePhase);
    // The ribbon is in the tree (full and maximised): its scale and root note follow to the
    // auto-player and the patch only while it is.
    void setRibbonPresent(bool present);
    bool ribbonPresent() const { return ribbonScale_.active(); }

    // ---- the overlay transitions ----
    void openModulation();
    void closeModulation();
    void openExciterEditor();
    void closeExciterEditor();
    // The modulation overlay's own close and the chrome button's toggle.
    bool showingModBinding() const { return covers.get().showingMod; }
    void setShowingModBinding(bool shown);
    void openAboutLicensePanel();
    void closeAboutLicensePanel() { showingAboutLicense.set(false); }
    void toggleMaximized() { maximized.set(!maximized.get()); }
    // The layout's Escape key catcher is there only while About or the maximised hero is shown.
    bool escapeCatcherPresent() const { return showingAboutLicense.get() || maximized.get(); }
    // One Escape press closes the topmost of About, the exciter editor cover and the maximised
    // hero; false when none was open.
    bool escape();

    // ---- effects dock ----
    // Its tabs, in order: index 0 the reverb, 1 the delay.
    static constexpr std::array<const char*, 2> kFxTabTitles{"REVERB", "DELAY"};
    // Any other index than 1 shows the reverb.
    static bool fxShowsDelay(std::int64_t fxPanel) { return fxPanel == 1; }

    // ---- ribbon ----
    GlissMode glissMode() const { return glissModeOf(tab.get()); }
    void setGlissMode(GlissMode mode) { tab.set(performanceTabOf(mode)); }

    // ---- scripted phases and reseeds ----
    void applyScriptPhase(const QvUIScriptPhase& phase);
    // The view state the patch decides (texture mix, scale, root note, head positions) read again.
    void reseedLocalState();

private:
    void maximizedChanged(bool maximized);
    void scaleChanged(OrvaneKit::GlissScale scale);
    void baseNoteChanged(std::int64_t note);

    std::shared_ptr<QvEngineFacade> facade_;
    VisualizerSelectionStore& vizSelectionStore_;
    QvRecordingSession& recording_;
    QvExportSession& exportSession_;
    Setup setup_;
    std::shared_ptr<foundation::PreferenceSuite> editorSuite_;
    QvChromeController chrome_;

    foundation::Subscription modEditWatch_;
    foundation::Subscription phaseWatch_;
    foundation::Subscription loadTokenWatch_;
    foundation::Subscription tabWatch_;
    foundation::Subscription maximizedWatch_;
    foundation::Subscription ribbonScale_;
    foundation::Subscription ribbonBaseNote_;
};

} // namespace MirelumeApp
