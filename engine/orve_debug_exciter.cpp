// Test hooks that set and read the exciter chain of the resonator voices directly.
// They are meant for an idle engine, never one that is rendering.
#include "orve_handle.h"

using Orvane::OrvaneEngineImpl;

extern "C" {

// Writes both voices so they stay alike. The getters below read voiceA alone, so they cannot
// reveal a difference in voiceB.
void orve_debug_set_exciter_slot_kind_for_test(OrvaneEngine* e, int frontEnd, int slot, int kind) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.voiceA.SetExciterSlotKind(frontEnd, slot, kind);
        x.voiceB.SetExciterSlotKind(frontEnd, slot, kind);
    });
}
// Envelope, onset delay and spread go through the engine's own setters, while the other setters
// here write to the two voices directly.
void orve_debug_set_exciter_envelope_for_test(OrvaneEngine* e, float a, float d, float s, float r) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetExciterEnvelope(a, d, s, r); });
}
// Takes seconds, whereas orve_debug_get_exciter_onset_samples_for_test answers in samples, so a
// test comparing the two needs the engine's sample rate.
void orve_debug_set_exciter_onset_delay_for_test(OrvaneEngine* e, float seconds) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetExciterOnsetDelay(seconds); });
}
void orve_debug_set_exciter_spread_for_test(OrvaneEngine* e, float seconds) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetExciterSpread(seconds); });
}
// The first argument is fixed at -1 here and in the pulse width, rate and smoothing setters, so a
// caller cannot pick a front end as it can for the slot kind.
void orve_debug_set_exciter_wave_for_test(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.voiceA.SetExciterWave(-1, v);
        x.voiceB.SetExciterWave(-1, v);
    });
}
void orve_debug_set_exciter_pulse_width_for_test(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.voiceA.SetExciterPulseWidth(-1, v);
        x.voiceB.SetExciterPulseWidth(-1, v);
    });
}
void orve_debug_set_exciter_rate_for_test(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.voiceA.SetExciterRate(-1, v);
        x.voiceB.SetExciterRate(-1, v);
    });
}
void orve_debug_set_exciter_step_smoothing_for_test(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.voiceA.SetExciterStepSmoothing(-1, v);
        x.voiceB.SetExciterStepSmoothing(-1, v);
    });
}
// Both voices get the same offset, which keeps any pitch difference between them unchanged by this
// call.
void orve_debug_set_exciter_frequency_offset_for_test(OrvaneEngine* e, float semitones) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.voiceA.SetFrequencyOffset(semitones);
        x.voiceB.SetFrequencyOffset(semitones);
    });
}
bool orve_debug_get_exciter_envelope_idle_for_test(OrvaneEngine* e, int frontEnd) {
    return Orvane::ReadEngine(e, true,
                              [&](OrvaneEngineImpl& x) { return x.voiceA.ExciterEnvelopeIsIdle(frontEnd); });
}
int orve_debug_get_exciter_onset_samples_for_test(OrvaneEngine* e, int frontEnd) {
    return Orvane::ReadEngine(
        e, 0, [&](OrvaneEngineImpl& x) { return x.voiceA.ExciterOnsetDelaySamples(frontEnd); });
}
float orve_debug_get_exciter_gated_note_for_test(OrvaneEngine* e, int frontEnd) {
    return Orvane::ReadEngine(e, 0.0f,
                              [&](OrvaneEngineImpl& x) { return x.voiceA.ExciterGatedNote(frontEnd); });
}
// Indices past the end, 4 and up for the front end or 2 and up for the slot, give 0 without
// touching the engine. Front end 3 with slot 1 is the highest pair let through, so a 0 may mean a
// bad index as well as a still source.
float orve_debug_get_exciter_phase_increment_for_test(OrvaneEngine* e, int frontEnd, int slot) {
    if (frontEnd >= 4 || slot >= 2) return 0.0f;
    return Orvane::ReadEngine(
        e, 0.0f, [&](OrvaneEngineImpl& x) { return x.voiceA.ExciterSlotPhaseIncrement(frontEnd, slot); });
}
// The voice reports whether a pointer is present, so the answer is inverted here; the fallback of
// true likewise means no pointer.
bool orve_debug_get_exciter_pointer_is_null_for_test(OrvaneEngine* e, int frontEnd) {
    return Orvane::ReadEngine(
        e, true, [&](OrvaneEngineImpl& x) { return !x.voiceA.ExciterHasExcitationPointer(frontEnd); });
}
int orve_debug_get_exciter_slot_kind_for_test(OrvaneEngine* e, int frontEnd, int slot) {
    return Orvane::ReadEngine(e, 0,
                              [&](OrvaneEngineImpl& x) { return x.voiceA.ExciterSlotKind(frontEnd, slot); });
}
float orve_debug_get_exciter_source_param_for_test(OrvaneEngine* e, int frontEnd, int slot, int param) {
    return Orvane::ReadEngine(
        e, 0.0f, [&](OrvaneEngineImpl& x) { return x.voiceA.ExciterSlotParam(frontEnd, slot, param); });
}
bool orve_debug_get_internal_exciter_for_test(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, false,
                              [](OrvaneEngineImpl& x) { return x.voiceA.ExciterLastInternalExciter(); });
}
// Depends on the number alone and needs no engine: 5 gives false, 6 gives true. The boundary is
// written out here, so a change in model numbering has to be repeated by hand.
bool orve_debug_model_uses_string_synth_for_test(int model) { return model > 5; }

// Each output is optional. A null one is skipped and the others are still filled, so a test can
// ask for just the flags.
void orve_debug_motor_telemetry_for_test(OrvaneEngine* e, float* rate, float* dip, uint32_t* flags) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        if (rate) *rate = x.motor.currentRate;
        if (dip) *dip = x.motor.brightnessDip;
        // Idle sits in bit 0 and justStopped in bit 8: idle alone gives 1, justStopped alone 256,
        // both together 257. Reading does not clear justStopped, so polling leaves the motor's
        // state as it was.
        if (flags) *flags = (x.motor.idle ? 1u : 0u) | ((x.motor.justStopped ? 1u : 0u) << 8);
    });
}
// Copies the engine's stored effectiveBrightness and computes nothing, so it shows the value last
// written there, not the effect of a control changed since.
void orve_debug_motor_effective_brightness_for_test(OrvaneEngine* e, float* out) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        if (out) *out = x.effectiveBrightness;
    });
}

} // extern "C"
