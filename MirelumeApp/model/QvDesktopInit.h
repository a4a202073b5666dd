#pragma once
// The sound the standalone application opens with when it has no saved state: the patch defaults
// with a warmer resonator, four voices, the drone in parallel and the motor turning slowly.
#include "OrvaneKit/OrvanePresetParams.h"

namespace MirelumeApp {

struct QvDesktopInit {
    QvDesktopInit() = delete;

    // Built afresh on every call: callers may change their copy freely.
    static OrvaneKit::OrvanePresetParams params();
};

} // namespace MirelumeApp
