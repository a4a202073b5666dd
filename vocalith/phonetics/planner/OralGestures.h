#pragma once
// The oral gestures of one consonant: a fast, strong constriction of its critical articulators,
// plus weaker shaping of the rest of the tract around it.
#include <string_view>
#include <vector>

#include "control/score/Gesture.h"
#include "phonetics/inventory/ArticPatch.h"
#include "phonetics/inventory/Phoneme.h"

namespace vocalith::planner {

// Appends to `out` the gestures of a consonant with `record`'s critical set, manner and place,
// articulated between `from` and `to` (seconds) towards `patch` (usually `record.patch`; an
// affricate's release passes its fricative's patch). `speed` is the constriction's rate factor.
// Allocates nothing beyond the growth of `out`.
void oral_gestures_into(const inventory::Phoneme& record, const ArticPatch& patch, std::string_view label,
                        std::vector<Gesture>& out, double from, double to, double speed);

} // namespace vocalith::planner
