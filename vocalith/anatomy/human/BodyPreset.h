#pragma once
// Anatomical constants of a voice body, from which the voice builds its tract geometry and
// tube network.
#include "anatomy/human/BodyMix.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace vocalith {

struct BodyPreset {
    std::string_view name; // display name; always one of the built-in rows' names
    double scale;          // overall size s: lengths scale with s, areas with s², volumes with s³
    double pharynxScale;   // vertical scale of the pharynx below the mouth
    double tongueRadius;   // tongue body radius before scaling (cm)
    double lipWidthMax;    // widest lip opening before scaling (cm)
};

// Row order of the built-in bodies, matching the blend weights.
enum class BodyKind : std::size_t { AdultMale = 0, AdultFemale = 1, Child = 2 };

// The built-in bodies, indexed by BodyKind.
extern const std::array<BodyPreset, 3> kBodyPresets;

// The preset of a body mix: a body whose blend weight is exactly 1 is returned unchanged;
// otherwise every number is the weighted sum of the three rows and the name is that of the
// heaviest row (the child row only when strictly heaviest; an adult tie names the male body).
BodyPreset body_preset(const BodyMix& mix);

} // namespace vocalith
