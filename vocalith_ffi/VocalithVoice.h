#pragma once
// What one voice handle owns: the voice engine, the planned gesture lists of the built-in
// and lyric syllables, the telemetry scratch and the restart click guard.
#include "vocalith.h"

#include "ClickGuard.h"
#include "LyricTable.h"
#include "engine/Engine.h"
#include "engine/TelemetrySnapshot.h"

#include <array>
#include <vector>

struct VocalithVoiceImpl {
    VocalithVoiceImpl(double sampleRate, double female, double child);

    vocalith::engine::Engine engine;
    std::array<vocalith_ffi::BuiltinLists, vocalith_ffi::kBuiltinCount> builtin;
    std::vector<vocalith_ffi::Lyric> lyrics;
    vocalith::engine::TelemetrySnapshot telemetry;
    double female;
    double child;
    vocalith_ffi::ClickGuard guard;
};

namespace vocalith {
// Forces every table the package builds at first use, so none is built on the audio thread.
// Calling it again does nothing.
void init();
} // namespace vocalith
