#pragma once
// The 27 scales of the gliss strip, numbered as the patch's scaleID stores them (0 to 22 are the
// engine's own scale numbers; 23 to 26 the user's four custom scales), in five families.
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace OrvaneKit {

enum class GlissScaleFamily : int {
    pentatonic = 0,
    majorModes = 1,
    minor = 2,
    bluesSymmetric = 3,
    custom = 4
};

template <> struct EnumCases<GlissScaleFamily> {
    using F = GlissScaleFamily;
    static constexpr std::array<F, 5> values{F::pentatonic, F::majorModes, F::minor, F::bluesSymmetric,
                                             F::custom};
};

std::string_view label(GlissScaleFamily family);

enum class GlissScale : int {
    pentaMinor = 0,
    pentaMajor = 1,
    major = 2,
    minor = 3,
    chromatic = 4,
    dorian = 5,
    phrygian = 6,
    lydian = 7,
    mixolydian = 8,
    locrian = 9,
    harmonicMinor = 10,
    melodicMinor = 11,
    bluesMinor = 12,
    bluesMajor = 13,
    wholeTone = 14,
    diminished = 15,
    augmented = 16,
    hirajoshi = 17,
    inSen = 18,
    iwato = 19,
    egyptian = 20,
    hungarianMinor = 21,
    phrygianDominant = 22,
    custom1 = 23,
    custom2 = 24,
    custom3 = 25,
    custom4 = 26,
};

template <> struct EnumCases<GlissScale> {
    static constexpr std::array<GlissScale, 27> values = [] {
        std::array<GlissScale, 27> all{};
        for (int i = 0; i < 27; ++i) {
            all[static_cast<std::size_t>(i)] = static_cast<GlissScale>(i);
        }
        return all;
    }();
};

// The short display text ("Pent−" and "Blues−" use the minus sign U+2212).
std::string_view label(GlissScale scale);
GlissScaleFamily family(GlissScale scale);
// Semitones above the root within one octave. The custom scales report the major intervals here;
// their own come from CustomScaleStore.
const std::vector<std::int64_t>& intervals(GlissScale scale);
// The custom scale's slot 0 to 3, none for the other scales.
std::optional<int> customSlot(GlissScale scale);
// The scales of one family in raw-value order.
std::vector<GlissScale> scales(GlissScaleFamily in);

} // namespace OrvaneKit
