#pragma once
// The four built-in sounds that need no file. Built once on first use, read-only afterwards.
#include "OrvaneKit/OrvanePreset.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace OrvaneKit {

struct OrvaneFactoryPresets {
    OrvaneFactoryPresets() = delete;

    static const std::vector<OrvanePreset>& all();
    // The patch of entry n of all(), or nothing outside 0..3.
    static std::optional<OrvanePresetParams> params(std::int64_t forPresetNumber);
    static OrvanePreset gentleCloud();
    static OrvanePreset fullBloom();
    static OrvanePreset frozenGlass();
};

} // namespace OrvaneKit
