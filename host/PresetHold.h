#pragma once
// The preset-hold rule shared by preset selection, preset recall and state loading: with the
// standard preference "preset.holdKey" on, a preset leaves the auto-player's transport and
// pattern parameters as they are.
#include "ParamRegistry.h"
#include "foundation/PreferenceSuite.h"

namespace mirelume {

inline constexpr const char* kHoldKeyPreference = "preset.holdKey";

// Anything but a boolean true (absent, a string "true", a number) reads as off.
inline bool presetHoldKeyOn() {
    const auto suite = foundation::PreferenceSuite::standard();
    return suite && suite->boolean(kHoldKeyPreference).value_or(false);
}

inline bool heldByPresetHold(int index) {
    return qvbrain::isAutoTransportParam(index) || qvbrain::isAutoPatternParam(index);
}

} // namespace mirelume
