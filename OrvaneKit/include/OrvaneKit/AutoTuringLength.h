#pragma once
// The Turing register lengths offered to the user.
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <cstdint>

namespace OrvaneKit {

enum class AutoTuringLength : int { two = 0, three, four, five, six, eight, twelve, sixteen };

template <> struct EnumCases<AutoTuringLength> {
    using L = AutoTuringLength;
    static constexpr std::array<L, 8> values{L::two, L::three, L::four,   L::five,
                                             L::six, L::eight, L::twelve, L::sixteen};
};

constexpr int steps(AutoTuringLength l) {
    constexpr std::array<int, 8> counts{2, 3, 4, 5, 6, 8, 12, 16};
    return counts[static_cast<std::size_t>(l)];
}

// The length nearest the step count, the shorter one on a tie.
AutoTuringLength autoTuringLengthFrom(std::int64_t steps);

} // namespace OrvaneKit
