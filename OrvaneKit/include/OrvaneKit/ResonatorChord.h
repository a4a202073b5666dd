#pragma once
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <string_view>

namespace OrvaneKit {

enum class ResonatorChord : int {
    octave = 0,
    fifth = 1,
    sus4 = 2,
    minor = 3,
    m7 = 4,
    m9 = 5,
    m11 = 6,
    sixNine = 7,
    maj9 = 8,
    maj7 = 9,
    major = 10,
};

template <> struct EnumCases<ResonatorChord> {
    using C = ResonatorChord;
    static constexpr std::array<C, 11> values{C::octave, C::fifth,   C::sus4, C::minor, C::m7,   C::m9,
                                              C::m11,    C::sixNine, C::maj9, C::maj7,  C::major};
};

std::string_view displayName(ResonatorChord chord);

// The chord a structure knob selects: clamp(structure, 0, 1) × 10, rounded half away from zero.
// A NaN structure selects the first chord.
ResonatorChord resonatorChordFrom(float structure);

} // namespace OrvaneKit
