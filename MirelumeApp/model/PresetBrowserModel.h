#pragma once
// The preset browser without the drawing: it fills the sound browser sheet from the user's preset
// folder and carries out every choice on the engine and the patch: switching the instrument,
// applying a curated sound, a baseline or a user preset, saving and deleting user presets. Its view
// state (the stored names, those saved by the effect edition, each one's summary) is filled by
// `refresh()` when the sheet is shown and after every save and delete. The effect edition passes
// its effect rows and the two effect-input hooks; `fxInputForSave` marks that edition. Made anew
// each time the browser opens. Main thread only; the store's file work runs synchronously here.
#include "model/SoundBrowserSheetModel.h"

#include "OrvaneKit/EasyPreset.h"
#include "OrvaneKit/GlissScale.h"
#include "OrvaneKit/OrvaneEngine.h"
#include "OrvaneKit/OrvaneFXInputState.h"
#include "OrvaneKit/OrvaneFavoritesStore.h"
#include "OrvaneKit/OrvanePatch.h"
#include "OrvaneKit/OrvanePresetStore.h"

#include <foundation/PreferenceSuite.h>
#include <foundation/Published.h>

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace MirelumeApp {

// The browser's inputs, in their order.
struct PresetBrowserInputs {
    OrvaneKit::OrvaneEngine& engine;
    OrvaneKit::OrvanePatch& patch;
    // The presenter's flag that keeps the browser shown; the sheet's `dismiss` writes false.
    std::function<void(bool)> setPresented;
    std::function<void(const OrvaneKit::OrvanePresetParams&)> onApplied;
    std::function<void(OrvaneKit::GlissScale, std::int64_t)> onScaleSync;
    std::function<void(const std::string&)> onLabelChanged;
    std::string currentLabel;
    OrvaneKit::OrvaneFavoritesStore& favorites;
    const OrvaneKit::OrvanePresetStore& store;
    std::vector<FXFactoryPresetRow> fxFactoryPresets = {};
    std::function<void(std::int64_t, const std::string&)> onFXFactoryPreset = {};
    std::function<OrvaneKit::OrvaneFXInputState()> fxInputForSave = {};
    std::function<void(const OrvaneKit::OrvaneFXInputState&)> onFXInputLoaded = {};
};

// Where the browser reads "preset.holdKey" and reports a failed save; the defaults are the
// process's (the standard preferences, standard error).
struct PresetBrowserSetup {
    std::shared_ptr<foundation::PreferenceSuite> standardDefaults;
    std::ostream* errors = nullptr;
};

class PresetBrowserModel final : public foundation::ObservableObject {
public:
    PresetBrowserModel(PresetBrowserInputs inputs, PresetBrowserSetup setup = {});
    PresetBrowserModel(const PresetBrowserModel&) = delete;
    PresetBrowserModel& operator=(const PresetBrowserModel&) = delete;

    // ---- view state, filled by refresh() ----
    foundation::Published<std::vector<std::string>> userNames{this};
    foundation::Published<std::set<std::string>> fxUserNames{this};
    foundation::Published<std::map<std::string, std::string>> userSubtitles{this};
    // Stored presets whose file cannot be used ("Can't be read: it is a named pipe") or whose
    // document held settings in a form that was ignored ("Settings ignored: bloom, delaySync").
    foundation::Published<std::map<std::string, std::string>> userProblems{this};

    static constexpr const char* kUnreadablePrefix = "Can't be read: ";
    static constexpr const char* kIgnoredPrefix = "Settings ignored: ";

    const PresetBrowserInputs& inputs() const { return inputs_; }
    // True exactly when the effect edition's save hook is given.
    bool hostIsFX() const { return static_cast<bool>(inputs_.fxInputForSave); }
    const std::shared_ptr<foundation::PreferenceSuite>& standardDefaults() const { return prefs_; }

    // The sheet's inputs, wired to this browser (it must outlive the sheet).
    SoundBrowserSheetInputs sheetInputs();

    // Lists the folder, forgets favourites of deleted presets (only after a listing that
    // succeeded), and reads every stored preset once for its summary and its edition. A preset
    // that cannot be read stays listed with its reason in `userProblems` and on the error stream
    // (each reason once per browser); nothing in the folder can stop or hang the refresh.
    void refresh();

    // ---- the choices ----
    void switchInstrument(OrvaneKit::ResonatorModel model);
    void applyCurated(const OrvaneKit::EasyPreset& preset);
    void applyBaseline(const std::string& name, const OrvaneKit::OrvanePresetParams& params);
    void applyUserPreset(const std::string& name);
    void deleteUserPreset(const std::string& name);
    void saveUserPreset(const std::string& name);
    void dismiss();

private:
    void applyToEngineAndPatch(const OrvaneKit::OrvanePresetParams& params);
    void labelChanged(const std::string& name);
    void applied(const OrvaneKit::OrvanePresetParams& params);
    void report(const std::string& line);

    // The problem lines already written to the error stream, by preset name.
    std::map<std::string, std::string> reported_;

    PresetBrowserInputs inputs_;
    std::shared_ptr<foundation::PreferenceSuite> prefs_;
    std::ostream* errors_;
};

} // namespace MirelumeApp
