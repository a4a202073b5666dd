/*
 * Builds the picker's groups from the selection store and the favourites at each groups() call,
 * and sends taps back to those same stores. No row is cached, so after tapRow or tapStar the marks
 * change only in the next groups() result. The hi-res switch is the exception: its state is copied
 * once at construction and then follows setHiResOn. The stores and the setting are held by
 * reference and must outlive the model.
 */
#include "model/VisualizerPickerModel.h"

#include <utility>

namespace MirelumeApp {

using OrvaneKit::VisualizerSkinID;

std::string VisualizerPickerRow::starAccessibleLabel() const {
    return favorite ? "Remove " + title + " from favorites" : "Add " + title + " to favorites";
}

VisualizerPickerModel::VisualizerPickerModel(
    VisualizerSelectionStore& store, OrvaneKit::OrvaneFavoritesStore& favorites, VizHiResSetting& hiRes,
    VisualizerSelectionStore::ObsidianBloomGate obsidianBloomSupported, std::function<void()> dismiss,
    bool hasRecordRow)
    : store_(store), favorites_(favorites), hiRes_(hiRes),
      obsidianBloomSupported_(std::move(obsidianBloomSupported)), dismiss_(std::move(dismiss)),
      hasRecordRow_(hasRecordRow), hiResOn_(hiRes.isEnabled()) {}

bool VisualizerPickerModel::obsidianSupported() const {
    return !obsidianBloomSupported_ || obsidianBloomSupported_();
}

VisualizerPickerRow VisualizerPickerModel::row(const OrvaneKit::VisualizerSkinInfo& info) const {
    VisualizerPickerRow r;
    r.skin = info.id;
    r.title = info.title;
    r.blurb = info.blurb;
    r.previewPalette = info.previewPalette;
    r.wip = !info.implemented && !store_.additionallyVisible.get().contains(info.id);
    r.favorite = favorites_.isFavorite(info.id);
    r.selected = store_.selected.get() == info.id;
    return r;
}

std::vector<VisualizerPickerGroup> VisualizerPickerModel::groups() const {
    std::vector<VisualizerPickerGroup> result;
    VisualizerPickerGroup favourites{kFavoritesTitle, "star.fill", {}};
    // visibleSkins() has already applied the obsidian gate, so only the catalogue sections below
    // need a check of their own.
    for (const auto& info : store_.visibleSkins()) {
        if (favorites_.isFavorite(info.id)) favourites.rows.push_back(row(info));
    }
    if (!favourites.rows.empty()) result.push_back(std::move(favourites));

    const bool obsidian = obsidianSupported();
    // The sections are built without regard to favourites, so a favourite can appear in both
    // places and a skin id is not unique across groups.
    for (const auto& section : OrvaneKit::VisualizerCatalog::sections(store_.showsUnimplemented.get(),
                                                                      store_.additionallyVisible.get())) {
        VisualizerPickerGroup group{section.title, "", {}};
        for (const auto& info : section.skins) {
            if (info.id == VisualizerSkinID::obsidianBloom && !obsidian) continue;
            group.rows.push_back(row(info));
        }
        if (!group.rows.empty()) result.push_back(std::move(group));
    }
    return result;
}

void VisualizerPickerModel::tapRow(VisualizerSkinID skin) {
    store_.select(skin);
    // Dismissing comes last, so the callback already finds the new skin selected.
    if (dismiss_) dismiss_();
}

void VisualizerPickerModel::tapStar(VisualizerSkinID skin) { favorites_.toggle(skin); }

void VisualizerPickerModel::tapDone() {
    if (dismiss_) dismiss_();
}

void VisualizerPickerModel::setHiResOn(bool on) {
    // A repeated value stops here and writes nothing.
    if (on == hiResOn_) return;
    hiResOn_ = on;
    hiRes_.setEnabled(on);
}

} // namespace MirelumeApp
