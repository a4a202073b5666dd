/*
 * Keeps the state behind the studio layout and ties it to the facade, the preferences and the
 * chrome controller. The constructor subscribes to the inputs: modulation edit requests, script
 * phases, the load token, the tab and the maximised flag. Overlays change by deriving the next
 * value of covers from the current one, whoever asks. Scale and base note travel both ways:
 * reseedLocalState() copies them out of the patch, and while a ribbon is present each change of
 * them goes to the auto driver and back into the patch. Buttons, keys and scripts set the same
 * published values, so the same handlers run for all of them.
 */
#include "model/QvStudioLayoutModel.h"

#include "model/AutoPlayerDriver.h"
#include "model/QvEngineFacade.h"
#include "model/QvPresetBrowserModel.h"
#include "model/QvUIScriptRunner.h"
#include "model/QvVizHostSkins.h"
#include "model/VisualizerSelectionStore.h"

#include "OrvaneKit/CustomScaleStore.h"
#include "OrvaneKit/EnumSupport.h"

#include <algorithm>
#include <utility>

namespace MirelumeApp {

using OrvaneKit::GlissScale;
using OrvaneKit::VisualizerSkinID;

namespace {

// The constructor calls this on its parameter and again on setup_, so the starting values are read
// from the suite that later changes are written to.
std::shared_ptr<foundation::PreferenceSuite> suiteOf(const QvStudioLayoutSetup& setup) {
    return setup.editorSuite ? setup.editorSuite : QvEditorPrefs::defaults();
}

QvChromeController::Setup chromeSetup(const QvStudioLayoutSetup& setup) {
    QvChromeController::Setup chrome;
    chrome.defaults = suiteOf(setup);
    chrome.trace = setup.trace;
    // Assigned only when given, so that an empty setup.scripted leaves the controller's own
    // default in place.
    if (setup.scripted) chrome.scripted = setup.scripted;
    return chrome;
}

} // namespace

// One default-constructed patch, made at the first call and kept until the program ends, so
// callers may hold the reference.
const OrvaneKit::OrvanePresetParams& QvStudioLayoutModel::schemaSeed() {
    static const OrvaneKit::OrvanePresetParams seed{};
    return seed;
}

// A patch stores its scale as a plain number. One that matches no scale becomes dorian here, so
// reseeding always has a scale to show.
GlissScale QvStudioLayoutModel::scaleOrDorian(std::int64_t raw) {
    return OrvaneKit::fromRaw<GlissScale>(raw).value_or(GlissScale::dorian);
}

// The first values of tab and maximized are read from the parameter, which must happen before it
// is moved into setup_; editorSuite_ and chrome_ read setup_ and must come after that move.
// Members are initialised in the order the class declares them, not in the order of this list, so
// reordering the declarations can break this.
QvStudioLayoutModel::QvStudioLayoutModel(std::shared_ptr<QvEngineFacade> facade,
                                         VisualizerSelectionStore& vizSelectionStore,
                                         QvRecordingSession& recording, QvExportSession& exportSession,
                                         Setup setup)
    : tab(this, QvEditorPrefs::controlTab(*suiteOf(setup)).value_or(QvPerformanceTab::note)),
      maximized(this, QvEditorPrefs::vizMaximized(*suiteOf(setup))), facade_(std::move(facade)),
      vizSelectionStore_(vizSelectionStore), recording_(recording), exportSession_(exportSession),
      setup_(std::move(setup)), editorSuite_(suiteOf(setup_)), chrome_(maximized.get(), chromeSetup(setup_)) {
    favoritesStore = std::make_unique<OrvaneKit::OrvaneFavoritesStore>(editorSuite_, true);
    presetBrowser =
        std::make_shared<QvPresetBrowserModel>(facade_, QvPresetBrowserStore(setup_.presetsDirectory));

    // The change handlers, in the order the layout installs them. None runs for the starting values:
    // what was read from the suite is not written back.
    modEditWatch_ = facade_->modEditRequest.subscribe([this](const std::int64_t&) { openModulation(); },
                                                      {.dropFirst = 1});
    auto& phases = setup_.phases ? *setup_.phases : QvUIScriptRunner::shared().phases();
    // Unlike the other handlers this one drops nothing: the first phase delivered is carried out
    // too.
    phaseWatch_ = phases.subscribe([this](const QvUIScriptPhase& phase) { applyScriptPhase(phase); });
    loadTokenWatch_ =
        facade_->loadToken.subscribe([this](const std::int64_t&) { reseedLocalState(); }, {.dropFirst = 1});
    // dropRepeats keeps a tab that is set again to its present value from being written to the
    // suite again.
    tabWatch_ =
        tab.subscribe([this](const QvPerformanceTab& t) { QvEditorPrefs::setControlTab(t, *editorSuite_); },
                      {.dropFirst = 1, .dropRepeats = true});
    maximizedWatch_ = maximized.subscribe([this](const bool& m) { maximizedChanged(m); },
                                          {.dropFirst = 1, .dropRepeats = true});
}

QvStudioLayoutModel::~QvStudioLayoutModel() = default;

// Makes a new store at each call. An empty directory function in the setup is replaced by the
// browser store's default one.
OrvaneKit::OrvanePresetStore QvStudioLayoutModel::userPresetStore() const {
    return OrvaneKit::OrvanePresetStore(setup_.presetsDirectory ? setup_.presetsDirectory
                                                                : &QvPresetBrowserStore::defaultDirectory);
}

QvLayoutMode QvStudioLayoutModel::modeFor(double width, double height) const {
    return layoutModeFor(width, height, maximized.get());
}

QvLayoutMode QvStudioLayoutModel::layout(double width, double height) {
    return chrome_.layout(width, height);
}

// The constructor leaves the local values unseeded and the load token watch skips its first value,
// so the first copy out of the patch depends on this call.
void QvStudioLayoutModel::appeared() { reseedLocalState(); }

void QvStudioLayoutModel::panelStackShown(bool shown) {
    if (shown)
        chrome_.appeared();
    else
        chrome_.disappeared();
}

void QvStudioLayoutModel::hover(bool activePhase) { chrome_.hover(activePhase); }

// Called by maximizedWatch_, so code that wants to change the mode only sets maximized and leaves
// the rest to this handler.
void QvStudioLayoutModel::maximizedChanged(bool isMaximized) {
    // Stores the flag (not under a script), marks activity, shows the chrome and restarts its idle
    // clock, so a maximised hero loses its chrome 3 s after the last activity however it got there.
    chrome_.setHeroMaximized(isMaximized);
    // Covers are touched only on entering; going back to the normal size leaves them as they are.
    if (isMaximized) covers.set(covers.get().aboutOrMaximised());
}

void QvStudioLayoutModel::openModulation() { covers.set(covers.get().modEditorOpened()); }
void QvStudioLayoutModel::closeModulation() { covers.set(covers.get().modEditorClosed()); }
void QvStudioLayoutModel::openExciterEditor() { covers.set(covers.get().opened()); }
void QvStudioLayoutModel::closeExciterEditor() { covers.set(covers.get().closed()); }

// Lets a two-way boolean binding run the same cover transitions as the buttons and the script.
void QvStudioLayoutModel::setShowingModBinding(bool shown) {
    if (shown)
        openModulation();
    else
        closeModulation();
}

// Uses the same cover transition as maximising. The panel's own flag is raised last, after the
// settings and the covers have been dealt with.
void QvStudioLayoutModel::openAboutLicensePanel() {
    showingGlobalSettings.set(false);
    covers.set(covers.get().aboutOrMaximised());
    showingAboutLicense.set(true);
}

// Closes at most one layer per call, in a fixed order: the licence panel, then the exciter editor,
// then the maximised mode. True means the key was used; false means there was nothing to close and
// the caller may pass it on.
bool QvStudioLayoutModel::escape() {
    if (showingAboutLicense.get()) {
        closeAboutLicensePanel();
        return true;
    }
    if (covers.get().showingEditor) {
        closeExciterEditor();
        return true;
    }
    if (maximized.get()) {
        maximized.set(false);
        return true;
    }
    return false;
}

// The subscriptions exist only while a ribbon does, so without one a reseed changes the local
// scale and note but leaves the driver and the patch alone. Repeating the present state returns
// early, and dropFirst keeps the mere arrival of a ribbon from editing the patch.
void QvStudioLayoutModel::setRibbonPresent(bool present) {
    if (present == ribbonPresent()) return;
    if (!present) {
        ribbonScale_.cancel();
        ribbonBaseNote_.cancel();
        return;
    }
    ribbonScale_ = glissScale.subscribe([this](const GlissScale& s) { scaleChanged(s); },
                                        {.dropFirst = 1, .dropRepeats = true});
    ribbonBaseNote_ = glissBaseNote.subscribe([this](const std::int64_t& n) { baseNoteChanged(n); },
                                              {.dropFirst = 1, .dropRepeats = true});
}

// The driver gets the new scale before its note table is pushed, so the push takes place with that
// scale set; the patch follows.
void QvStudioLayoutModel::scaleChanged(GlissScale scale) {
    auto& driver = facade_->autoDriver();
    driver.setScale(scale);
    driver.pushNoteTable();
    auto& patch = facade_->patch();
    const auto raw = static_cast<std::int64_t>(scale);
    patch.edit([raw](OrvaneKit::OrvanePresetParams& p) { p.scaleID = raw; });
    // A custom scale's intervals come from the slot as it is stored now; any other scale has none.
    std::optional<std::vector<std::int64_t>> intervals;
    // Relies on the custom scales having consecutive raw values. The slot is the distance from
    // custom1: custom1 itself reads slot 0, and a raw value two higher reads slot 2.
    if (raw >= static_cast<std::int64_t>(GlissScale::custom1) &&
        raw <= static_cast<std::int64_t>(GlissScale::custom4))
        intervals = OrvaneKit::CustomScaleStore(setup_.standardDefaults)
                        .intervals(raw - static_cast<std::int64_t>(GlissScale::custom1));
    // Also written for a scale that is not custom: the empty optional clears the intervals a
    // custom scale left behind.
    patch.edit([&intervals](OrvaneKit::OrvanePresetParams& p) { p.customScaleIntervals = intervals; });
}

void QvStudioLayoutModel::baseNoteChanged(std::int64_t note) {
    auto& driver = facade_->autoDriver();
    driver.setBaseNote(note);
    driver.pushNoteTable();
    facade_->patch().edit([note](OrvaneKit::OrvanePresetParams& p) { p.rootNote = note; });
}

void QvStudioLayoutModel::applyScriptPhase(const QvUIScriptPhase& phase) {
    using Kind = QvUIScriptPhase::Kind;
    switch (phase.kind) {
        case Kind::wait:
        case Kind::mark:
        case Kind::big:
            return; // the runner waits, prints and resizes
        case Kind::skin: {
            // Text that names no skin, or a skin outside the selectable list, is skipped and the
            // selection stays as it was.
            const auto skin = OrvaneKit::fromRaw<VisualizerSkinID>(phase.text);
            if (!skin) return;
            const auto selectable =
                setup_.selectableSkins ? setup_.selectableSkins() : QvVizHostSkins::selectableSkins();
            if (std::find(selectable.begin(), selectable.end(), *skin) == selectable.end()) return;
            vizSelectionStore_.selected.set(*skin);
            return;
        }
        case Kind::modOpen:
            openModulation();
            return;
        case Kind::modClose:
            closeModulation();
            return;
        case Kind::exciterOpen:
            openExciterEditor();
            return;
        case Kind::exciterClose:
            closeExciterEditor();
            return;
        case Kind::maximize:
            // Only the flag is set. The watch does the rest, and does nothing if the mode is
            // already on.
            maximized.set(true);
            return;
        case Kind::restore:
            maximized.set(false);
            return;
    }
}

void QvStudioLayoutModel::reseedLocalState() {
    // A copy, not a reference: with a ribbon present, setting glissScale below can run
    // scaleChanged(), which edits the patch while the later fields are still to be read.
    const OrvaneKit::OrvanePresetParams params = facade_->patch().params.get();
    mix.set(params.textureMix);
    glissScale.set(scaleOrDorian(params.scaleID));
    glissBaseNote.set(params.rootNote);
    std::vector<float> heads = headPos.get();
    // Only the positions both sides have are copied. With four local heads and three in the patch,
    // the first three are replaced and the fourth keeps its value.
    const std::size_t shared = std::min(heads.size(), params.headPosition.size());
    std::copy_n(params.headPosition.begin(), shared, heads.begin());
    headPos.set(std::move(heads));
}

} // namespace MirelumeApp
