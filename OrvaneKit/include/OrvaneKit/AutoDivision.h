/*
 * Defines the step lengths as consecutive numbers from 0, lists them for enumeration helpers, and
 * declares their names and their lengths in beats and seconds.
 */
#pragma once
// The tempo-synced step lengths of the auto-player, longest first.
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <string_view>

namespace OrvaneKit {

enum class AutoDivision : int {
    fourBars = 0,
    twoBars,
    whole,
    halfDotted,
    half,
    quarterDotted,
    halfTriplet,
    quarter,
    eighthDotted,
    quarterTriplet,
    eighth,
    sixteenthDotted,
    eighthTriplet,
    sixteenth,
    sixteenthTriplet,
    thirtySecond,
};

template <> struct EnumCases<AutoDivision> {
    // The list is built by casting 0 to 15, so the enumerators must stay gapless and the count
    // must follow any addition.
    static constexpr std::array<AutoDivision, 16> values = [] {
        std::array<AutoDivision, 16> all{};
        for (int i = 0; i < 16; ++i) {
            all[static_cast<std::size_t>(i)] = static_cast<AutoDivision>(i);
        }
        return all;
    }();
};

std::string_view displayName(AutoDivision d);
double beats(AutoDivision d);
double seconds(AutoDivision d, double atBpm); // 60 × beats ÷ bpm

} // namespace OrvaneKit
