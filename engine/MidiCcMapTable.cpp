// The 36 default controller assignments and the scaling of controller values.
#include "MidiCcMapTable.h"

#include <algorithm>
#include <cmath>

namespace Orvane {

// clang-format off
const CMidiCcMapEntry kMidiCcMap[kMidiCcMapRows] = {
    {20,  0, 34,   0.0f,   1.0f,   "Texture Mix"},
    {21,  0, 1,    0.0f,   1.0f,   "Structure"},
    {22,  0, 2,    0.0f,   1.0f,   "Brightness"},
    {23,  0, 3,    0.0f,   1.0f,   "Damping"},
    {24,  0, 4,    0.0f,   1.0f,   "Position"},
    {25,  0, 10,   0.0f,   1.0f,   "Bloom"},
    {26,  0, 21,   0.0f,   1.0f,   "Cloud Size"},
    {27,  0, 22,   0.0f,   1.0f,   "Cloud Density"},
    {28,  0, 20,   0.0f,   1.0f,   "Cloud Texture"},
    {29,  0, 23,   0.0f,   1.0f,   "Cloud Spread"},
    {30,  0, 24,   0.0f,   1.0f,   "Cloud Tone"},
    {31,  0, 1000, 0.0f,   1.0f,   "Cloud Feedback"},
    {33,  0, 30,   0.0f,   1.0f,   "Reverb Mix"},
    {34,  0, 31,   0.0f,   1.0f,   "Reverb Size"},
    {35,  0, 38,   0.0f,   1.0f,   "Delay Mix"},
    {36,  0, 39,   0.0f,   1.0f,   "Delay Feedback"},
    {102, 0, 56,   0.0f,   1.0f,   "Exciter Mix"},
    {103, 0, 51,   0.0f,   1.0f,   "Exciter Attack"},
    {104, 0, 52,   0.0f,   1.0f,   "Exciter Decay"},
    {105, 0, 57,   0.0f,   1.0f,   "Friction"},
    {106, 0, 58,   0.0f,   1.0f,   "Impact Hardness"},
    {107, 1, 62,   -24.0f, 24.0f,  "Head 1 Pitch"},
    {108, 1, 68,   -24.0f, 24.0f,  "Head 2 Pitch"},
    {109, 1, 74,   -24.0f, 24.0f,  "Head 3 Pitch"},
    {110, 0, 61,   -200.0f, 200.0f, "Head 1 Speed"},
    {111, 0, 67,   -200.0f, 200.0f, "Head 2 Speed"},
    {112, 0, 73,   -200.0f, 200.0f, "Head 3 Speed"},
    {113, 0, 40,   0.0f,   1.0f,   "Delay Time"},
    {114, 0, 32,   0.0f,   1.0f,   "Reverb Damping"},
    {115, 0, 79,   0.0f,   1.0f,   "Voice Width"},
    {116, 1, 6,    0.0f,   10.0f,  "Resonator Chord"},
    {117, 1, 0,    0.0f,   11.0f,  "Resonator Model"},
    {85,  2, 1001, 0.0f,   1.0f,   "Cloud Freeze"},
    {86,  2, 1002, 0.0f,   1.0f,   "Reverb Freeze"},
    {87,  2, 85,   0.0f,   1.0f,   "Tame Multiband"},
    {88,  2, 86,   0.0f,   1.0f,   "Tame Spectral"},
};
// clang-format on

int midiCcIndexForCc(int cc) noexcept {
    for (int row = 0; row < kMidiCcMapRows; ++row)
        if (kMidiCcMap[row].cc == cc) return row;
    return -1;
}

const char* midiCcLabelForTarget(int target) noexcept {
    for (const CMidiCcMapEntry& row : kMidiCcMap)
        if (row.target == target) return row.label;
    return nullptr;
}

float ScaleMidiCcValue(int kind, float min, float max, int value) noexcept {
    if (kind == ORVE_MIDI_CC_TOGGLE) return value >= 64 ? max : min;
    const int v = std::clamp(value, 0, 127);
    if (kind == ORVE_MIDI_CC_STEPPED) {
        // Zones of equal width, one per whole step of the range. The span is bounded before
        // the integer conversion so that learned or decoded ranges that are huge or not
        // numbers cannot overflow it.
        const float width = max - min;
        if (!(width >= 1.0f)) return min;
        const int64_t span = static_cast<int64_t>(std::min(width, 1.0e9f));
        const int64_t zone = std::min((v * (span + 1)) >> 7, span);
        return min + static_cast<float>(zone);
    }
    // In double: the span of a range such as -FLT_MAX..FLT_MAX overflows a float, and the result,
    // which lies between the two ends, always fits one again.
    const double lo = min;
    return static_cast<float>(lo + (static_cast<double>(max) - lo) * static_cast<double>(v) / 127.0);
}

} // namespace Orvane
