/*
 * Brings the engine back in line with the patch after a change that affects several quantised
 * controls at once, such as the clock, tempo, tape length or main loop time. Each entry point that
 * carries a new patch value writes it to the patch first, because run() reads the patch, derives
 * one clock state and pushes all particle controls from it. ParticlesClockStore holds the selected
 * clock and starts such a sweep when the selection changes.
 */
#include "OrvaneKit/ParticlesClockSweep.h"

#include "OrvaneKit/ParticlesClockPush.h"

#include <cmath>

namespace OrvaneKit {

namespace ParticlesClockSweep {

namespace {

bool usable(double v) { return v > 0.0 && std::isfinite(v); }

// A patch built in code may hold short playhead lists; the sweep reads three entries of each.
OrvanePresetParams fitted(const OrvanePresetParams& p) {
    // Filling works on a copy, so the patch itself keeps its short lists.
    static const OrvanePresetParams defaults;
    OrvanePresetParams f = p;
    f.headSpeedPercent = fit(f.headSpeedPercent, kOrvaneHeadCount, defaults.headSpeedPercent);
    f.headPitch = fit(f.headPitch, kOrvaneHeadCount, defaults.headPitch);
    f.headPosition = fit(f.headPosition, kOrvaneHeadCount, defaults.headPosition);
    f.headSync = fit(f.headSync, kOrvaneHeadCount, defaults.headSync);
    f.headSyncBeats = fit(f.headSyncBeats, kOrvaneHeadCount, defaults.headSyncBeats);
    f.headLoopLength = fit(f.headLoopLength, kOrvaneHeadCount, defaults.headLoopLength);
    return f;
}

} // namespace

// One state serves all the pushes, so tables and values rest on the same tempo and tape length. It
// is returned for callers that want to go on using it.
ParticlesClockState run(OrvanePatch& patch, OrvaneEngine& engine, const TuningLadderSource& tuningLadder) {
    namespace Push = ParticlesClockPush;
    const OrvanePresetParams p = fitted(patch.params.get());
    const ParticlesClockState state = ParticlesClockState::derive(p, engine, true);
    Push::cloudPosition(p.cloudPosition, engine, state);
    Push::cloudSize(p.cloudSize, engine, state);
    Push::cloudDensity(p.cloudDensity, engine, state);
    for (std::size_t i = 0; i < kOrvaneHeadCount; ++i) {
        const auto head = static_cast<std::int64_t>(i);
        Push::cloudHeadPosition(head, p.headPosition[i], engine, state);
        engine.setCloudHeadPitch(head, p.headPitch[i]);
        engine.setCloudHeadSpeed(head, p.headSpeedPercent[i]);
        Push::headSyncTableAndFlag(head, p.headSync[i], engine, state);
        Push::headBeatsAndBase(head, p.headSyncBeats[i], engine);
        Push::cloudHeadLoopLength(head, p.headLoopLength[i], engine, state);
    }
    Push::bufferLength(p.bufferSync, p.bufferSyncBeats, p.bufferLengthSeconds, engine, state);
    // Without a source the engine keeps the tuning ladder it has.
    if (tuningLadder) {
        const std::vector<float> ladder = tuningLadder();
        engine.setTuningLadder(ladder);
    }
    return state;
}

ParticlesClockState setClock(ParticlesClock clock, OrvanePatch& patch, OrvaneEngine& engine,
                             const TuningLadderSource& tuningLadder) {
    patch.edit([&](OrvanePresetParams& p) { p.particlesClock = rawValue(clock); });
    return run(patch, engine, tuningLadder);
}

// The tape length sets the ceiling for the quantised controls, so a new length calls for a full
// sweep and not just its own push.
void bufferLengthDidChange(bool sync, float beats, float seconds, OrvanePatch& patch, OrvaneEngine& engine) {
    patch.edit([&](OrvanePresetParams& p) { p.bufferSync = sync; });
    patch.edit([&](OrvanePresetParams& p) { p.bufferSyncBeats = beats; });
    patch.edit([&](OrvanePresetParams& p) { p.bufferLengthSeconds = seconds; });
    const ParticlesClockState state = ParticlesClockState::derive(patch.params.get(), engine, true);
    // Sends the new length ahead of the sweep, which pushes the buffer length after the knobs and
    // heads.
    ParticlesClockPush::bufferLength(sync, beats, seconds, engine, state);
    run(patch, engine);
}

void mainTimeDidChange(float knob, OrvanePatch& patch, OrvaneEngine& engine) {
    patch.edit([&](OrvanePresetParams& p) { p.cloudPosition = knob; });
    if (patch.params.get().particlesClock == 1) {
        run(patch, engine); // the playhead taps are multiples of the main loop time
    } else {
        // With the clock off no other control depends on this knob, so one raw push is enough.
        ParticlesClockPush::cloudPosition(knob, engine, ParticlesClockState::free);
    }
}

// An unusable new tempo is ignored, and an unusable previous one makes any usable tempo count as a
// change.
bool shouldResweep(double previousBpm, double newBpm, double epsilon) {
    if (!usable(newBpm)) return false;
    if (!usable(previousBpm)) return true;
    return std::fabs(newBpm - previousBpm) >= epsilon;
}

// Returns the tempo to pass as `from` next time. A step below epsilon returns the old value, so
// slow drift adds up: with epsilon 0.5, going from 120 to 120.3 keeps 120, and 120.6 then triggers
// the sweep.
double tempoDidChange(double to, double from, OrvanePatch& patch, OrvaneEngine& engine, double epsilon) {
    if (patch.params.get().particlesClock != 1) return to;
    if (!usable(to)) return from;
    if (shouldResweep(from, to, epsilon)) {
        run(patch, engine);
        return to;
    }
    return from;
}

} // namespace ParticlesClockSweep

bool ParticlesClockStore::select(ParticlesClock next, OrvanePatch& patch, OrvaneEngine& engine,
                                 const TuningLadderSource& tuningLadder) {
    // Choosing the current clock again does no work, and the result tells the caller whether a
    // sweep ran.
    if (next == clock.get()) return false;
    clock.set(next);
    patch.edit([&](OrvanePresetParams& p) { p.particlesClock = rawValue(next); });
    ParticlesClockSweep::run(patch, engine, tuningLadder);
    return true;
}

// Takes the clock over from a preset without writing to a patch or sweeping. Raw values other than
// 1 count as free.
void ParticlesClockStore::reseed(const OrvanePresetParams& from) {
    const ParticlesClock next = from.particlesClock == 1 ? ParticlesClock::sync : ParticlesClock::free;
    if (next != clock.get()) clock.set(next);
}

// Derived anew on each call, so it reflects the patch and the engine's tempo at that moment.
ParticlesClockState ParticlesClockStore::state(const OrvanePatch& patch, OrvaneEngine& engine) const {
    return ParticlesClockState::derive(patch.params.get(), engine, true);
}

} // namespace OrvaneKit
