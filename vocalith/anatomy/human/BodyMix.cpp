/*
 * Splits a total of 1 between three bodies: the child takes its weight first and the adults share
 * the rest, so female 0.5 and child 0.2 give male 0.4, female 0.4 and child 0.2.
 */
#include "anatomy/human/BodyMix.h"

#include <algorithm>
#include <cmath>

namespace vocalith {

namespace {

double clean_weight(double w) { return std::isfinite(w) ? std::clamp(w, 0.0, 1.0) : 0.0; }

} // namespace

BodyMix BodyMix::cleaned() const { return {clean_weight(female), clean_weight(child)}; }

BodyWeights BodyMix::blend_weights() const {
    const BodyMix c = cleaned();
    return {(1.0 - c.female) * (1.0 - c.child), c.female * (1.0 - c.child), c.child};
}

} // namespace vocalith
