/*
 * Gives the resonator models fixed integer codes, lists them in code order and tells the string
 * synthesisers from the rest by a numeric threshold, so the numbering itself carries meaning.
 */
#pragma once
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <string_view>

namespace OrvaneKit {

// The resonator models; raw values are the engine's model codes.
enum class ResonatorModel : int {
    modal = 0,
    sympathetic = 1,
    string = 2,
    fmVoice = 3,
    sympQuant = 4,
    stringReverb = 5,
    // Lowest code usesStringSynth accepts; stringReverb, at 5, answers false.
    ssFormant = 6,
    ssChorus = 7,
    ssReverb = 8,
    ssFormant2 = 9,
    ssEnsemble = 10,
    ssReverb2 = 11,
};

template <> struct EnumCases<ResonatorModel> {
    using M = ResonatorModel;
    // Too few entries would still compile, with modal (0) filling the end.
    static constexpr std::array<M, 12> values{M::modal,     M::sympathetic,  M::string,     M::fmVoice,
                                              M::sympQuant, M::stringReverb, M::ssFormant,  M::ssChorus,
                                              M::ssReverb,  M::ssFormant2,   M::ssEnsemble, M::ssReverb2};
};

std::string_view displayName(ResonatorModel model);
// The string-synthesiser models (raw 6 and above).
constexpr bool usesStringSynth(ResonatorModel model) { return rawValue(model) >= 6; }

} // namespace OrvaneKit
