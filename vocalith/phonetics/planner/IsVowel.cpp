/*
 * Decides whether a symbol counts as a vowel for the current blend of bodies, trying the
 * splittable symbols before the target tables.
 */
#include "phonetics/planner/IsVowel.h"

#include "anatomy/human/BodyMix.h"
#include "phonetics/planner/Expand.h"
#include "phonetics/planner/VowelTargets.h"

namespace vocalith::planner {

bool is_vowel(std::string_view symbol, double female, double child) {
    if (expand(symbol)) return true;
    const BodyWeights w = BodyMix{female, child}.blend_weights();
    // The order must match the body index that has_vowel_target takes.
    const double weights[3] = {w.male, w.female, w.child};
    for (int body = 0; body < 3; ++body) {
        if (weights[body] > 0.0 && has_vowel_target(symbol, body)) return true;
    }
    return false;
}

} // namespace vocalith::planner
