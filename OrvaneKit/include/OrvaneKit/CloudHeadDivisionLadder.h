#pragma once
// A playhead's division knob as a bipolar ladder: 0.5 is still, left of centre runs backwards,
// right of centre forwards, nine musical steps each side (one bar is four beats).
#include <array>
#include <string>
#include <string_view>

namespace OrvaneKit {

struct CloudHeadDivisionLadder {
    CloudHeadDivisionLadder() = delete;

    struct Position {
        int index = 0;     // 0 (still) .. 9
        int direction = 1; // -1 backwards, +1 forwards

        bool operator==(const Position&) const = default;
    };

    static constexpr std::array<float, 10> beats{0.0f, 64.0f, 32.0f, 16.0f, 8.0f,
                                                 4.0f, 2.0f,  1.0f,  0.5f,  0.25f};
    static constexpr std::array<std::string_view, 10> names{"STILL", "16 bar", "8 bar", "4 bar", "2 bar",
                                                            "1 bar", "1/2",    "1/4",   "1/8",   "1/16"};

    // A knob that is not a number sits at the centre.
    static Position indexDir(float knob);
    static float snap(float knob);
    static float beatsSigned(float knob);
    // "STILL", else an arrow and the step's name ("▶1 bar", "◀1/16").
    static std::string label(float knob);
    // The playback speed in stretch mode, relative to one bar per pass ("▶×1", "▶/16").
    static std::string speedLabel(float knob);
    // The knob whose step is nearest the beat count (the lower index on a tie).
    static float knob(float beats);
};

} // namespace OrvaneKit
