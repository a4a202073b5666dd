#include "OrvaneKit/KnobCurves.h"

#include <algorithm>
#include <cmath>

namespace OrvaneKit {

namespace {

constexpr float kMinSeconds = 0.001f;

float clampKnob(float n) {
    if (!(n > 0.0f)) {
        return 0.0f;
    }
    return n > 1.0f ? 1.0f : n;
}

// The ratio of each curve's maximum to 1 ms, evaluated in float as the stored knobs were.
float ratio(float maxSeconds) { return maxSeconds / kMinSeconds; }

float timeCurve(float maxSeconds, float n) { return kMinSeconds * std::pow(ratio(maxSeconds), clampKnob(n)); }

// The inverse divides by the float logarithm of the nominal ratio (4000, 8000, ...).
float timeInverse(float maxSeconds, float nominalRatio, float seconds) {
    if (!(seconds > kMinSeconds)) {
        return 0.0f;
    }
    return std::log(std::min(seconds, maxSeconds) / kMinSeconds) / std::log(nominalRatio);
}

} // namespace

float excitationCutoffHz(float normalized) { return 20.0f * std::pow(1050.0f, clampKnob(normalized)); }

float excitationCutoffNormalized(float hz) {
    if (!(hz > 20.0f)) {
        return 0.0f;
    }
    return std::log(std::min(hz, 21000.0f) / 20.0f) / std::log(1050.0f);
}

float exciterAttackSeconds(float n) { return timeCurve(4.0f, n); }
float exciterDecaySeconds(float n) { return timeCurve(8.0f, n); }
float exciterReleaseSeconds(float n) { return exciterDecaySeconds(n); }
// Delay and spread switch off completely at the bottom of the knob.
float exciterDelaySeconds(float n) { return clampKnob(n) == 0.0f ? 0.0f : timeCurve(2.0f, n); }
float exciterSpreadSeconds(float n) { return clampKnob(n) == 0.0f ? 0.0f : timeCurve(0.5f, n); }

float exciterAttackNormalized(float s) { return timeInverse(4.0f, 4000.0f, s); }
float exciterDecayNormalized(float s) { return timeInverse(8.0f, 8000.0f, s); }
float exciterReleaseNormalized(float s) { return exciterDecayNormalized(s); }
float exciterDelayNormalized(float s) { return timeInverse(2.0f, 2000.0f, s); }
float exciterSpreadNormalized(float s) { return timeInverse(0.5f, 500.0f, s); }

} // namespace OrvaneKit
