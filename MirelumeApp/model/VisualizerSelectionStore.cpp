/*
 * Ties the chosen skin to the preferences: the constructor reads the stored value, then a
 * subscription on `selected` writes each later assignment back, so select() needs no storing of
 * its own. With null preferences the skin starts as cloud and lives in memory only.
 */
#include "model/VisualizerSelectionStore.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace MirelumeApp {

using OrvaneKit::VisualizerSkinID;

VisualizerSkinID VisualizerSelectionStore::restore(const foundation::PreferenceSuite* defaults) {
    if (!defaults) return VisualizerSkinID::cloud;
    const auto stored = defaults->string(kSelectedKey);
    if (!stored) return VisualizerSkinID::cloud;
    return OrvaneKit::fromRaw<VisualizerSkinID>(std::string_view(*stored)).value_or(VisualizerSkinID::cloud);
}

// `selected` is declared before `defaults_`, so restore() reads the parameter before it is moved
// from. With the declarations swapped, restore() would get a null pointer and the stored skin
// would be ignored.
VisualizerSelectionStore::VisualizerSelectionStore(std::shared_ptr<foundation::PreferenceSuite> defaults,
                                                   ObsidianBloomGate obsidianBloomSupported)
    : selected(this, restore(defaults.get())), defaults_(std::move(defaults)),
      obsidianBloomSupported_(std::move(obsidianBloomSupported)) {
    // The first delivery is the restored value, which is not written back.
    persisting_ = selected.subscribe(
        [this](const VisualizerSkinID& skin) {
            if (defaults_) defaults_->set(kSelectedKey, std::string(OrvaneKit::rawValue(skin)));
        },
        foundation::SubscribeOptions{.dropFirst = 1});
}

bool VisualizerSelectionStore::select(VisualizerSkinID skin) {
    selected.set(skin);
    return true;
}

std::vector<OrvaneKit::VisualizerSkinInfo> VisualizerSelectionStore::visibleSkins() const {
    const bool unimplemented = showsUnimplemented.get();
    const auto& extra = additionallyVisible.get();
    std::vector<OrvaneKit::VisualizerSkinInfo> rows;
    for (const auto& row : OrvaneKit::VisualizerCatalog::all()) {
        if (!row.implemented && !unimplemented && !extra.contains(row.id)) continue;
        // The gate has the last word: additionallyVisible cannot bring this skin back.
        if (row.id == VisualizerSkinID::obsidianBloom && obsidianBloomSupported_ &&
            !obsidianBloomSupported_())
            continue;
        rows.push_back(row);
    }
    return rows;
}

} // namespace MirelumeApp
