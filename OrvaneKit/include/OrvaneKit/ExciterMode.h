#pragma once
#include "OrvaneKit/EnumSupport.h"
#include "OrvaneKit/ResonatorModel.h"

#include <array>
#include <string_view>

namespace OrvaneKit {

enum class ExciterMode : int {
    classic = 0,
    mallet = 1,
    plectrum = 2,
    particles = 3,
    flow = 4,
    noise = 5,
    external = 6,
    morph = 7,
    sampleHold = 8,
    externalVoice = 9,
};

template <> struct EnumCases<ExciterMode> {
    using X = ExciterMode;
    static constexpr std::array<X, 10> values{X::classic,    X::mallet,       X::plectrum, X::particles,
                                              X::flow,       X::noise,        X::external, X::morph,
                                              X::sampleHold, X::externalVoice};
};

std::string_view displayName(ExciterMode mode);
std::string_view frictionKnobLabel(ExciterMode mode);
std::string_view hardnessKnobLabel(ExciterMode mode);
// The string-synthesiser models cannot take morph, sample-and-hold or the external voice.
bool isAvailable(ExciterMode mode, ResonatorModel model);
// The mode the engine actually plays on that model: classic in place of an unavailable one.
ExciterMode effective(ExciterMode mode, ResonatorModel model);

} // namespace OrvaneKit
