#pragma once
// The intervals of the four custom gliss scales, kept in the preferences under "scale.custom.1" to
// "scale.custom.4". Every list given or read is cleaned; anything unusable falls back to the
// slot's default. Main thread; every instance over the same preferences sees the same values.
#include "OrvaneKit/GlissScale.h"

#include <foundation/PreferenceSuite.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OrvaneKit {

class CustomScaleStore {
public:
    static const std::array<std::vector<std::int64_t>, 4>& defaultSets();

    // Without preferences, the standard ones.
    explicit CustomScaleStore(std::shared_ptr<foundation::PreferenceSuite> defaults = nullptr);

    const std::shared_ptr<foundation::PreferenceSuite>& defaults() const { return defaults_; }

    // Values 0..11 only, 0 added, duplicates removed, ascending; none unless 2 or more remain.
    static std::optional<std::vector<std::int64_t>> sanitize(const std::vector<std::int64_t>& values);
    static std::string key(int slot); // "scale.custom.<slot + 1>"

    // Never empty: a slot outside 0..3 reads slot 0's default.
    std::vector<std::int64_t> intervals(std::int64_t slot) const;
    std::optional<std::vector<std::int64_t>> intervals(GlissScale scale) const;
    // Stores the cleaned list; a list that cleans to none, or a slot outside 0..3, writes nothing.
    void save(const std::vector<std::int64_t>& values, std::int64_t slot);
    // For a custom scale: the sound's own intervals when they clean to a list, else the slot's.
    std::optional<std::vector<std::int64_t>>
    resolvedIntervals(GlissScale scale,
                      const std::optional<std::vector<std::int64_t>>& presetIntervals) const;

private:
    std::shared_ptr<foundation::PreferenceSuite> defaults_;
};

} // namespace OrvaneKit
