#pragma once
// What the sound browser sheet lists and does, without the drawing: one flat list of items (header,
// save row, section titles, the instrument chips, favourites, baselines, the KEEP KEY & AUTO switch,
// curated groups or effect factory rows, the user's own sounds and the other edition's), and every
// press with its callback order: the choice's callback first, then `dismiss`, synchronously (delete
// and save stay open). Its host passes what it lists and carries out every choice; the sheet itself
// reads the curated sounds, the built-in baselines and the favourites store, which its stars
// toggle. Made anew each time the sheet is shown. Main thread only.
#include "OrvaneKit/EasyPreset.h"
#include "OrvaneKit/OrvaneFavoritesStore.h"
#include "OrvaneKit/OrvaneMode.h"
#include "OrvaneKit/OrvanePreset.h"
#include "OrvaneKit/OrvanePresetParams.h"
#include "OrvaneKit/ResonatorModel.h"

#include <foundation/PreferenceSuite.h>
#include <foundation/Published.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace MirelumeApp {

// One effect factory preset of the plug-in edition, identified by its bank index.
struct FXFactoryPresetRow {
    std::int64_t index = 0;
    std::string name;
    float heat = 0.0f;
    std::string subtitle;
    std::string group; // empty: outside any group
    bool operator==(const FXFactoryPresetRow&) const = default;
};

// The standard preference that keeps root, scale and the Auto pattern when a preset is applied.
inline constexpr const char* kHoldKeyPreference = "preset.holdKey";

struct SoundBrowserSheetInputs {
    // The six chips, in their order; the string-synth models are not offered here.
    static constexpr std::array<OrvaneKit::ResonatorModel, 6> kInstruments{
        OrvaneKit::ResonatorModel::modal,        OrvaneKit::ResonatorModel::sympathetic,
        OrvaneKit::ResonatorModel::string,       OrvaneKit::ResonatorModel::sympQuant,
        OrvaneKit::ResonatorModel::stringReverb, OrvaneKit::ResonatorModel::fmVoice};

    OrvaneKit::OrvaneMode surface = OrvaneKit::OrvaneMode::studio;
    std::string currentLabel;
    // The raw model of the current sound, read whenever the list is built.
    std::function<std::int64_t()> currentModel;
    // The host's user preset names, in its order (read only here).
    std::function<std::vector<std::string>()> userPresets;
    std::function<void(OrvaneKit::ResonatorModel)> onInstrument;
    std::function<void(const OrvaneKit::EasyPreset&)> onPreset;
    std::function<void(const std::string&)> onUserPreset;
    std::function<void(const std::string&)> onDeleteUserPreset;
    std::function<void(const std::string&)> onSave;
    std::function<void()> dismiss;
    // Optional: without it baseline favourites are not listed and a baseline press only dismisses.
    std::function<void(const std::string&, const OrvaneKit::OrvanePresetParams&)> onBaseline;
    std::function<std::map<std::string, std::string>()> userPresetSubtitles;
    // Optional: user presets whose file cannot be used, or lost settings on reading, with the line
    // that says so ("Can't be read: it is a named pipe").
    std::function<std::map<std::string, std::string>()> userPresetProblems;
    std::vector<FXFactoryPresetRow> fxFactoryPresets;
    // Optional: without it an effect row press only dismisses.
    std::function<void(std::int64_t, const std::string&)> onFXFactoryPreset;
    std::function<std::set<std::string>()> fxUserPresets;
    bool hostIsFX = false;
    // Must be given (the presenter always supplies it).
    OrvaneKit::OrvaneFavoritesStore* favorites = nullptr;
    std::vector<OrvaneKit::ResonatorModel> instruments{kInstruments.begin(), kInstruments.end()};
};

// Colours a section title can take (the widgets map them to the theme).
enum class SoundBrowserTint { accent, bloom, inkFaint };

struct SoundBrowserItem {
    enum class Kind {
        header,          // "Presets"/"Sound", the save button, "Done"
        saveRow,         // the name field and "Save" (while open)
        section,         // a PresetSectionHeader: title, note, tint
        instrumentChips, // the adaptive grid of the instruments
        favoritesTitle,  // the FAVORITES title row with its star
        holdKeySwitch,   // KEEP KEY & AUTO
        curatedRow,
        baselineRow,
        fxRow,
        userRow,
        emptyYours,     // "Nothing saved yet. Dial a sound and Save it."
        otherDisclosure // the other edition's title, count and chevron
    };

    Kind kind = Kind::header;
    // section and disclosure
    std::string title;
    std::string note;
    SoundBrowserTint tint = SoundBrowserTint::accent;
    bool expanded = false; // disclosure
    // rows: the card's inputs
    std::string name;
    std::string blurb;
    float heat = 0.0f;
    bool selected = false;
    std::optional<std::string> subtitle;
    std::optional<std::string> problem; // user rows: what is wrong with the stored file
    std::optional<bool> favorite;       // absent: no star
    bool deletable = false;             // user rows
    bool inFavorites = false;           // the row is the favourites section's twin
    // What the row stands for (one of them, by kind).
    const OrvaneKit::EasyPreset* curated = nullptr;
    const OrvaneKit::OrvanePreset* baseline = nullptr;
    const FXFactoryPresetRow* fx = nullptr;
};

class SoundBrowserSheetModel {
public:
    static constexpr const char* kSaveButton = "Save current\u2026";
    static constexpr const char* kSavePlaceholder = "Name this sound\u2026";
    static constexpr const char* kEmptyYours = "Nothing saved yet. Dial a sound and Save it.";
    static constexpr const char* kHoldKeyTitle = "KEEP KEY & AUTO";
    static constexpr const char* kHoldKeyDetail =
        "Presets change the sound only: root, scale and the Auto pattern stay as set";

    // `preferences`: where "preset.holdKey" lives (none: the standard preferences).
    explicit SoundBrowserSheetModel(SoundBrowserSheetInputs inputs,
                                    std::shared_ptr<foundation::PreferenceSuite> preferences = nullptr);
    ~SoundBrowserSheetModel();
    SoundBrowserSheetModel(const SoundBrowserSheetModel&) = delete;
    SoundBrowserSheetModel& operator=(const SoundBrowserSheetModel&) = delete;

    const SoundBrowserSheetInputs& inputs() const { return inputs_; }
    // Told after every change of what the list shows (local state, favourites).
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    // ---- derived lists ----
    std::vector<SoundBrowserItem> items() const;
    std::string title() const;
    // User presets whose edition differs from this one's, and the ones under YOURS.
    std::vector<std::string> otherPluginPresets() const;
    std::vector<std::string> yoursPresets() const;
    bool isChipSelected(OrvaneKit::ResonatorModel model) const;

    // ---- local state ----
    bool showSaveField() const { return showSaveField_; }
    bool showOtherPluginPresets() const { return showOtherPluginPresets_; }
    const std::string& saveNameField() const { return saveNameField_; }
    bool holdKey() const;
    // Save is enabled while the typed name, trimmed of spaces, is not empty.
    bool canSave() const;

    // ---- presses ----
    void pressInstrument(OrvaneKit::ResonatorModel model);
    // A card: its callback (when present), then `dismiss`.
    void pressRow(const SoundBrowserItem& row);
    // A card's star: toggles the favourite in the store; the sheet stays open.
    void toggleFavorite(const SoundBrowserItem& row);
    // A user card's delete button: the host deletes; the sheet stays open.
    void pressDelete(const std::string& name);
    // "Save current…": opens or closes the save row; closing forgets the typed name.
    void pressSaveToggle();
    void setSaveName(std::string text);
    // "Save": `onSave` with the trimmed name, then the field empties and the row closes.
    void pressSave();
    void pressDone();
    void toggleOtherPluginPresets();
    // The switch only writes the preference.
    void setHoldKey(bool on);

    // The sheet was shown: expands the other edition's list when it holds the current sound, and
    // says which row to centre on the next main-queue turn (none when no row has that name).
    std::optional<std::string> appear();

private:
    std::optional<OrvaneKit::OrvaneFavoritesStore::SoundKind> kindOf(const SoundBrowserItem& row) const;
    SoundBrowserItem curatedItem(const OrvaneKit::EasyPreset& preset, bool inFavorites) const;
    SoundBrowserItem baselineItem(const OrvaneKit::OrvanePreset& preset, bool inFavorites) const;
    SoundBrowserItem userItem(const std::string& name, const std::map<std::string, std::string>& subtitles,
                              const std::map<std::string, std::string>& problems, bool inFavorites) const;
    bool isFavorite(OrvaneKit::OrvaneFavoritesStore::SoundKind kind, const std::string& name) const;
    void changed();

    SoundBrowserSheetInputs inputs_;
    std::shared_ptr<foundation::PreferenceSuite> preferences_;
    std::vector<OrvaneKit::EasyPreset> curated_;
    std::function<void()> onChange_;
    foundation::Subscription favoritesSubscription_;
    bool showSaveField_ = false;
    bool showOtherPluginPresets_ = false;
    std::string saveNameField_;
};

} // namespace MirelumeApp
