#pragma once
// The delay time knob: its free curve in milliseconds, its synced division names and its readout.
#include <array>
#include <string>
#include <string_view>

namespace OrvaneKit::DelayCurves {

// In the order of the engine's delay sync divisions.
inline constexpr std::array<std::string_view, 16> syncLabels{"1/64", "1/32", "1/16T", "1/16", "1/8T", "1/8",
                                                             "1/4T", "1/4",  "1/4D",  "3/8",  "1/2",  "1/2D",
                                                             "1/1",  "3/2",  "2/1",   "4/1"};

float freeMs(float knob); // 5 ms at 0, 2730 ms at 1
std::string_view syncLabel(float knob);
std::string format(float freeMs); // "116 ms", "1.00 s"

} // namespace OrvaneKit::DelayCurves
