#pragma once
// Note divisions the delay time can lock to, from 1/64 up to four bars of 4/4.
#include <array>

namespace DelaySyncDefs {

struct SyncDivision {
    float beats;       // length in quarter notes
    const char* label; // how the editor names the row
};

inline constexpr int kSyncDivisionCount = 16;

// Ordered from shortest to longest, so a 0..1 knob sweeps them in order.
extern const std::array<SyncDivision, kSyncDivisionCount> kSyncDivisions;

} // namespace DelaySyncDefs
