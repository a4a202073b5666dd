// Modulation functions of the flat interface, and the engine-free previews.
#include "ModBank.h"
#include "ModTargetTable.h"
#include "dspkit/Math.h"
#include "orve_handle.h"

#include <algorithm>
#include <cmath>

using Orvane::ModBank;

extern "C" {

// The raw record goes through ModBank::Clean before the engine sees it. Clean runs inside the try
// as well, so a throw from either call stays here and does not reach a C caller, which could not
// catch it.
void orve_mod_set_slot(OrvaneEngine* e, int slot, const OrvaneModSlotC* record) {
    auto* engine = Orvane::FromHandle(e);
    if (!engine || !record) return;
    try {
        engine->ModSetSlot(slot, ModBank::Clean(*record));
    } catch (...) {
        // The slot's writer lock could not be taken: the old slot stays published.
    }
}

void orve_mod_clear_slot(OrvaneEngine* e, int slot) {
    auto* engine = Orvane::FromHandle(e);
    if (!engine) return;
    try {
        engine->ModClearSlot(slot);
    } catch (...) {
    }
}

// A NaN or infinite amount becomes 0; a finite one is passed on without a clamp here.
void orve_mod_set_breathe(OrvaneEngine* e, int on, float amount) {
    if (auto* engine = Orvane::FromHandle(e))
        engine->ModSetBreathe(on != 0, std::isfinite(amount) ? amount : 0.0f);
}

void orve_mod_read_telemetry(OrvaneEngine* e, int slot, float* phase, float* value) {
    auto* engine = Orvane::FromHandle(e);
    // The slot is checked before it indexes either array. With a bad slot or a null handle, both
    // outputs read 0.
    const bool valid = engine && slot >= 0 && slot < ModBank::kSlots;
    if (phase) *phase = valid ? engine->modPhaseOut[slot].load() : 0.0f;
    if (value) *value = valid ? engine->modValueOut[slot].load() : 0.0f;
}

// Writes at most kModTargetCount values; entries of a longer out keep what they held, as does the
// whole array on a null handle.
void orve_mod_read_target_values(OrvaneEngine* e, float* out, int count) {
    auto* engine = Orvane::FromHandle(e);
    if (!engine || !out || count <= 0) return;
    for (int i = 0; i < std::min(count, Orvane::detail::kModTargetCount); ++i)
        out[i] = engine->ModReadTargetValue(i);
}

void orve_mod_read_target_active(OrvaneEngine* e, uint8_t* out, int count) {
    auto* engine = Orvane::FromHandle(e);
    if (!engine || !out || count <= 0) return;
    for (int i = 0; i < std::min(count, Orvane::detail::kModTargetCount); ++i)
        out[i] = engine->ModReadTargetActive(i) ? 1 : 0;
}

const char* orve_mod_target_stable_name(int target) { return Orvane::detail::ModTargetRowFor(target).key; }

float orve_lfo_eval(int shape, double phase, float depth) {
    ModBank::SlotState state; // fresh: at cycle -1 nothing has been drawn yet
    const float w = ModBank::LfoShapeValue(state, shape, std::isfinite(phase) ? phase : 0.0);
    return w * dspkit::Clamp(depth, 0.0f, 1.0f);
}

void orve_lfo_eval_series(int shape, float* out, int count, float depth, double start, double end) {
    if (!out || count <= 0) return;
    // One state is carried through the whole series, whereas orve_lfo_eval starts with a fresh one
    // on each call.
    ModBank::SlotState state;
    // Dividing by count - 1 puts both ends in the series: 5 points from 0 to 1 fall at 0, 0.25,
    // 0.5, 0.75 and 1. A single point would divide by zero, so d is 1 there and the phase is
    // start.
    const double d = count < 2 ? 1.0 : static_cast<double>(count - 1);
    const float gain = dspkit::Clamp(depth, 0.0f, 1.0f);
    for (int j = 0; j < count; ++j) {
        const double phase = start + (static_cast<double>(j) / d) * (end - start);
        out[j] = ModBank::LfoShapeValue(state, shape, std::isfinite(phase) ? phase : 0.0) * gain;
    }
}

float orve_euclid_gate(int hits, int steps, int rotation, int step) {
    return ModBank::EuclidOnset(hits, steps, rotation, step) ? 1.0f : 0.0f;
}

} // extern "C"
