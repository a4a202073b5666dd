#pragma once
// One entry of a beat pattern: which beat sound to play, at what pitch and how hard.
#include "control/score/Label.h"

#include <optional>

namespace vocalith {

struct BeatStep {
    std::optional<double> note;     // MIDI note of the hit; absent means 40
    std::optional<double> velocity; // hit strength; absent means 1
    Label symbol;                   // beat sound symbol, e.g. "B", "tss", "^K"
};

// A pattern slot: a step, or a rest (empty).
using BeatPatternEntry = std::optional<BeatStep>;

} // namespace vocalith
