#pragma once
// The last step of planning an utterance: placed sounds become gestures. Each stage appends to
// the plan's list; `append_utterance_gestures` runs them in the order the plan needs.
#include <cstddef>
#include <span>
#include <vector>

#include "control/score/Gesture.h"
#include "phonetics/planner/PlanTypes.h"

namespace vocalith::planner {

// One gesture towards each vowel sound's target, with ramps reaching over to the neighbouring
// vowels.
void append_vowel_gestures(std::span<const Seg> sounds, std::vector<Gesture>& out);

// Nasalisation and breathiness marks of the vowel sound at `index`, held over the whole diphthong.
void append_vowel_marks(std::span<const Seg> sounds, std::size_t index, std::vector<Gesture>& out);

// Oral, velum, laryngeal and mark gestures of the consonant sound at `index`.
void append_consonant_gestures(std::span<const Seg> sounds, std::size_t index, const PlanOptions& options,
                               std::vector<Gesture>& out);

// Lung drive over the utterance and, when it ends the sound, the exhale after it.
void append_breath_gestures(std::span<const Seg> sounds, const PlanOptions& options, double end,
                            std::vector<Gesture>& out);

// Pitch contour: declination, stress, the final contour and per-sound pitch overrides.
void append_pitch_gestures(std::span<const Seg> sounds, const PlanOptions& options, double end,
                           std::vector<Gesture>& out);

// All of the above, in plan order.
void append_utterance_gestures(std::span<const Seg> sounds, const PlanOptions& options, double end,
                               std::vector<Gesture>& out);

} // namespace vocalith::planner
