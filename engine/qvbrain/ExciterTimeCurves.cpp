// Knob-to-time curves of the exciter envelope rows.
#include "ExciterTimeCurves.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace qvbrain {

namespace {

// The bases sit one ulp under 4000, 8000, 2000 and 500, so the top of the knob stays just
// under the round maximum.
constexpr float kAttackBase = std::bit_cast<float>(uint32_t{0x4579FFFF});
constexpr float kDecayBase = std::bit_cast<float>(uint32_t{0x45F9FFFF});
constexpr float kOnsetDelayBase = std::bit_cast<float>(uint32_t{0x44F9FFFF});
constexpr float kSpreadBase = std::bit_cast<float>(uint32_t{0x43F9FFFF});

float unitKnob(float knob) { return knob > 0.0f ? (knob < 1.0f ? knob : 1.0f) : 0.0f; }

// Milliseconds to seconds by division: 0.001f is not exact, and multiplying by it would round
// the top of each curve up onto the round maximum instead of just under it.
float curve(float base, float knob) { return std::pow(base, unitKnob(knob)) / 1000.0f; }

// Delay and spread switch off completely at the bottom of the knob.
float curveFromZero(float base, float knob) { return unitKnob(knob) <= 0.0f ? 0.0f : curve(base, knob); }

} // namespace

float exciterAttackSeconds(float knob) { return curve(kAttackBase, knob); }
float exciterDecaySeconds(float knob) { return curve(kDecayBase, knob); }
float exciterOnsetDelaySeconds(float knob) { return curveFromZero(kOnsetDelayBase, knob); }
float exciterSpreadSeconds(float knob) { return curveFromZero(kSpreadBase, knob); }

} // namespace qvbrain
