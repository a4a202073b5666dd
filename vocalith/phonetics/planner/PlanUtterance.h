#pragma once
// Turns a short list of IPA segments into a timed articulatory score.
#include <span>

#include "phonetics/planner/PlanTypes.h"
#include "phonetics/syllables/Segment.h"

namespace vocalith::planner {

// Durations, time line and gestures of `segments` (which must not be empty; an empty list
// gives an empty plan ending at the time line's origin). Pure: reads only the shared
// inventory, calibration and vowel tables.
UtterancePlan plan_utterance(std::span<const Segment> segments, const PlanOptions& options);

} // namespace vocalith::planner
