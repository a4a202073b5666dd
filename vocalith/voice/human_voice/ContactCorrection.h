#pragma once
// Keeps the tongue from sinking into the palate: after a commit, a blade or dorsum that reaches
// more than a small margin above the palate contour is pushed back along the palate's normal
// and its velocity into the contact is cancelled.
#include "anatomy/human/AreaFunction.h"
#include "control/articulators/ArticulatorBank.h"

namespace vocalith {

// How far (times the body scale, cm) the tongue may reach into the palate before it is pushed.
inline constexpr double kContactMargin = 0.1;

// Corrects `tbX`/`tbY` (dorsum) and `ttX`/`ttY` (blade) in the bank; `s` is the body scale.
// Returns true when anything moved, i.e. the tract must be committed again.
bool correct_contact(const ContactResults& contact, double s, double margin, ArticulatorBank& bank) noexcept;

} // namespace vocalith
