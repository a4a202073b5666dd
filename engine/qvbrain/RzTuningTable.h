#pragma once
// The frequencies of the 128 MIDI notes under one scale, key and reference. Immutable once
// published: a new setting makes a new table.
#include "RzScalaFile.h"

#include <array>
#include <cstdint>

namespace rz::tuning {

inline constexpr int kMidiNoteCount = 128;

struct RzTuningTable {
    std::array<double, kMidiNoteCount> frequencyHz{};
    RzScalaFile scale;
    int32_t referenceNote = 69;
    double referenceHz = 440.0;
};

// The reference note sounds at referenceHz; notes above and below step through the degrees and
// each period adds periodCents. A scale without degrees puts every note at the reference.
// Every entry is finite and positive, however extreme the scale; referenceHz should be finite
// and positive (RzTuning never passes anything else).
RzTuningTable makeTuningTable(const RzScalaFile& scale, int referenceNote, double referenceHz);

} // namespace rz::tuning
