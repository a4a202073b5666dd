#include "engine/DefaultF0.h"

#include "anatomy/human/BodyMix.h"

#include <cmath>

namespace vocalith::engine {

double default_f0(double female, double child) noexcept {
    const BodyWeights w = BodyMix{female, child}.blend_weights();
    if (w.male == 1.0) return kMaleF0;
    if (w.female == 1.0) return kFemaleF0;
    if (w.child == 1.0) return kChildF0;
    return std::exp(w.male * std::log(kMaleF0) + w.female * std::log(kFemaleF0) +
                    w.child * std::log(kChildF0));
}

unsigned oversampling_for(double sample_rate) noexcept {
    const double n = std::floor(60000.0 / sample_rate) + 1.0;
    // A rate that leaves the quotient undefined or absurd still gets a usable factor.
    if (!(n >= 1.0)) return 1;
    if (n > 1024.0) return 1024;
    return static_cast<unsigned>(n);
}

} // namespace vocalith::engine
