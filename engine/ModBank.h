#pragma once
// The eight modulation slots: LFOs or Euclidean rhythms, free-running or tempo-synced,
// each feeding up to four routes. The editor publishes slots; the audio thread reads
// them once per host block without ever waiting.
#include "ControlSnapshot.h"
#include "dspkit/Relaxed.h"
#include "orvane.h"

#include <atomic>
#include <cstdint>

namespace Orvane {

using dspkit::Relaxed;

class ModBank {
public:
    static constexpr int kSlots = 8;
    static constexpr int kRoutes = 4;
    static constexpr int kMaxEuclidSteps = 64;

    struct Slot {
        int32_t type = 0; // 0 off, 1 LFO, 2 Euclidean
        int32_t shape = 0;
        bool sync = true;
        float rateHz = 1.0f;
        float divisionBeats = 1.0f;
        bool bipolar = true;
        int32_t euHits = 4;
        int32_t euSteps = 8;
        int32_t euRotation = 0;
        float euMorph = 0.0f;
        int32_t routeCount = 0;
        int32_t targets[kRoutes] = {-1, -1, -1, -1};
        float depths[kRoutes] = {};
        double anchorSeconds = 0.0;
        double phaseOffset = 0.0;
    };

    struct SlotState {
        int32_t shape = 0;
        float phase = 0.0f;
        int64_t lastCycle = -1;
        float heldRandom = 0.0f;
        float smoothedRandom = 0.0f;
    };

    // A slot record from the editor, made safe to evaluate.
    static Slot Clean(const OrvaneModSlotC& record) noexcept;

    // Editor thread: publishes a slot (free-running slots keep their phase across edits).
    void setSlot(int slot, const Slot& value);
    Slot readSlot(int slot) const noexcept { return slots[slot].read(); }
    // Audio thread: one bit per slot that may be on. A clear bit means the slot is off (or is being
    // turned on and counts from the next read); reading an off slot costs two atomic operations
    // per block that this spares.
    uint32_t slotsInUse() const noexcept { return inUse_.load(std::memory_order_acquire); }

    // Audio thread: one slot's output at the given clock; 0 for an off slot.
    float slotValueFrom(int slot, const Slot& value, double beats, double seconds) noexcept;

    // Every preparation restarts the slots so the first evaluated cycle draws anew.
    void ResetRunState() noexcept {
        for (auto& s : state) s = SlotState{};
    }

    // A pure function of the cycle number, so every evaluator draws the same value.
    static float RandomForCycle(int64_t cycle) noexcept;
    // One LFO point; advances the state's cycle, random draw and smoothing.
    static float LfoShapeValue(SlotState& s, int shape, double cycles) noexcept;
    // Whether step `step` of a Euclidean rhythm is an onset.
    static bool EuclidOnset(int hits, int steps, int rotation, int step) noexcept;

    ControlSnapshot<Slot> slots[kSlots];
    SlotState state[kSlots];
    double slotPhase[kSlots] = {};
    // Clock of the latest evaluation: written by the audio thread, read when publishing.
    Relaxed<double> lastSeconds{0.0};
    Relaxed<double> lastBeats{0.0};

private:
    // Changed only under the slot's writer lock, before the new copy is published.
    std::atomic<uint32_t> inUse_{0};
};

} // namespace Orvane
