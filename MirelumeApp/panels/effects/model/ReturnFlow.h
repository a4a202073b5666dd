#pragma once
// The return-flow drawing of the bloom channel strip as a plan of what to draw: a groove from the
// Particles cloud (left dot) to the resonator (right dot), a flow line that thickens and brightens
// with the bloom level, and above a bloom of 0.02 four dots a quarter lap apart that travel one
// lap every 1 / (0.05 + 0.5 b) seconds. The time is the frame's date in seconds since 1 January
// 2001; it is near 8e8, where single precision would step in whole minutes, so the phase is taken
// in double precision.
#include <array>

namespace MirelumeApp {

struct ReturnFlowFrame {
    struct Box {
        double x = 0, y = 0, w = 0, h = 0;
        double centreX() const { return x + w / 2; }
        double centreY() const { return y + h / 2; }
    };
    static constexpr double kInset = 8;
    static constexpr double kGrooveWidth = 7;

    double midY = 0;
    double startX = kInset;
    double endX = 0;
    double flowWidth = 0;
    double flowOpacity = 0;
    Box source;
    Box destination;
    // The travelling dots (bloomSoft at 0.85); `dotCount` is 0 or 4.
    std::array<Box, 4> dots{};
    int dotCount = 0;
    double dotOpacity = 0.85;
};

// The frame at `t` for a canvas of w × h and a bloom of b.
ReturnFlowFrame returnFlowFrame(double t, double w, double h, float b);
// Seconds per lap of the travelling dots.
double returnFlowLapSeconds(float b);
// Seconds between 1 January 1970 and 1 January 2001, both UTC.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

} // namespace MirelumeApp
