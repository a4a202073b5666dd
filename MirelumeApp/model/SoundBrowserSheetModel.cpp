/*
 * Builds the sheet's list from the host's callbacks and turns presses back into callbacks. items()
 * caches nothing: a call asks the callbacks and the favourites store anew, so its result is a
 * snapshot that goes stale once something changes. Two local flags shape it besides the inputs:
 * whether the save row is open and whether the other edition's list is expanded. Methods that
 * alter them end in changed(), and the favourites subscription leads there too, as the signal to
 * read items() again. Rows carry pointers into presets held elsewhere, partly in this model, so
 * they must not outlive it.
 */
#include "model/SoundBrowserSheetModel.h"

#include "model/SoundBrowserRules.h"

#include "OrvaneKit/OrvaneFactoryPresets.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace MirelumeApp {

using OrvaneKit::EasyPreset;
using OrvaneKit::OrvaneFavoritesStore;
using OrvaneKit::OrvanePreset;
using ItemKind = SoundBrowserItem::Kind;
using SoundKind = OrvaneFavoritesStore::SoundKind;

namespace {

// The cast through unsigned char matters: toupper is undefined for negative values, which a plain
// char can hold for bytes above 0x7F.
std::string capitals(std::string text) {
    // Group names are ASCII; other bytes stay as they are.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

SoundBrowserItem section(std::string title, std::string note, SoundBrowserTint tint) {
    SoundBrowserItem item;
    item.kind = ItemKind::section;
    item.title = std::move(title);
    item.note = std::move(note);
    item.tint = tint;
    return item;
}

SoundBrowserItem plain(ItemKind kind) {
    SoundBrowserItem item;
    item.kind = kind;
    return item;
}

} // namespace

// curated_ is the model's own copy because favourite rows store the addresses of its elements;
// changing the vector later would invalidate rows already handed out.
SoundBrowserSheetModel::SoundBrowserSheetModel(SoundBrowserSheetInputs inputs,
                                               std::shared_ptr<foundation::PreferenceSuite> preferences)
    : inputs_(std::move(inputs)),
      preferences_(preferences ? std::move(preferences) : foundation::PreferenceSuite::standard()),
      curated_(EasyPreset::curated()) {
    if (inputs_.favorites) {
        // dropFirst skips the value delivered on subscribing, so construction does not call
        // changed(), and dropRepeats leaves out a publication with the same key set. The callback
        // captures this, hence the cancel in the destructor.
        favoritesSubscription_ = inputs_.favorites->soundKeys.subscribe(
            [this](const std::set<std::string>&) { changed(); },
            foundation::SubscribeOptions{.dropFirst = 1, .dropRepeats = true});
    }
}

SoundBrowserSheetModel::~SoundBrowserSheetModel() { favoritesSubscription_.cancel(); }

void SoundBrowserSheetModel::changed() {
    if (onChange_) onChange_();
}

std::string SoundBrowserSheetModel::title() const {
    return inputs_.surface == OrvaneKit::OrvaneMode::studio ? "Presets" : "Sound";
}

// Without a store the answer is false, so a card's favorite holds false rather than being absent,
// and toggleFavorite() does nothing.
bool SoundBrowserSheetModel::isFavorite(SoundKind kind, const std::string& name) const {
    return inputs_.favorites && inputs_.favorites->isFavorite(kind, name);
}

// A name belongs to the other edition when its membership in the effect set disagrees with
// hostIsFX. In the effect (true) a name outside the set gives false != true and is listed; in the
// instrument (false) a name inside the set is. Without fxUserPresets the set is empty, so the
// instrument lists nothing here and the effect lists every name.
std::vector<std::string> SoundBrowserSheetModel::otherPluginPresets() const {
    std::vector<std::string> names;
    if (!inputs_.userPresets) return names;
    const auto fx = inputs_.fxUserPresets ? inputs_.fxUserPresets() : std::set<std::string>{};
    for (const auto& name : inputs_.userPresets())
        if (fx.contains(name) != inputs_.hostIsFX) names.push_back(name);
    return names;
}

// The complement of otherPluginPresets(): the same test with == keeps the names that one drops, in
// the host's order.
std::vector<std::string> SoundBrowserSheetModel::yoursPresets() const {
    std::vector<std::string> names;
    if (!inputs_.userPresets) return names;
    const auto fx = inputs_.fxUserPresets ? inputs_.fxUserPresets() : std::set<std::string>{};
    for (const auto& name : inputs_.userPresets())
        if (fx.contains(name) == inputs_.hostIsFX) names.push_back(name);
    return names;
}

// Compares raw numbers, so a current model that is not among the chips leaves them all unselected,
// as does a missing callback.
bool SoundBrowserSheetModel::isChipSelected(OrvaneKit::ResonatorModel model) const {
    return inputs_.currentModel && inputs_.currentModel() == OrvaneKit::rawValue(model);
}

// The item keeps the address of preset, so the reference must point at storage that lives as long
// as the item.
SoundBrowserItem SoundBrowserSheetModel::curatedItem(const EasyPreset& preset, bool inFavorites) const {
    SoundBrowserItem item = plain(ItemKind::curatedRow);
    item.name = preset.name;
    item.blurb = preset.blurb;
    item.heat = SoundBrowserRules::heat(preset.params);
    item.selected = preset.name == inputs_.currentLabel;
    item.favorite = isFavorite(SoundKind::curated, preset.name);
    item.inFavorites = inFavorites;
    item.curated = &preset;
    return item;
}

// The address rule of curatedItem() holds here too: pressRow() later reads the name and the
// parameters through this pointer.
SoundBrowserItem SoundBrowserSheetModel::baselineItem(const OrvanePreset& preset, bool inFavorites) const {
    SoundBrowserItem item = plain(ItemKind::baselineRow);
    item.name = preset.name;
    item.heat = SoundBrowserRules::heat(preset.params);
    item.selected = preset.name == inputs_.currentLabel;
    item.subtitle = SoundBrowserRules::paramSubtitle(preset.params);
    item.favorite = isFavorite(SoundKind::baseline, preset.name);
    item.inFavorites = inFavorites;
    item.baseline = &preset;
    return item;
}

SoundBrowserItem SoundBrowserSheetModel::userItem(const std::string& name,
                                                  const std::map<std::string, std::string>& subtitles,
                                                  const std::map<std::string, std::string>& problems,
                                                  bool inFavorites) const {
    SoundBrowserItem item = plain(ItemKind::userRow);
    item.name = name;
    item.selected = name == inputs_.currentLabel;
    // Outside the studio the subtitle stays absent even if the host has one. The heat stays at 0
    // on every surface, since no parameters are known here.
    if (inputs_.surface == OrvaneKit::OrvaneMode::studio) {
        if (const auto it = subtitles.find(name); it != subtitles.end()) item.subtitle = it->second;
    }
    // What is wrong with the stored file shows on every surface: it explains a row that loads
    // nothing, or a sound that lost some of its settings.
    if (const auto it = problems.find(name); it != problems.end()) item.problem = it->second;
    item.deletable = true;
    item.favorite = isFavorite(SoundKind::user, name);
    item.inFavorites = inFavorites;
    return item;
}

std::vector<SoundBrowserItem> SoundBrowserSheetModel::items() const {
    std::vector<SoundBrowserItem> list;
    list.push_back(plain(ItemKind::header));
    if (showSaveField_) list.push_back(plain(ItemKind::saveRow));
    list.push_back(section("INSTRUMENT", "\u00B7 flips the engine only", SoundBrowserTint::accent));
    list.push_back(plain(ItemKind::instrumentChips));

    // Read once and used for both FAVORITES and YOURS, so the two sections are built from the same
    // names.
    const auto users = inputs_.userPresets ? inputs_.userPresets() : std::vector<std::string>{};
    const auto subtitles =
        inputs_.userPresetSubtitles ? inputs_.userPresetSubtitles() : std::map<std::string, std::string>{};
    const auto problems =
        inputs_.userPresetProblems ? inputs_.userPresetProblems() : std::map<std::string, std::string>{};

    // FAVORITES: curated, then baselines (only with a baseline callback), then the user's.
    std::vector<SoundBrowserItem> favourites;
    for (const auto& preset : curated_)
        if (isFavorite(SoundKind::curated, preset.name)) favourites.push_back(curatedItem(preset, true));
    // Without onBaseline a favourite baseline is left out here, though the studio's BASELINES
    // section below still lists it.
    if (inputs_.onBaseline) {
        for (const auto& preset : OrvaneKit::OrvaneFactoryPresets::all())
            if (isFavorite(SoundKind::baseline, preset.name))
                favourites.push_back(baselineItem(preset, true));
    }
    // There is no edition test here: a favourite saved in the other edition shows among the
    // favourites even while its own list is collapsed.
    for (const auto& name : users)
        if (isFavorite(SoundKind::user, name))
            favourites.push_back(userItem(name, subtitles, problems, true));
    if (!favourites.empty()) {
        list.push_back(plain(ItemKind::favoritesTitle));
        for (auto& item : favourites) list.push_back(std::move(item));
    }

    if (inputs_.surface == OrvaneKit::OrvaneMode::studio) {
        list.push_back(section("BASELINES", "\u00B7 engineering start points", SoundBrowserTint::accent));
        // A favourite baseline is listed a second time here; inFavorites is what tells the two
        // rows apart, since their names are equal.
        for (const auto& preset : OrvaneKit::OrvaneFactoryPresets::all())
            list.push_back(baselineItem(preset, false));
    }

    list.push_back(plain(ItemKind::holdKeySwitch));

    if (!inputs_.fxFactoryPresets.empty()) {
        // Must stay a reference to the stored vector: item.fx takes the address of its elements,
        // and a local copy would leave those pointers dangling on return.
        const auto& rows = inputs_.fxFactoryPresets;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& row = rows[i];
            // A group's title stands before its first row only.
            const auto first = std::find_if(
                rows.begin(), rows.end(), [&](const FXFactoryPresetRow& r) { return r.group == row.group; });
            // The row is its group's first if the two bank indices agree, so indices must be
            // distinct or the title would repeat. With groups A, B, A the titles stand before rows
            // 1 and 2 only, and the third row, though in A, falls under B's title; rows of one
            // group therefore need to be adjacent.
            if (first != rows.end() && first->index == row.index) {
                if (row.group.empty())
                    list.push_back(section("FACTORY", "\u00B7 FX presets \u2014 routing, engine mode, pitch",
                                           SoundBrowserTint::accent));
                else
                    list.push_back(section(capitals(row.group), "", SoundBrowserTint::accent));
            }
            SoundBrowserItem item = plain(ItemKind::fxRow);
            item.name = row.name;
            item.heat = row.heat;
            item.selected = row.name == inputs_.currentLabel;
            item.subtitle = row.subtitle;
            item.fx = &row;
            list.push_back(std::move(item));
        }
    } else {
        // The curated groups appear only when the host gives no effect presets. Curated favourites
        // are listed above in either case.
        for (const auto& group : EasyPreset::groups()) {
            list.push_back(section(capitals(group.name), "", SoundBrowserTint::accent));
            for (const auto& preset : group.presets) list.push_back(curatedItem(preset, false));
        }
    }

    list.push_back(section("YOURS", "", SoundBrowserTint::bloom));
    const auto fx = inputs_.fxUserPresets ? inputs_.fxUserPresets() : std::set<std::string>{};
    std::vector<std::string> other;
    bool anyYours = false;
    for (const auto& name : users) {
        // The same split as yoursPresets() and otherPluginPresets(), done in one pass over the
        // names read earlier; the three tests must stay in step.
        if (fx.contains(name) == inputs_.hostIsFX) {
            list.push_back(userItem(name, subtitles, problems, false));
            anyYours = true;
        } else {
            other.push_back(name);
        }
    }
    // Only this edition's sounds count, so the empty note can stand directly above a disclosure
    // that does hold names.
    if (!anyYours) list.push_back(plain(ItemKind::emptyYours));
    if (!other.empty()) {
        SoundBrowserItem disclosure = plain(ItemKind::otherDisclosure);
        disclosure.title = inputs_.hostIsFX ? "SAVED IN THE INSTRUMENT" : "SAVED IN THE FX PLUGIN";
        disclosure.note = "\u00B7 " + std::to_string(other.size());
        disclosure.tint = SoundBrowserTint::inkFaint;
        // While collapsed, the title and its count are listed but the rows are not in the list at
        // all.
        disclosure.expanded = showOtherPluginPresets_;
        list.push_back(std::move(disclosure));
        if (showOtherPluginPresets_)
            for (const auto& name : other) list.push_back(userItem(name, subtitles, problems, false));
    }
    return list;
}

bool SoundBrowserSheetModel::holdKey() const {
    return preferences_->boolean(kHoldKeyPreference).value_or(false);
}

// Uses the same trimming as pressSave(), so a name of spaces alone disables the button and would
// also be refused there.
bool SoundBrowserSheetModel::canSave() const {
    return !SoundBrowserRules::trimSpaces(saveNameField_).empty();
}

void SoundBrowserSheetModel::pressInstrument(OrvaneKit::ResonatorModel model) {
    if (inputs_.onInstrument) inputs_.onInstrument(model);
    if (inputs_.dismiss) inputs_.dismiss();
}

// A card whose callback is missing still dismisses the sheet, while an item that is not a card
// returns early and leaves it open.
void SoundBrowserSheetModel::pressRow(const SoundBrowserItem& row) {
    switch (row.kind) {
        case ItemKind::curatedRow:
            if (row.curated && inputs_.onPreset) inputs_.onPreset(*row.curated);
            break;
        case ItemKind::baselineRow:
            if (row.baseline && inputs_.onBaseline)
                inputs_.onBaseline(row.baseline->name, row.baseline->params);
            break;
        case ItemKind::fxRow:
            if (row.fx && inputs_.onFXFactoryPreset) inputs_.onFXFactoryPreset(row.fx->index, row.fx->name);
            break;
        case ItemKind::userRow:
            if (inputs_.onUserPreset) inputs_.onUserPreset(row.name);
            break;
        default:
            return; // not a card
    }
    if (inputs_.dismiss) inputs_.dismiss();
}

std::optional<SoundKind> SoundBrowserSheetModel::kindOf(const SoundBrowserItem& row) const {
    switch (row.kind) {
        case ItemKind::curatedRow:
            return SoundKind::curated;
        case ItemKind::baselineRow:
            return SoundKind::baseline;
        case ItemKind::userRow:
            return SoundKind::user;
        default:
            return std::nullopt; // effect rows have no favourite
    }
}

void SoundBrowserSheetModel::toggleFavorite(const SoundBrowserItem& row) {
    const auto kind = kindOf(row);
    if (!kind || !inputs_.favorites) return;
    // The store publishes the change; the subscription tells the view.
    inputs_.favorites->toggle(*kind, row.name);
}

void SoundBrowserSheetModel::pressDelete(const std::string& name) {
    if (inputs_.onDeleteUserPreset) inputs_.onDeleteUserPreset(name);
}

// The name is cleared before changed() runs, so a view that reads the field in its callback does
// not see the old text.
void SoundBrowserSheetModel::pressSaveToggle() {
    showSaveField_ = !showSaveField_;
    if (!showSaveField_) saveNameField_.clear();
    changed();
}

// Does not call changed(): items() does not depend on the typed text, so canSave() has to be asked
// again after typing.
void SoundBrowserSheetModel::setSaveName(std::string text) { saveNameField_ = std::move(text); }

// A blank name returns with the row still open and the text kept. Otherwise the trimmed copy is
// passed on, and the row closes even without an onSave callback.
void SoundBrowserSheetModel::pressSave() {
    const std::string name = SoundBrowserRules::trimSpaces(saveNameField_);
    if (name.empty()) return;
    if (inputs_.onSave) inputs_.onSave(name);
    saveNameField_.clear();
    showSaveField_ = false;
    changed();
}

void SoundBrowserSheetModel::pressDone() {
    if (inputs_.dismiss) inputs_.dismiss();
}

void SoundBrowserSheetModel::toggleOtherPluginPresets() {
    showOtherPluginPresets_ = !showOtherPluginPresets_;
    changed();
}

void SoundBrowserSheetModel::setHoldKey(bool on) { preferences_->set(kHoldKeyPreference, on); }

std::optional<std::string> SoundBrowserSheetModel::appear() {
    const auto other = otherPluginPresets();
    // Expanding has to come before the search below, because items() leaves out the other
    // edition's rows while they are collapsed.
    if (std::find(other.begin(), other.end(), inputs_.currentLabel) != other.end() &&
        !showOtherPluginPresets_) {
        showOtherPluginPresets_ = true;
        changed();
    }
    // Only cards are compared: other items leave their name empty and would match an empty
    // currentLabel. The first match in list order wins, so a favourite's twin is met before the
    // row in its own section.
    for (const auto& item : items()) {
        switch (item.kind) {
            case ItemKind::curatedRow:
            case ItemKind::baselineRow:
            case ItemKind::fxRow:
            case ItemKind::userRow:
                if (item.name == inputs_.currentLabel) return item.name;
                break;
            default:
                break;
        }
    }
    return std::nullopt;
}

} // namespace MirelumeApp
