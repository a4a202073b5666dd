#pragma once
// The auto-player's settings as the editor edits, stores and sends them to the engine.
#include "OrvaneKit/AutoDivision.h"
#include "OrvaneKit/AutoMode.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace OrvaneKit {

struct AutoConfig {
    static constexpr std::int64_t maxTuringSteps = 16;

    AutoMode mode = AutoMode::turing();
    std::int64_t steps = 8;   // Turing register length, used within 1..16
    std::int64_t octaves = 2; // octaves an arpeggio spans
    float lock = 0.85f;       // chance a Turing slot keeps its pitch
    float gateLock = 0.85f;   // chance a Turing slot keeps its rest/play state
    float range = 1.0f;       // fraction of the degree range the register spans
    float restProb = 0.12f;   // chance a new slot is a rest
    std::int64_t baseVelocity = 72;
    std::int64_t velocityJitter = 18; // ±
    double gateFraction = 0.6;
    double stepSeconds = 0.75; // when not synced
    bool sync = true;
    AutoDivision division = AutoDivision::quarter;
    float probability = 1.0f; // chance an arp or drift step sounds

    bool operator==(const AutoConfig&) const = default;

    // Settings stored before sync existed: a legacy free rate means unsynced dotted quarters.
    static std::pair<bool, AutoDivision> migratedSyncFields(bool hasStoredSync, bool storedSync,
                                                            std::int64_t storedDivisionIndex,
                                                            bool hasLegacyRate);
};

} // namespace OrvaneKit
