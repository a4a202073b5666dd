#pragma once
// Host parameter values to and from the engine and the editor's records: one addressed value
// pushed into an engine handle, and the host values read out of a patch or an auto-player
// configuration with the list of those that changed.
#include "OrvaneKit/AutoConfig.h"
#include "OrvaneKit/OrvaneParamSpec.h"
#include "OrvaneKit/OrvanePresetParams.h"

#include <orvane.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace OrvaneKit {

// Converts the value as the address needs (knob curves, switches at 0.5, rounded indices, head
// index before the value) and calls the matching engine setter. False, and nothing called, for an
// address outside the table or a rounded index that is not a finite number.
bool orvaneEngineApplyParam(::OrvaneEngine* handle, std::uint64_t address, float value);

// The beats of auto division `value` rounded; ends held for indices off the ladder.
float autoDivisionBeats(float value);

using OrvaneParamChanges = std::vector<std::pair<OrvaneParamAddress, float>>;

template <class Source> struct OrvaneFieldMapping {
    OrvaneParamAddress address;
    float (*extract)(const Source&);
};

// The 62 host values a patch holds (a short per-head list reads the default patch's entries).
struct OrvaneParamTreeMapping {
    OrvaneParamTreeMapping() = delete;
    static const std::vector<OrvaneFieldMapping<OrvanePresetParams>>& fields();
    // In field order; a pair counts as changed when its values differ or either is not a number.
    static OrvaneParamChanges changedAddresses(const OrvanePresetParams& from, const OrvanePresetParams& to);
};

// The three host values of the auto-player (sync, division, free rate).
struct OrvaneAutoTreeMapping {
    OrvaneAutoTreeMapping() = delete;
    static const std::vector<OrvaneFieldMapping<AutoConfig>>& fields();
    static OrvaneParamChanges changedAddresses(const AutoConfig& from, const AutoConfig& to);
};

} // namespace OrvaneKit
