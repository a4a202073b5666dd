#pragma once
// Knob curves of the exciter envelope and the excitation filter: a normalised knob (0..1) to
// seconds or hertz and back. Exponential so the short times and low cutoffs get most of the
// knob. All in 32-bit arithmetic so stored knob positions land on the engine's own values.
// A knob that is not a number counts as 0.

namespace OrvaneKit {

float excitationCutoffHz(float normalized); // 20 Hz .. 21 kHz
float excitationCutoffNormalized(float hz);
float exciterAttackSeconds(float normalized);  // 1 ms .. 4 s
float exciterDecaySeconds(float normalized);   // 1 ms .. 8 s
float exciterReleaseSeconds(float normalized); // the decay curve
float exciterDelaySeconds(float normalized);   // exactly 0 at the bottom, else 1 ms .. 2 s
float exciterSpreadSeconds(float normalized);  // exactly 0 at the bottom, else 1 ms .. 0.5 s
float exciterAttackNormalized(float seconds);
float exciterDecayNormalized(float seconds);
float exciterReleaseNormalized(float seconds);
float exciterDelayNormalized(float seconds);
float exciterSpreadNormalized(float seconds);

} // namespace OrvaneKit
