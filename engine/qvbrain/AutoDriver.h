#pragma once
// The host side of the auto-player: pushes a whole configuration, a note table from a gliss grid
// or a tuned note table, and switches the player on and off. Keeps no state of its own; every
// call forwards to the engine handle it is given, on the caller's thread.
#include "GlissGrid.h"
#include "OrvaneTuning.h"
#include "orvane.h"

#include <cstdint>

namespace qvbrain {

// The auto-player settings a host stores; the engine clamps each value when it is pushed.
struct AutoConfig {
    int32_t mode = 0;  // 0 Turing, 1-4 and 6-9 arpeggios, 5 drift
    int32_t steps = 8; // Turing register length
    int32_t octaves = 2;
    float lock = 0.85f;
    float gateLock = 0.85f;
    float range = 1.0f;
    float restProb = 0.12f;
    int32_t baseVelocity = 72;
    int32_t velocityJitter = 18;
    double gateFraction = 0.6;
    double stepSeconds = 0.75; // free-running step length
    float probability = 1.0f;
};

class AutoDriver {
public:
    // Octaves go before the Turing length, gate lock and range.
    void pushConfig(OrvaneEngine* engine, const AutoConfig& config) const;
    // The grid's degrees 0..D as MIDI notes clamped to 0..127, lowest first, at most the
    // engine's 64 entries. A grid without degrees sends nothing.
    void pushNoteTable(OrvaneEngine* engine, const GlissGrid& grid) const;
    // Fractional notes of the tuning's named scale; an empty table sends nothing.
    void pushNoteTableTuned(OrvaneEngine* engine, const OrvaneTuning& tuning, int root, GlissScale scale,
                            int octaves) const;
    void setEnabled(OrvaneEngine* engine, bool on) const;
    void reseed(OrvaneEngine* engine, uint64_t seed) const;

    // Entries the engine keeps of a note table.
    static constexpr int kMaxTableEntries = 64;
};

} // namespace qvbrain
