#pragma once
// A playhead's ratio knob: four positions 0, 1/3, 2/3, 1 for the ratios 1 to 4.
#include <array>
#include <cstdint>

namespace OrvaneKit {

struct CloudHeadRatioLadder {
    CloudHeadRatioLadder() = delete;

    static constexpr std::array<int, 4> ratios{1, 2, 3, 4};

    static int index(float knob); // a knob that is not finite gives 0
    static int ratio(float knob);
    static float snap(float knob);
    static float knob(std::int64_t ratio);
};

} // namespace OrvaneKit
