#pragma once
// The sounds and visualizer skins the user starred, kept across launches in a preference store.
// Observable: a change is published first, then written. Main thread only.
#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/VisualizerSkinID.h"

#include <foundation/PreferenceSuite.h>
#include <foundation/Published.h>

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace OrvaneKit {

class OrvaneFavoritesStore : public foundation::ObservableObject {
public:
    // Where a sound comes from; its raw value prefixes the sound's key ("u:My Pad").
    enum class SoundKind { curated, baseline, user };

    static constexpr const char* kSoundsKey = "orvane.favorites.sounds.v1";
    static constexpr const char* kSkinsKey = "orvane.favorites.skins.v1";

    // Without a store, the shared group suite, else the standard preferences. Both keys are read
    // here only; unknown skin names are dropped.
    explicit OrvaneFavoritesStore(std::shared_ptr<foundation::PreferenceSuite> defaults = nullptr,
                                  bool prunesUserSounds = false);

    foundation::Published<std::set<std::string>> soundKeys{this};
    foundation::Published<std::set<VisualizerSkinID>> skinIDs{this};

    const std::shared_ptr<foundation::PreferenceSuite>& defaults() const { return defaults_; }
    bool prunesUserSounds() const { return prunesUserSounds_; }

    static std::string key(SoundKind kind, std::string_view name);

    bool isFavorite(SoundKind kind, std::string_view name) const;
    void toggle(SoundKind kind, std::string_view name);
    // Forgets favourites of user presets that no longer exist. `existing` must come from a
    // successful listing (OrvanePresetStore::listChecked): an empty list forgets them all.
    void pruneStaleUserSounds(const std::vector<std::string>& existing);

    bool isFavorite(VisualizerSkinID skin) const;
    void toggle(VisualizerSkinID skin);

private:
    void storeSounds();
    void storeSkins();

    std::shared_ptr<foundation::PreferenceSuite> defaults_;
    bool prunesUserSounds_;
};

template <> struct EnumCases<OrvaneFavoritesStore::SoundKind> {
    using K = OrvaneFavoritesStore::SoundKind;
    static constexpr std::array<K, 3> values{K::curated, K::baseline, K::user};
};

constexpr std::string_view rawValue(OrvaneFavoritesStore::SoundKind kind) {
    switch (kind) {
        case OrvaneFavoritesStore::SoundKind::curated:
            return "c";
        case OrvaneFavoritesStore::SoundKind::baseline:
            return "b";
        case OrvaneFavoritesStore::SoundKind::user:
            return "u";
    }
    return "u";
}

} // namespace OrvaneKit
