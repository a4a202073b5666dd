// The auto-player's clock: the first step of every sub-block. It ends due notes, carries
// out a requested stop and fires steps, free-running or locked to the host's beat grid.
#include "OrvaneEngineImpl.h"

#include "dspkit/Math.h"

#include <algorithm>
#include <cmath>

namespace Orvane {

namespace {
// 4096 frames at 8 kHz and 300 BPM span 2.6 beats: 164 steps of 1/64 beat.
constexpr int kMaxSyncedStepsPerSubBlock = 256;
} // namespace

void OrvaneEngineImpl::releaseAutoNote(float note) noexcept {
    const float rounded = dspkit::RoundHalfAway(note);
    // The clamp bounds the value before the integer conversion while leaving out-of-range notes
    // outside 0 to 127.
    voiceA.NoteOff(static_cast<int>(dspkit::Clamp(rounded, -1.0f, 128.0f)));
    if (rounded >= 0.0f && rounded <= 127.0f) {
        const int bit = static_cast<int>(rounded);
        // One bit per note across 64-bit words: note 70 is bit 6 of word 1. The atomic AND leaves
        // the other notes' bits alone.
        heldNoteBits[bit / 64].fetch_and(~(uint64_t{1} << (bit % 64)), std::memory_order_acq_rel);
    }
    // Matches within a quarter semitone instead of exactly, so a voice at 60.1 is released by note
    // 60 and one at 60.3 is not.
    for (int s = 0; s < kVoiceSlots; ++s)
        if (gated[s] != 0u && std::fabs(midiNote[s] - note) < 0.25f) gated[s] = 0u;
    // Must round exactly as the claim in fireAutoStep does, or the note-on's id is not found. An
    // unclaimed note yields id 0 and its note-off is still sent.
    const int key = std::clamp(static_cast<int>(dspkit::TruncateToInt64(note + 0.5)), 0, 127);
    const uint32_t id = autoNoteIds.release(key);
    midiOut.PushFromAudio(MakeMidiOutEvent(note, id, 0, kSourceAutoPlayer, kKindNoteOff));
}

void OrvaneEngineImpl::fireAutoStep(float stepSeconds, double rate) noexcept {
    autoSequencer.fireStep(
        stepSeconds, rate,
        [this](float note, int velocity, uint8_t key) {
            // Set only for the duration of this NoteOn, so later calls from elsewhere do not
            // inherit the step's key.
            autoSyllableKey = key;
            NoteOn(note, velocity);
            autoSyllableKey = -1;
            // The id is claimed before the note-on is queued, so the matching release can look it
            // up.
            const uint32_t id = midiOut.NextNoteId();
            autoNoteIds.claim(std::clamp(static_cast<int>(dspkit::TruncateToInt64(note + 0.5)), 0, 127), id);
            midiOut.PushFromAudio(MakeMidiOutEvent(note, id,
                                                   static_cast<uint8_t>(std::clamp(velocity, 1, 127)),
                                                   kSourceAutoPlayer, kKindNoteOn));
        },
        [this](float note) { releaseAutoNote(note); });
}

// Seconds per step; when synced, a quarter-beat division at 120 BPM gives 0.125 s.
double OrvaneEngineImpl::autoStepSeconds() const noexcept {
    const AutoSequencer& a = autoSequencer;
    return a.syncEnabled.load(std::memory_order_acquire)
               ? static_cast<double>(a.divisionBeats) * 60.0 / static_cast<double>(a.tempoBpm)
               : static_cast<double>(a.stepSeconds);
}

void OrvaneEngineImpl::autoPlayerStep(int32_t n) noexcept {
    AutoSequencer& a = autoSequencer;
    const int32_t state = a.runState.load(std::memory_order_acquire);
    if (state == AutoSequencer::kStopRequested) {
        for (auto& pending : a.pendingNoteOffs) {
            if (pending.active) releaseAutoNote(pending.note);
            pending.active = false;
        }
        int32_t expected = AutoSequencer::kStopRequested;
        // Moves to stopped only if the stop request still stands, so a state written since the
        // load above is not overwritten.
        a.runState.compare_exchange_strong(expected, AutoSequencer::kStopped, std::memory_order_acq_rel);
        return;
    }
    if (state != AutoSequencer::kRunning) return;

    // Due notes end before new steps fire, so a step repeating a pitch is not cut off by the
    // earlier note's release.
    for (auto& pending : a.pendingNoteOffs)
        if (pending.active && pending.dueSample <= a.sampleClock) {
            releaseAutoNote(pending.note);
            pending.active = false;
        }
    a.applyReseedIfPending();
    a.refreshRegisterLength();

    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    // The exchange consumes the flag, so one host beat drives one sub-block at most.
    const bool fresh = a.hostBeatFresh.exchange(false, std::memory_order_acq_rel);
    const double beat = a.hostBeat;
    // Locking to the grid needs an earlier beat to compare with, and one that moved. The first
    // beat is only recorded, and a standing transport falls back to the free-running clock.
    if (fresh && a.syncEnabled.load(std::memory_order_acquire) && !std::isnan(a.lastHostBeat) &&
        beat != a.lastHostBeat) {
        autoSyncedSteps(n, beat, rate);
        a.lastHostBeat = beat;
    } else {
        if (fresh) a.lastHostBeat = beat;
        a.stepAccumulator += n;
        double stepFrames = std::max(autoStepSeconds() * rate, 1.0);
        // Subtracting the step keeps the remainder, so timing does not drift. The length is read
        // again for each step to follow tempo changes, and its floor of one frame guarantees that
        // the loop ends.
        while (a.stepAccumulator >= stepFrames - 0.000001) {
            a.stepAccumulator -= stepFrames;
            const double stepSec = autoStepSeconds();
            stepFrames = std::max(stepSec * rate, 1.0);
            fireAutoStep(static_cast<float>(stepSec), rate);
        }
    }
    // Advanced last, so the due check above works with the sub-block's starting sample.
    a.sampleClock += static_cast<uint64_t>(n);
}

void OrvaneEngineImpl::autoSyncedSteps(int32_t n, double beat, double rate) noexcept {
    AutoSequencer& a = autoSequencer;
    const double div = a.divisionBeats;
    const double tempo = a.tempoBpm;
    // Forgets the last fired step, so a transport loop can fire the same grid beat again.
    if (a.lastHostBeat > beat) a.firedValid = false; // the host moved backwards
    const double endBeat = beat + static_cast<double>(n) / rate * tempo / 60.0;
    // First grid point at or after the beat, with a tolerance for rounding: at a division of 0.25,
    // beat 1.0000001 still gives 1.0, not 1.25.
    double grid = std::ceil(beat / div - 0.000001) * div;
    // Takes up a step the previous sub-block left unfired because it lay within the tolerance of
    // its end. Without this, a beat just past that point would round up to the next division and
    // lose the step.
    if (a.pendingGridValid && a.pendingGridBeat < grid && beat - a.pendingGridBeat < 0.000002)
        grid = a.pendingGridBeat;
    a.pendingGridValid = false;
    // A grid point that already fired is skipped when the host reports a beat marginally before or
    // on it.
    if (a.firedValid && std::fabs(grid - a.lastFiredBeat) < 0.000001 * div) grid += div;
    bool fired = false;
    // A grid step is at least 1/64 beat and a sub-block spans at most a few beats, so a handful of
    // steps is all a real transport needs; the cap and the progress check keep a host beat so
    // large that adding a step no longer changes it from looping for ever.
    for (int steps = 0; steps < kMaxSyncedStepsPerSubBlock && endBeat - 0.000001 > grid; ++steps) {
        fireAutoStep(static_cast<float>(60.0 * div / tempo), rate);
        a.lastFiredBeat = grid;
        a.firedValid = true;
        fired = true;
        const double next = grid + div;
        if (!(next > grid)) break;
        grid = next;
    }
    const double stepFrames = std::max(60.0 * div / tempo * rate, 1.0);
    if (grid < endBeat) {
        a.pendingGridBeat = grid;
        a.pendingGridValid = true;
    }
    // Keeps the free-running clock aligned in case the host beat stops arriving. A step fired 0.01
    // beat before the end at 120 BPM and 48 kHz leaves 240 frames; the cap holds the count below a
    // full step.
    a.stepAccumulator =
        fired ? std::min(stepFrames - 1.0, std::max(endBeat - a.lastFiredBeat, 0.0) * 60.0 / tempo * rate)
              : std::min(stepFrames - 1.0, a.stepAccumulator + n);
}

} // namespace Orvane
