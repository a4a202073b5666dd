#pragma once
// The body of a sung voice as two weights: adult male (female 0) to adult female (female 1), and
// adult (child 0) to child (child 1). Everything that depends on the body takes these two.

namespace vocalith {

// How much each built-in body contributes; the three sum to 1.
struct BodyWeights {
    double male = 1.0;
    double female = 0.0;
    double child = 0.0;
};

struct BodyMix {
    double female = 0.0;
    double child = 0.0;

    // The weights as used: NaN or infinite counts as 0, anything else is clamped to [0, 1], so
    // a bad value from a caller still selects a real body.
    BodyMix cleaned() const;

    // Blend weights of the male, female and child bodies, from the cleaned weights.
    BodyWeights blend_weights() const;
};

} // namespace vocalith
