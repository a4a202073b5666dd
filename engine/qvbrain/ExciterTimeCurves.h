#pragma once
// Knob-to-time curves of the exciter envelope rows. Exponential, so the short times that
// shape a pluck get most of the knob; computed in single precision so that stored knob
// positions land on the same times everywhere.

namespace qvbrain {

// Each takes a knob position (clamped to 0..1; NaN counts as 0) and returns seconds.
float exciterAttackSeconds(float knob);     // 1 ms .. just under 4 s
float exciterDecaySeconds(float knob);      // 1 ms .. just under 8 s; release uses it too
float exciterOnsetDelaySeconds(float knob); // exactly 0 at the bottom, else 1 ms .. just under 2 s
float exciterSpreadSeconds(float knob);     // exactly 0 at the bottom, else 1 ms .. just under 0.5 s

} // namespace qvbrain
