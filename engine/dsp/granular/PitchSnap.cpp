#include "granular/PitchSnap.h"

#include <cmath>

namespace Daradazadod {

float PitchSnap::SnapSemitones(float semitones, int mode, int /*scale*/) noexcept {
    if (mode != kModeSemitone) return semitones;
    // Single-precision on purpose: 0.5 + 0.49999997 rounds up to 1 while 0.4 stays below it.
    const float bias = semitones > 0.0f ? 0.49999997f : (semitones < 0.0f ? -0.49999997f : 0.0f);
    return std::trunc(semitones + bias);
}

} // namespace Daradazadod
