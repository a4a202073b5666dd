/*
 * Turns a body mix into one set of constants, by copying a built-in row or by summing the three
 * rows with the mix's weights.
 */
#include "anatomy/human/BodyPreset.h"

namespace vocalith {

namespace {

const BodyPreset& row(BodyKind kind) { return kBodyPresets[static_cast<std::size_t>(kind)]; }

} // namespace

BodyPreset body_preset(const BodyMix& mix) {
    const BodyWeights w = mix.blend_weights();
    // An exact single body keeps its row's numbers bit for bit.
    if (w.male == 1.0) return row(BodyKind::AdultMale);
    if (w.female == 1.0) return row(BodyKind::AdultFemale);
    if (w.child == 1.0) return row(BodyKind::Child);

    const BodyPreset& m = row(BodyKind::AdultMale);
    const BodyPreset& f = row(BodyKind::AdultFemale);
    const BodyPreset& c = row(BodyKind::Child);
    // Taking a pointer to member sends every number through the same sum; half male and half
    // female gives a scale of 0.95.
    const auto blend = [&](double BodyPreset::*field) {
        return w.male * (m.*field) + w.female * (f.*field) + w.child * (c.*field);
    };

    // A label cannot be averaged, so one row lends its name. Both tests are strict: at 0.2 male,
    // 0.4 female and 0.4 child the child test fails and the female row is named.
    BodyKind heaviest = BodyKind::AdultMale;
    if (w.child > w.male && w.child > w.female) {
        heaviest = BodyKind::Child;
    } else if (w.female > w.male) {
        heaviest = BodyKind::AdultFemale;
    }
    return {row(heaviest).name, blend(&BodyPreset::scale), blend(&BodyPreset::pharynxScale),
            blend(&BodyPreset::tongueRadius), blend(&BodyPreset::lipWidthMax)};
}

} // namespace vocalith
