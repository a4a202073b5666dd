#pragma once
// The built-in controller map, the packed assignment word and the scaling of controller
// values, shared by the controller map and the engine-free flat functions.
#include "orvane_midi_cc.h"

#include <cstdint>

namespace Orvane {

inline constexpr int kMidiCcMapRows = 36;
inline constexpr int kMidiCcCount = 128;

extern const CMidiCcMapEntry kMidiCcMap[kMidiCcMapRows];

// The default row of a controller, or -1 (controller 32 and most others have none).
int midiCcIndexForCc(int cc) noexcept;
// Label of the first default row driving this target, or null.
const char* midiCcLabelForTarget(int target) noexcept;

// Assignment word: bit 31 assigned, bits 16..23 kind, bits 0..15 target. Negative as int32
// exactly when assigned.
inline constexpr uint32_t kMidiCcAssignedBit = 1u << 31;
constexpr int32_t MidiCcWord(int target, int kind) noexcept {
    return static_cast<int32_t>(((static_cast<uint32_t>(kind) & 255u) << 16) |
                                (static_cast<uint32_t>(target) & 65535u) | kMidiCcAssignedBit);
}
constexpr bool MidiCcWordAssigned(int32_t word) noexcept { return word < 0; }
constexpr int MidiCcWordKind(int32_t word) noexcept { return (static_cast<uint32_t>(word) >> 16) & 255u; }
constexpr int MidiCcWordTarget(int32_t word) noexcept { return static_cast<uint32_t>(word) & 65535u; }

// A controller value (any int) scaled into an assignment's range. Kinds other than stepped
// and toggle scale continuously.
float ScaleMidiCcValue(int kind, float min, float max, int value) noexcept;

} // namespace Orvane
