#pragma once
// The auto-player: at every step it picks a note from its note table (a slowly mutating
// shift register, a drifting walk or one of eight arpeggio patterns) and plays it through
// the engine's note-on; the block renderer's clock decides when steps fire.
#include "dspkit/Relaxed.h"

#include <atomic>
#include <cstdint>

namespace Orvane {

using dspkit::Relaxed;

class AutoSequencer {
public:
    static constexpr int kCells = 16;
    static constexpr int kMaxTable = 64;
    static constexpr int kPendingNoteOffs = 8;
    enum RunState : int32_t { kRunning = 0, kStopRequested = 1, kStopped = 2 };

    struct Cell {
        uint8_t rest = 1;
        uint8_t raw = 0;
        uint8_t velocity = 64;
    };
    struct PendingNoteOff {
        bool active = false;
        float note = 0.0f;
        uint64_t dueSample = 0;
    };
    // What a step decided.
    struct Tick {
        bool sounds = false;
        int index = 0;
        int velocity = 0;
    };

    AutoSequencer() noexcept;

    // ---- control thread ----
    void SetNoteTable(const float* notes, int count) noexcept; // at least one value; up to 64 kept
    void Reseed(uint64_t seed) noexcept {
        reseedValue = seed;
        reseedPending.store(true, std::memory_order_release);
    }

    // ---- audio thread ----
    // Plays one step through the note-on action and schedules its note-off.
    template <typename NoteOn, typename NoteOff>
    void fireStep(float stepSeconds, double sampleRate, NoteOn&& noteOn, NoteOff&& noteOff) noexcept;
    // The next Turing step's note, key and velocity if it falls within the lookahead.
    bool pollUpcomingStep(double sampleRate, int lookaheadSamples, float& note, uint8_t& key,
                          int& samplesUntil, int& velocity) noexcept;
    void applyReseedIfPending() noexcept;
    void refreshRegisterLength() noexcept;
    // Takes the newest table the control thread handed over, if any. Called once per block.
    void takeNoteTable() noexcept;
    int tableCount() const noexcept { return noteTables[frontTable].count; }
    float tableEntry(int i) const noexcept { return noteTables[frontTable].notes[i]; }

    // SplitMix64 draws; their order is part of the behaviour (a seed replays its notes).
    uint64_t nextRandom() noexcept;
    float drawUniform() noexcept { return static_cast<float>(nextRandom() >> 40) * (1.0f / 16777216.0f); }
    uint32_t drawBelow(uint32_t n) noexcept { return static_cast<uint32_t>((nextRandom() >> 33) % n); }
    uint8_t drawByte() noexcept { return static_cast<uint8_t>((nextRandom() >> 33) & 255u); }
    int drawVelocity() noexcept;

    Tick tickGenerator(int m) noexcept;
    Tick tickTuring(int m) noexcept;
    Tick tickDrift(int m) noexcept;
    Tick tickArp(int pattern, int m) noexcept;
    void initRegister() noexcept;
    void rebuildRegisterSnapshot() noexcept;
    void rebuildDriftSnapshot() noexcept;

    // ---- state (audio thread unless stated) ----
    Cell cells[kCells];
    uint8_t syllableKey = 0;
    bool polled = false;
    int32_t head = 0;
    bool registerReady = false;
    int32_t snapshotLength = 0;
    std::atomic<uint32_t> registerSnapshot{0}; // read by the editor
    std::atomic<uint32_t> driftSnapshot{0};
    int32_t arpIndex = 0;
    int32_t shuffleOrder[kCells] = {};
    int32_t shuffleSize = 0;
    bool arpAscending = true;
    int32_t driftDegree = 0;
    PendingNoteOff pendingNoteOffs[kPendingNoteOffs];
    // Three note tables: the audio thread plays `frontTable`, the control thread fills `backTable`,
    // and a finished table waits in `middleTable` (with kFreshTable set) until the audio thread
    // swaps it in. Neither side ever writes the table the other one is using, however often the
    // control thread writes.
    struct NoteTable {
        float notes[kMaxTable] = {60.0f};
        int32_t count = 1;
    };
    static constexpr int32_t kFreshTable = 4;
    NoteTable noteTables[3];
    int32_t frontTable = 0;              // audio thread only
    int32_t backTable = 1;               // control thread only
    std::atomic<int32_t> middleTable{2}; // index, plus kFreshTable when not yet taken
    uint64_t rngState = 0;
    double stepAccumulator = 0.0;
    uint64_t sampleClock = 0;
    double lastHostBeat;
    double lastFiredBeat = 0.0;
    bool firedValid = false;
    double pendingGridBeat = 0.0;
    bool pendingGridValid = false;

    // ---- settings (control thread writes, audio thread reads) ----
    std::atomic<int32_t> runState{kStopped};
    Relaxed<int32_t> mode{0};
    Relaxed<float> stepSeconds{0.75f};
    std::atomic<bool> syncEnabled{false};
    Relaxed<float> divisionBeats{1.5f};
    Relaxed<float> tempoBpm{120.0f};
    Relaxed<float> gateFraction{0.6f};
    Relaxed<float> lock{0.85f};
    Relaxed<int32_t> turingLength{8};
    Relaxed<float> gateLock{0.85f};
    Relaxed<float> turingRange{1.0f};
    Relaxed<float> probability{1.0f};
    Relaxed<int32_t> baseVelocity{72};
    Relaxed<int32_t> velocityJitter{18};
    Relaxed<float> restProb{0.12f};
    Relaxed<int32_t> octaves{2};
    std::atomic<int32_t> stepCounter{0};
    Relaxed<uint64_t> reseedValue{0};
    std::atomic<bool> reseedPending{false};
    Relaxed<double> hostBeat{0.0};
    std::atomic<bool> hostBeatFresh{false};
    Relaxed<bool> hostTransportRunning{false};
};

template <typename NoteOn, typename NoteOff>
void AutoSequencer::fireStep(float stepSecondsNow, double sampleRate, NoteOn&& noteOn,
                             NoteOff&& noteOff) noexcept {
    polled = false;
    const int m = tableCount() - 1;
    const Tick tick = tickGenerator(m);
    if (!tick.sounds) return;
    const int index = tick.index < 0 ? 0 : (tick.index > m ? m : tick.index);
    const float note = tableEntry(index);
    noteOn(note, tick.velocity, syllableKey);
    stepCounter.fetch_add(1, std::memory_order_acq_rel);

    const float gate = stepSecondsNow * gateFraction;
    const float g = gate > 0.05f ? gate : 0.05f;
    const float frames = static_cast<float>(sampleRate) * g;
    // A huge step length must not overflow the conversion: such a gate simply never ends early.
    const uint64_t gateFrames = frames >= 1.0e18f ? uint64_t{1} << 60 : static_cast<uint64_t>(frames);
    const uint64_t due = sampleClock + gateFrames;

    int slot = -1;
    for (int i = 0; i < kPendingNoteOffs; ++i)
        if (!pendingNoteOffs[i].active) {
            slot = i;
            break;
        }
    if (slot < 0) {
        slot = 0;
        for (int i = 1; i < kPendingNoteOffs; ++i)
            if (pendingNoteOffs[i].dueSample < pendingNoteOffs[slot].dueSample) slot = i;
        noteOff(pendingNoteOffs[slot].note);
    }
    pendingNoteOffs[slot] = {true, note, due};
}

} // namespace Orvane
