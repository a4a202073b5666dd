#include "model/PresetBrowserModel.h"

#include "model/SoundBrowserRules.h"

#include "OrvaneKit/CloudModesDistribution.h"

#include <iostream>
#include <utility>

namespace MirelumeApp {

using OrvaneKit::OrvanePresetParams;

namespace {

// A typed name is the user's text: its control characters must not break the report's one line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

std::string joined(const std::vector<std::string>& keys) {
    std::string text;
    for (const auto& key : keys) text += (text.empty() ? "" : ", ") + key;
    return text;
}

} // namespace

PresetBrowserModel::PresetBrowserModel(PresetBrowserInputs inputs, PresetBrowserSetup setup)
    : inputs_(std::move(inputs)), prefs_(setup.standardDefaults ? std::move(setup.standardDefaults)
                                                                : foundation::PreferenceSuite::standard()),
      errors_(setup.errors ? setup.errors : &std::cerr) {}

SoundBrowserSheetInputs PresetBrowserModel::sheetInputs() {
    SoundBrowserSheetInputs s;
    s.surface = OrvaneKit::OrvaneMode::studio;
    s.currentLabel = inputs_.currentLabel;
    s.currentModel = [this] { return inputs_.patch.params.get().resonatorModel; };
    s.userPresets = [this] { return userNames.get(); };
    s.onInstrument = [this](OrvaneKit::ResonatorModel m) { switchInstrument(m); };
    s.onPreset = [this](const OrvaneKit::EasyPreset& p) { applyCurated(p); };
    s.onUserPreset = [this](const std::string& name) { applyUserPreset(name); };
    s.onDeleteUserPreset = [this](const std::string& name) { deleteUserPreset(name); };
    s.onSave = [this](const std::string& name) { saveUserPreset(name); };
    s.dismiss = [this] { dismiss(); };
    s.onBaseline = [this](const std::string& name, const OrvanePresetParams& p) { applyBaseline(name, p); };
    s.userPresetSubtitles = [this] { return userSubtitles.get(); };
    s.userPresetProblems = [this] { return userProblems.get(); };
    s.fxFactoryPresets = inputs_.fxFactoryPresets;
    s.onFXFactoryPreset = inputs_.onFXFactoryPreset;
    s.fxUserPresets = [this] { return fxUserNames.get(); };
    s.hostIsFX = hostIsFX();
    s.favorites = &inputs_.favorites;
    s.instruments.assign(SoundBrowserSheetInputs::kInstruments.begin(),
                         SoundBrowserSheetInputs::kInstruments.end());
    return s;
}

void PresetBrowserModel::refresh() {
    auto listed = inputs_.store.listChecked();
    std::vector<std::string> names;
    if (listed) {
        names = std::move(*listed);
        // Only a listing that succeeded may forget favourites: a folder that could not be read
        // lists nothing and would drop every user favourite for good.
        inputs_.favorites.pruneStaleUserSounds(names);
    }
    std::map<std::string, std::string> subtitles;
    std::map<std::string, std::string> problems;
    std::set<std::string> fx;
    for (const auto& name : names) {
        std::vector<std::string> ignored;
        const auto loaded = inputs_.store.load(name, &ignored);
        if (!loaded) {
            // Listed, without summary or edition, saying why. A file that vanished since the
            // listing is simply gone by the next refresh.
            if (loaded.error().presetError != OrvaneKit::OrvanePresetError::notFound) {
                problems[name] = kUnreadablePrefix + loaded.error().message;
                if (reported_[name] != problems[name]) {
                    reported_[name] = problems[name];
                    report("preset \"" + oneLine(name) +
                           "\" cannot be read: " + oneLine(loaded.error().message));
                }
            }
            continue;
        }
        subtitles[name] = SoundBrowserRules::paramSubtitle(*loaded);
        if (!ignored.empty()) problems[name] = kIgnoredPrefix + joined(ignored);
        if (loaded->fxInput) fx.insert(name);
    }
    // A file mended since is told again should it break again.
    std::erase_if(reported_, [&problems](const auto& entry) { return !problems.contains(entry.first); });
    userNames.set(std::move(names));
    userSubtitles.set(std::move(subtitles));
    userProblems.set(std::move(problems));
    fxUserNames.set(std::move(fx));
}

void PresetBrowserModel::report(const std::string& line) {
    *errors_ << "Mirelume: " << line << '\n';
    errors_->flush();
}

void PresetBrowserModel::applyToEngineAndPatch(const OrvanePresetParams& params) {
    OrvaneKit::OrvanePatch::apply(params, inputs_.engine, OrvaneKit::CloudModesDistribution::engineVisible(),
                                  OrvaneKit::CloudModesDistribution::tapeVisible());
    inputs_.patch.params.set(params);
}

void PresetBrowserModel::applied(const OrvanePresetParams& params) {
    if (inputs_.onApplied) inputs_.onApplied(params);
}

void PresetBrowserModel::labelChanged(const std::string& name) {
    if (inputs_.onLabelChanged) inputs_.onLabelChanged(name);
}

void PresetBrowserModel::switchInstrument(OrvaneKit::ResonatorModel model) {
    inputs_.engine.setResonatorModel(model);
    inputs_.patch.edit([&](OrvanePresetParams& p) { p.resonatorModel = OrvaneKit::rawValue(model); });
    applied(inputs_.patch.params.get());
    labelChanged(std::string(OrvaneKit::displayName(model)));
}

void PresetBrowserModel::applyCurated(const OrvaneKit::EasyPreset& preset) {
    applyToEngineAndPatch(preset.params);
    applied(preset.params);
    // Read at this moment: the switch may have changed since the sheet opened.
    if (!prefs_->boolean(kHoldKeyPreference).value_or(false) && inputs_.onScaleSync)
        inputs_.onScaleSync(preset.scale, preset.baseNote);
    labelChanged(preset.name);
}

void PresetBrowserModel::applyBaseline(const std::string& name, const OrvanePresetParams& params) {
    applyToEngineAndPatch(params);
    applied(params);
    labelChanged(name);
}

void PresetBrowserModel::applyUserPreset(const std::string& name) {
    std::vector<std::string> ignored;
    auto loaded = inputs_.store.load(name, &ignored);
    if (!loaded) {
        // The sound stays as it is; the row already shows why.
        report("preset \"" + oneLine(name) + "\" cannot be read: " + oneLine(loaded.error().message));
        return;
    }
    if (!ignored.empty())
        report("preset \"" + oneLine(name) +
               "\" loaded without the settings it held in a form that was ignored: " + joined(ignored));
    OrvanePresetParams params = std::move(*loaded);
    // The current patch never holds an effect-input routing: the effect edition takes it apart.
    const auto routing = params.fxInput;
    params.fxInput.reset();
    applyToEngineAndPatch(params);
    if (routing && inputs_.onFXInputLoaded) inputs_.onFXInputLoaded(*routing);
    applied(params);
    labelChanged(name);
}

void PresetBrowserModel::deleteUserPreset(const std::string& name) {
    (void)inputs_.store.remove(name); // a failed delete leaves the file; the list shows it again
    refresh();
}

void PresetBrowserModel::saveUserPreset(const std::string& name) {
    OrvanePresetParams params = inputs_.patch.params.get();
    if (inputs_.fxInputForSave)
        params.fxInput = inputs_.fxInputForSave();
    else
        params.fxInput.reset();
    const auto saved = inputs_.store.save(params, name);
    if (saved) {
        labelChanged(name);
    } else {
        // Renaming the sound would mark it as stored; keep the label and say why.
        report("could not save preset \"" + oneLine(name) + "\": " + oneLine(saved.error().message));
    }
    refresh();
}

void PresetBrowserModel::dismiss() {
    if (inputs_.setPresented) inputs_.setPresented(false);
}

} // namespace MirelumeApp
