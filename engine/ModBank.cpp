/*
 * Turns the editor's modulation slot records into control values for the audio thread. Clean
 * bounds a raw record, setSlot publishes it through the slot's snapshot, and slotValueFrom
 * evaluates a slot copy at a given beat and second. Evaluation leaves its clock in lastSeconds and
 * lastBeats, which setSlot takes as the moment of the edit when it works out where a free-running
 * slot should carry on. Random draws and smoothing persist in the per-slot state between
 * evaluations.
 */
#include "ModBank.h"

#include <algorithm>
#include <cmath>

namespace Orvane {

ModBank::Slot ModBank::Clean(const OrvaneModSlotC& r) noexcept {
    Slot s;
    s.type = (r.type >= 0 && r.type <= 2) ? r.type : 0;
    s.shape = r.shape;
    s.sync = r.sync != 0;
    s.rateHz = std::isfinite(r.rateHz) ? r.rateHz : 0.0f;
    s.divisionBeats = std::isfinite(r.divisionBeats) ? r.divisionBeats : 1.0f;
    s.bipolar = r.bipolar != 0;
    // Slots store at most 16 steps; evaluation allows 64 for the previews.
    s.euSteps = std::clamp(r.euSteps, 1, 16);
    // The limit is the already cleaned step count: 40 steps with 20 hits become 16 and 16.
    s.euHits = std::clamp(r.euHits, 0, s.euSteps);
    s.euRotation = r.euRotation;
    s.euMorph = (std::isfinite(r.euMorph) && r.euMorph > 0.0f) ? std::min(r.euMorph, 1.0f) : 0.0f;
    s.routeCount = 0;
    const int examined = std::min(r.routeCount, kRoutes);
    for (int i = 0; i < examined; ++i) {
        // Rejected routes are skipped and the rest packed to the front, so targets 5, 60, 7 give
        // 5, 7 and a routeCount of 2.
        if (r.targets[i] < 0 || r.targets[i] > 51 || !std::isfinite(r.depths[i])) continue;
        s.targets[s.routeCount] = r.targets[i];
        s.depths[s.routeCount] = std::clamp(r.depths[i], 0.0f, 1.0f);
        ++s.routeCount;
    }
    return s;
}

void ModBank::setSlot(int slot, const Slot& value) {
    if (slot < 0 || slot >= kSlots) return;
    slots[slot].update(value, [this, slot](Slot& next, const Slot& old) {
        const uint32_t bit = 1u << static_cast<uint32_t>(slot);
        if (next.type != 0) {
            inUse_.fetch_or(bit, std::memory_order_release);
        } else {
            inUse_.fetch_and(~bit, std::memory_order_release);
        }
        if (next.type == 0 || next.sync) return;
        const double seconds = lastSeconds;
        // Re-anchors at the last evaluated clock and stores the cycles reached under the old
        // settings, so the output does not jump. At 2 Hz, anchor 10 s, offset 0.25 and clock 11.5
        // s the new offset is 3.25 cycles.
        next.anchorSeconds = seconds;
        if (old.type == 0)
            next.phaseOffset = 0.0;
        else if (old.sync)
            next.phaseOffset =
                lastBeats / (old.divisionBeats <= 1e-9f ? 1.0 : static_cast<double>(old.divisionBeats));
        else
            next.phaseOffset =
                static_cast<double>(old.rateHz) * (seconds - old.anchorSeconds) + old.phaseOffset;
    });
}

float ModBank::RandomForCycle(int64_t cycle) noexcept {
    // Only the low 32 bits of the cycle enter the hash, and unsigned arithmetic makes the
    // wraparound well defined, negative cycles included.
    uint32_t h = static_cast<uint32_t>(static_cast<uint64_t>(cycle)) * 2654435761u + 12345u;
    h ^= h >> 13;
    h *= 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h) * (1.0f / 4294967296.0f) * 2.0f - 1.0f;
}

float ModBank::LfoShapeValue(SlotState& s, int shape, double cycles) noexcept {
    // Floor, not truncation, keeps the phase in range for negative clocks: -0.25 cycles is cycle
    // -1 at phase 0.75.
    const double whole = std::floor(cycles);
    const float phi = static_cast<float>(cycles - whole);
    s.phase = phi;
    // A non-finite clock counts as cycle 0 rather than reaching an undefined conversion.
    const int64_t cycle = std::isfinite(whole) && std::fabs(whole) < 9.0e18 ? static_cast<int64_t>(whole) : 0;
    if (cycle != s.lastCycle) {
        s.heldRandom = RandomForCycle(cycle);
        s.lastCycle = cycle;
    }
    switch (std::clamp(shape, 0, 5)) {
        case 0:
            return std::sin(2.0f * 3.1415927f * phi);
        case 1:
            return phi < 0.5f ? 4.0f * phi - 1.0f : 3.0f - 4.0f * phi;
        case 2:
            return 2.0f * phi - 1.0f;
        case 3:
            return phi < 0.5f ? 1.0f : -1.0f;
        case 4:
            // Covers 1% of the remaining distance per call, so the glide depends on how often this
            // is evaluated, not on the slot's rate.
            s.smoothedRandom += (s.heldRandom - s.smoothedRandom) * 0.01f;
            return s.smoothedRandom;
        default:
            return s.heldRandom;
    }
}

bool ModBank::EuclidOnset(int hits, int steps, int rotation, int step) noexcept {
    const int n = std::clamp(steps, 1, kMaxEuclidSteps);
    if (step < 0 || step >= n || hits <= 0) return false;
    const int k = std::min(hits, n);
    // The second modulo folds negative rotations: -1 over 8 steps is a shift of 7.
    const int shift = ((rotation % n) + n) % n;
    // Position j of the unrotated pattern lands on (shift + j) mod n; invert that.
    const int j = ((step - shift) % n + n) % n;
    // Spreads the hits evenly: 3 hits over 8 steps give onsets at j = 0, 3 and 6. Hits at or above
    // the step count make every step an onset.
    return static_cast<int64_t>(j) * k % n < hits;
}

float ModBank::slotValueFrom(int slot, const Slot& value, double beats, double seconds) noexcept {
    if (slot < 0 || slot >= kSlots || value.type == 0) return 0.0f;
    SlotState& s = state[slot];
    s.shape = std::clamp(value.shape, 0, 5);
    lastSeconds = seconds;
    lastBeats = beats;
    double cycles;
    if (value.sync)
        cycles = beats / (value.divisionBeats <= 1e-9f ? 1.0 : static_cast<double>(value.divisionBeats));
    else
        cycles = static_cast<double>(value.rateHz) * (seconds - value.anchorSeconds) + value.phaseOffset;
    if (!std::isfinite(cycles)) cycles = 0.0;

    float out;
    if (value.type == 2) {
        const int n = std::clamp(value.euSteps, 1, kMaxEuclidSteps);
        // One cycle spans the whole pattern. With 8 steps, 1.3 cycles is position 10.4, so step 2
        // at fraction 0.4; a morph of 0.5 lowers an onset there to 0.8.
        const double p = static_cast<double>(n) * cycles;
        const double whole = std::floor(p);
        const int64_t wholeSteps = std::fabs(whole) < 9.0e18 ? static_cast<int64_t>(whole) : 0;
        const int step = static_cast<int>(((wholeSteps % n) + n) % n);
        const float fraction = static_cast<float>(p - whole);
        out = EuclidOnset(value.euHits, n, value.euRotation, step) ? 1.0f - fraction * value.euMorph : 0.0f;
        if (value.bipolar) out = 2.0f * out - 1.0f;
        slotPhase[slot] = cycles - std::floor(cycles);
    } else {
        const float w = LfoShapeValue(s, s.shape, cycles);
        out = value.bipolar ? w : (w + 1.0f) * 0.5f;
        slotPhase[slot] = s.phase;
    }
    return out;
}

} // namespace Orvane
