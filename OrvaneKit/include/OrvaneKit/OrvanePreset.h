#pragma once
// A named patch, marked when it is built into the system. Only its patch is ever written.
#include "OrvaneKit/OrvanePresetParams.h"

#include <string>

namespace OrvaneKit {

struct OrvanePreset {
    std::string name;
    bool isFactory = false;
    OrvanePresetParams params;

    // Names as plain text, the patches by their own equality (so a NaN makes two presets unequal).
    bool operator==(const OrvanePreset&) const = default;
};

} // namespace OrvaneKit
