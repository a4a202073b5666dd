/*
 * Gives the named fields of a patch a second, indexed face through a table of member pointers, so
 * that counting, overlaying and blending are plain loops over the slots. The table order is what
 * ties an index to a field, and it must stay the control-vector slot order.
 */
#include "phonetics/inventory/ArticPatch.h"

namespace vocalith {

namespace {

using Field = std::optional<double> ArticPatch::*;

// Member for each slot, in slot order.
constexpr std::array<Field, ArticPatch::kFieldCount> kFields = {
    &ArticPatch::jaw,     &ArticPatch::tbX,       &ArticPatch::tbY,         &ArticPatch::ttX,
    &ArticPatch::ttY,     &ArticPatch::ttCurl,    &ArticPatch::root,        &ArticPatch::lipAp,
    &ArticPatch::lipProt, &ArticPatch::lipWidth,  &ArticPatch::labiodental, &ArticPatch::velum,
    &ArticPatch::larynx,  &ArticPatch::epilarynx, &ArticPatch::ventricular, &ArticPatch::lateral,
    &ArticPatch::dorsum,
};

} // namespace

std::optional<double>& ArticPatch::operator[](std::size_t field) noexcept { return this->*kFields[field]; }

const std::optional<double>& ArticPatch::operator[](std::size_t field) const noexcept {
    return this->*kFields[field];
}

std::size_t ArticPatch::count() const noexcept {
    std::size_t n = 0;
    for (const Field f : kFields) n += (this->*f).has_value() ? 1 : 0;
    return n;
}

ArticPatch apply_patch(const ArticPatch& base, const ArticPatch& patch) noexcept {
    ArticPatch out = base;
    for (std::size_t i = 0; i < ArticPatch::kFieldCount; ++i) {
        // Tests presence, not value: a patch field holding 0.0 still replaces the base's.
        if (patch[i]) out[i] = patch[i];
    }
    return out;
}

ArticPatch blend_patches(const std::array<const ArticPatch*, 3>& bodies,
                         const BodyWeights& weights) noexcept {
    const std::array<double, 3> w = {weights.male, weights.female, weights.child};
    ArticPatch out;
    for (std::size_t i = 0; i < ArticPatch::kFieldCount; ++i) {
        double sum = 0.0;
        double weightSum = 0.0;
        for (std::size_t b = 0; b < bodies.size(); ++b) {
            // Written as a negation so that a NaN weight is skipped too.
            if (!(w[b] > 0.0) || bodies[b] == nullptr) continue;
            const std::optional<double>& v = (*bodies[b])[i];
            if (!v) continue;
            sum += w[b] * *v;
            weightSum += w[b];
        }
        // Dividing by the weights actually used keeps a missing body from pulling the result
        // towards 0. With weights 0.5 and 0.3 on values 8 and 10, and the third body lacking the
        // field, this is 7 / 0.8 = 8.75.
        if (weightSum > 0.0) out[i] = sum / weightSum;
    }
    return out;
}

} // namespace vocalith
