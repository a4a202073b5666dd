/*
 * Keeps four user-defined scales in the preference suite and supplies their intervals, falling
 * back to built-in sets. sanitize is the gate for values that are saved, read back or taken from a
 * preset: results are sorted, free of duplicates, within 0 to 11, and contain 0 plus at least one
 * other interval. customSlot decides whether a scale is one of the four.
 */
#include "OrvaneKit/CustomScaleStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace OrvaneKit {

// One fallback per slot, already in the form sanitize produces, so they are returned without
// passing through it.
const std::array<std::vector<std::int64_t>, 4>& CustomScaleStore::defaultSets() {
    static const std::array<std::vector<std::int64_t>, 4> sets{{
        {0, 2, 4, 7, 11},
        {0, 3, 7, 10},
        {0, 2, 7, 9},
        {0, 1, 3, 7, 8},
    }};
    return sets;
}

// A null suite selects the standard one, so defaults_ is not left with the null that was passed.
CustomScaleStore::CustomScaleStore(std::shared_ptr<foundation::PreferenceSuite> defaults)
    : defaults_(defaults ? std::move(defaults) : foundation::PreferenceSuite::standard()) {}

std::optional<std::vector<std::int64_t>> CustomScaleStore::sanitize(const std::vector<std::int64_t>& values) {
    std::vector<std::int64_t> kept;
    for (std::int64_t v : values) {
        if (v >= 0 && v <= 11) {
            kept.push_back(v);
        }
    }
    if (kept.empty()) {
        return std::nullopt;
    }
    // The root is added even if the input lacks it: {7, 14, 3, 7} becomes {0, 3, 7}, and {5}
    // becomes {0, 5}. {0} or {12} leaves fewer than two intervals and gives nullopt.
    kept.push_back(0);
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    if (kept.size() < 2) {
        return std::nullopt;
    }
    return kept;
}

// Slots count from 0 but keys from 1, so slot 0 is stored as scale.custom.1. Changing this would
// orphan saved scales.
std::string CustomScaleStore::key(int slot) { return "scale.custom." + std::to_string(slot + 1); }

std::vector<std::int64_t> CustomScaleStore::intervals(std::int64_t slot) const {
    if (slot < 0 || slot > 3) {
        return defaultSets()[0];
    }
    const int s = static_cast<int>(slot);
    if (const auto stored = defaults_->integers(key(s))) {
        // Stored values are cleaned again on reading; a missing or unusable entry falls back to
        // the slot's default.
        if (auto cleaned = sanitize(*stored)) {
            return std::move(*cleaned);
        }
    }
    return defaultSets()[static_cast<std::size_t>(s)];
}

std::optional<std::vector<std::int64_t>> CustomScaleStore::intervals(GlissScale scale) const {
    const auto slot = customSlot(scale);
    return slot ? std::optional<std::vector<std::int64_t>>(intervals(*slot)) : std::nullopt;
}

void CustomScaleStore::save(const std::vector<std::int64_t>& values, std::int64_t slot) {
    if (slot < 0 || slot > 3) {
        return;
    }
    const auto cleaned = sanitize(values);
    // Unusable values leave the previously stored scale in place, and the caller is not told.
    if (!cleaned) {
        return;
    }
    defaults_->set(key(static_cast<int>(slot)), nlohmann::json(*cleaned));
}

std::optional<std::vector<std::int64_t>>
CustomScaleStore::resolvedIntervals(GlissScale scale,
                                    const std::optional<std::vector<std::int64_t>>& presetIntervals) const {
    const auto slot = customSlot(scale);
    if (!slot) {
        return std::nullopt;
    }
    // A usable set from the preset wins over the user's stored slot; an unusable one is passed
    // over as if absent.
    if (presetIntervals) {
        if (auto cleaned = sanitize(*presetIntervals)) {
            return cleaned;
        }
    }
    return intervals(*slot);
}

} // namespace OrvaneKit
