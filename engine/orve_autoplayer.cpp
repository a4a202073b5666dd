// Auto-player settings of the flat interface: plain stores of clamped values, read by the
// audio thread at its next step.
#include "dspkit/Math.h"
#include "orve_handle.h"

#include <algorithm>
#include <cmath>

using dspkit::Clamp;
using Orvane::AutoSequencer;

namespace {
// Resolves the handle for the setters and runs fn on that engine's autoSequencer. When FromHandle
// gives null, fn is not called, so a setter without an engine changes nothing.
template <typename Fn> void with(OrvaneEngine* e, Fn&& fn) {
    if (auto* engine = Orvane::FromHandle(e)) fn(engine->autoSequencer);
}
// T comes from the neutral argument alone, so the literal a getter passes (0, 0u or 120.0f) fixes
// its return type as well as its answer without an engine.
template <typename T, typename Fn> T read(OrvaneEngine* e, T neutral, Fn&& fn) {
    auto* engine = Orvane::FromHandle(e);
    return engine ? fn(engine->autoSequencer) : neutral;
}
// max(x, floor) with NaN giving the floor.
float atLeast(float x, float floor) { return x >= floor ? x : floor; }
} // namespace

extern "C" {

void orve_auto_set_enabled(OrvaneEngine* e, int on) {
    with(e, [&](AutoSequencer& a) {
        // Switching off stores kStopRequested. The release store also makes settings written
        // earlier by this thread visible to a reader that loads the new state with acquire.
        a.runState.store(on ? AutoSequencer::kRunning : AutoSequencer::kStopRequested,
                         std::memory_order_release);
    });
}
int orve_auto_get_enabled(OrvaneEngine* e) {
    // Only kRunning counts as on, so this answers 0 as soon as a stop has been requested.
    return read(e, 0, [](AutoSequencer& a) { return a.runState.load() == AutoSequencer::kRunning ? 1 : 0; });
}
void orve_auto_set_mode(OrvaneEngine* e, int mode) {
    // Out-of-range modes go to the nearest end: 12 is stored as 9 and -1 as 0.
    with(e, [&](AutoSequencer& a) { a.mode = std::clamp(mode, 0, 9); });
}
void orve_auto_set_step_seconds(OrvaneEngine* e, float seconds) {
    // The floor of 10 ms allows at most 100 steps per second and keeps zero, negative and NaN
    // lengths out.
    with(e, [&](AutoSequencer& a) { a.stepSeconds = atLeast(seconds, 0.01f); });
}
void orve_auto_set_sync(OrvaneEngine* e, int on) {
    with(e, [&](AutoSequencer& a) { a.syncEnabled.store(on != 0, std::memory_order_release); });
}
void orve_auto_set_division_beats(OrvaneEngine* e, float beats) {
    // The floor is 1/64 of a beat, so a division of 0 or NaN becomes 0.015625 and can still be
    // divided by.
    with(e, [&](AutoSequencer& a) { a.divisionBeats = atLeast(beats, 0.015625f); });
}
void orve_auto_set_host_beat_position(OrvaneEngine* e, double beat) {
    if (!std::isfinite(beat)) return; // a beat position that is not a number cannot anchor a grid
    with(e, [&](AutoSequencer& a) {
        a.hostBeat = beat;
        // The flag is raised after the beat is written, with release order, so a reader that
        // acquires it sees the new beat. Swapping the two stores could pair the flag with the
        // previous beat.
        a.hostBeatFresh.store(true, std::memory_order_release);
    });
}
void orve_auto_set_host_transport_running(OrvaneEngine* e, int running) {
    with(e, [&](AutoSequencer& a) { a.hostTransportRunning = running != 0; });
}
int orve_auto_get_host_transport_running(OrvaneEngine* e) {
    return read(e, 0, [](AutoSequencer& a) { return a.hostTransportRunning ? 1 : 0; });
}
void orve_auto_set_gate_fraction(OrvaneEngine* e, float x) {
    // The lower limit is 0.05, not 0, so a gate of 0 still keeps a twentieth.
    with(e, [&](AutoSequencer& a) { a.gateFraction = Clamp(x, 0.05f, 1.0f); });
}
void orve_auto_set_lock(OrvaneEngine* e, float x) {
    with(e, [&](AutoSequencer& a) { a.lock = Clamp(x, 0.0f, 1.0f); });
}
void orve_auto_set_gate_lock(OrvaneEngine* e, float x) {
    with(e, [&](AutoSequencer& a) { a.gateLock = Clamp(x, 0.0f, 1.0f); });
}
void orve_auto_set_turing_length(OrvaneEngine* e, int length) {
    with(e, [&](AutoSequencer& a) { a.turingLength = std::clamp(length, 1, 16); });
}
void orve_auto_set_turing_range(OrvaneEngine* e, float x) {
    with(e, [&](AutoSequencer& a) { a.turingRange = Clamp(x, 0.0f, 1.0f); });
}
void orve_auto_set_probability(OrvaneEngine* e, float x) {
    with(e, [&](AutoSequencer& a) { a.probability = Clamp(x, 0.0f, 1.0f); });
}
void orve_auto_set_velocity(OrvaneEngine* e, int base, int jitter) {
    with(e, [&](AutoSequencer& a) {
        // The base starts at 1 because a MIDI note-on with velocity 0 means note off. Base and
        // jitter are limited separately, so their sum can reach 127 + 64 = 191.
        a.baseVelocity = std::clamp(base, 1, 127);
        a.velocityJitter = std::clamp(jitter, 0, 64);
    });
}
void orve_auto_set_rest_prob(OrvaneEngine* e, float x) {
    with(e, [&](AutoSequencer& a) { a.restProb = Clamp(x, 0.0f, 1.0f); });
}
void orve_auto_set_octaves(OrvaneEngine* e, int octaves) {
    with(e, [&](AutoSequencer& a) { a.octaves = std::clamp(octaves, 1, 8); });
}
void orve_auto_set_note_table(OrvaneEngine* e, const uint8_t* notes, int count) {
    // An empty or null table is ignored, which leaves the table set before in place.
    if (!notes || count <= 0) return;
    float pitches[AutoSequencer::kMaxTable];
    const int n = std::min(count, AutoSequencer::kMaxTable);
    // Whole note numbers are widened to float because SetNoteTable takes float pitches. Entries
    // beyond kMaxTable are dropped, which also keeps the local array in bounds.
    for (int i = 0; i < n; ++i) pitches[i] = static_cast<float>(notes[i]);
    with(e, [&](AutoSequencer& a) { a.SetNoteTable(pitches, n); });
}
void orve_auto_set_freq_table(OrvaneEngine* e, const float* notes, int count) {
    // Pitches are already floats here, so pointer and count are passed on as given.
    with(e, [&](AutoSequencer& a) { a.SetNoteTable(notes, count); });
}
void orve_auto_reseed(OrvaneEngine* e, uint64_t seed) {
    with(e, [&](AutoSequencer& a) { a.Reseed(seed); });
}
int orve_auto_get_step_counter(OrvaneEngine* e) {
    return read(e, 0, [](AutoSequencer& a) { return static_cast<int>(a.stepCounter.load()); });
}
float orve_auto_get_tempo_bpm(OrvaneEngine* e) {
    // The answer without an engine is 120 rather than 0, so a beat length computed as 60 / bpm
    // stays finite, at 0.5 s.
    return read(e, 120.0f, [](AutoSequencer& a) { return a.tempoBpm.load(); });
}
uint32_t orve_auto_get_register_snapshot(OrvaneEngine* e) {
    return read(e, 0u, [](AutoSequencer& a) { return a.registerSnapshot.load(); });
}
uint32_t orve_auto_get_drift_snapshot(OrvaneEngine* e) {
    return read(e, 0u, [](AutoSequencer& a) { return a.driftSnapshot.load(); });
}

} // extern "C"
