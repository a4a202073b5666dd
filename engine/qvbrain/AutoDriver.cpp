// Forwards auto-player configuration and note tables to the engine.
#include "AutoDriver.h"

#include <algorithm>
#include <cstddef>

namespace qvbrain {

void AutoDriver::pushConfig(OrvaneEngine* engine, const AutoConfig& config) const {
    orve_auto_set_mode(engine, config.mode);
    orve_auto_set_step_seconds(engine, static_cast<float>(config.stepSeconds));
    orve_auto_set_gate_fraction(engine, static_cast<float>(config.gateFraction));
    orve_auto_set_lock(engine, config.lock);
    orve_auto_set_probability(engine, config.probability);
    orve_auto_set_velocity(engine, config.baseVelocity, config.velocityJitter);
    orve_auto_set_rest_prob(engine, config.restProb);
    orve_auto_set_octaves(engine, config.octaves);
    orve_auto_set_turing_length(engine, config.steps);
    orve_auto_set_gate_lock(engine, config.gateLock);
    orve_auto_set_turing_range(engine, config.range);
}

void AutoDriver::pushNoteTable(OrvaneEngine* engine, const GlissGrid& grid) const {
    const int degrees = grid.degreeCount();
    if (degrees < 0) return; // no degrees: an empty table would leave the player nothing to play
    // Only the lowest 64 notes reach the engine, so a grid of absurdly many octaves costs no more.
    const int count = std::min(degrees, kMaxTableEntries - 1) + 1;
    uint8_t notes[kMaxTableEntries];
    for (int i = 0; i < count; ++i) notes[i] = static_cast<uint8_t>(std::clamp(grid.degreeMidi(i), 0, 127));
    orve_auto_set_note_table(engine, notes, count);
}

void AutoDriver::pushNoteTableTuned(OrvaneEngine* engine, const OrvaneTuning& tuning, int root,
                                    GlissScale scale, int octaves) const {
    const std::vector<float> notes = tuning.noteTable(root, scale, octaves);
    if (notes.empty()) return;
    const int count = static_cast<int>(std::min(notes.size(), static_cast<std::size_t>(kMaxTableEntries)));
    orve_auto_set_freq_table(engine, notes.data(), count);
}

void AutoDriver::setEnabled(OrvaneEngine* engine, bool on) const {
    orve_auto_set_enabled(engine, on ? 1 : 0);
}

void AutoDriver::reseed(OrvaneEngine* engine, uint64_t seed) const { orve_auto_reseed(engine, seed); }

} // namespace qvbrain
