#pragma once
// The body presets the sung-voice tests pick by name.

#include "anatomy/human/BodyPreset.h"

#include <cstddef>

namespace vocalith_test {

inline const vocalith::BodyPreset& male() {
    return vocalith::kBodyPresets[static_cast<std::size_t>(vocalith::BodyKind::AdultMale)];
}

} // namespace vocalith_test
