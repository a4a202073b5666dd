#pragma once
// What a beat sound's generator is told about the hit it plays, and the generator's shape.
#include "control/score/Gesture.h"

#include <vector>

namespace vocalith::beatbox {

struct BeatParams {
    double frequency = 82.40688922821748; // Hz of the step's note; only the hum sings it
    double duration = 0.0;                // seconds until the next sound; long sounds scale with it
    double velocity = 1.0;                // hit strength
};

// Appends the sound's gestures to `out`, timed on the sound's own axis (see BeatSound::offset).
using BeatGenerator = void (*)(const BeatParams& params, std::vector<Gesture>& out, double female,
                               double child);

} // namespace vocalith::beatbox
