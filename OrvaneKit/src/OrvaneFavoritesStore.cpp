/*
 * Keeps the favorite sounds and skins as two published sets, each mirrored to a list of strings in
 * the preferences. The constructor loads both lists. A change then copies the current set, edits
 * the copy, publishes it and writes the whole list back, so storage follows what was published.
 */
#include "OrvaneKit/OrvaneFavoritesStore.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace OrvaneKit {

namespace {

std::shared_ptr<foundation::PreferenceSuite> sharedSuite() {
    // The suite shared by the group is preferred, and the standard one serves when it cannot be
    // opened.
    if (auto group = foundation::PreferenceSuite::open(foundation::PreferenceSuite::kGroupSuite)) {
        return group;
    }
    return foundation::PreferenceSuite::standard();
}

} // namespace

OrvaneFavoritesStore::OrvaneFavoritesStore(std::shared_ptr<foundation::PreferenceSuite> defaults,
                                           bool prunesUserSounds)
    : defaults_(defaults ? std::move(defaults) : sharedSuite()), prunesUserSounds_(prunesUserSounds) {
    if (const auto sounds = defaults_->strings(kSoundsKey)) {
        soundKeys.set(std::set<std::string>(sounds->begin(), sounds->end()));
    }
    if (const auto skins = defaults_->strings(kSkinsKey)) {
        std::set<VisualizerSkinID> known;
        for (const std::string& raw : *skins) {
            // A stored name that matches no skin is skipped on loading, and it disappears from
            // storage the next time storeSkins writes the list.
            if (const auto skin = fromRaw<VisualizerSkinID>(std::string_view(raw))) {
                known.insert(*skin);
            }
        }
        skinIDs.set(std::move(known));
    }
}

std::string OrvaneFavoritesStore::key(SoundKind kind, std::string_view name) {
    // The kind goes in front so that equal names of different kinds stay apart.
    // pruneStaleUserSounds looks for the prefix "u:", so the raw value of SoundKind::user must
    // remain "u".
    std::string k(rawValue(kind));
    k += ':';
    k += name;
    return k;
}

bool OrvaneFavoritesStore::isFavorite(SoundKind kind, std::string_view name) const {
    return soundKeys.get().contains(key(kind, name));
}

void OrvaneFavoritesStore::toggle(SoundKind kind, std::string_view name) {
    const std::string k = key(kind, name);
    std::set<std::string> keys = soundKeys.get();
    // The erase doubles as the membership test: a count of 0 means the sound was no favorite and
    // is to be added.
    if (keys.erase(k) == 0) {
        // An insertion publishes the unchanged set first (the removal that found nothing).
        soundKeys.set(keys);
        keys.insert(k);
    }
    soundKeys.set(std::move(keys));
    storeSounds();
}

void OrvaneFavoritesStore::pruneStaleUserSounds(const std::vector<std::string>& existing) {
    if (!prunesUserSounds_) {
        return;
    }
    std::set<std::string> keep;
    for (const std::string& name : existing) {
        keep.insert(key(SoundKind::user, name));
    }
    std::set<std::string> keys = soundKeys.get();
    // With "u:A" and "u:B" stored and only A existing, "u:B" goes. Keys of other kinds are never
    // touched, but an empty list of existing sounds removes every user key.
    const auto removed = std::erase_if(
        keys, [&keep](const std::string& k) { return k.starts_with("u:") && !keep.contains(k); });
    // Without a removal nothing is published or written, so observers are not woken for an
    // unchanged set.
    if (removed == 0) {
        return;
    }
    soundKeys.set(std::move(keys));
    storeSounds();
}

bool OrvaneFavoritesStore::isFavorite(VisualizerSkinID skin) const { return skinIDs.get().contains(skin); }

void OrvaneFavoritesStore::toggle(VisualizerSkinID skin) {
    std::set<VisualizerSkinID> skins = skinIDs.get();
    if (skins.erase(skin) == 0) {
        // Publishes twice on an insertion, as the toggle for sounds does.
        skinIDs.set(skins);
        skins.insert(skin);
    }
    skinIDs.set(std::move(skins));
    storeSkins();
}

void OrvaneFavoritesStore::storeSounds() {
    nlohmann::json array = nlohmann::json::array();
    for (const std::string& k : soundKeys.get()) {
        array.push_back(k);
    }
    defaults_->set(kSoundsKey, std::move(array));
}

void OrvaneFavoritesStore::storeSkins() {
    nlohmann::json array = nlohmann::json::array();
    for (VisualizerSkinID skin : skinIDs.get()) {
        // The name is stored, not the enum's number, because the constructor reads skins back by
        // name.
        array.push_back(std::string(rawValue(skin)));
    }
    defaults_->set(kSkinsKey, std::move(array));
}

} // namespace OrvaneKit
