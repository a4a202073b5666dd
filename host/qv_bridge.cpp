// The editor's flat functions over the plug-in object. None of them throws; each accepts a null
// plug-in and then returns its neutral value.
#include "qv_bridge.h"
#include "qv_editor.h"

#include "BridgePlugin.h"
#include "Mirelume.h"

extern "C" {

bool qv_is_hosted_format(void* p) { return p && plug(p)->isHostedFormat(); }

// Any nonzero value switches it on; the getter reports strictly 1 or 0.
void qv_set_midi_cc_enabled(void* p, int on) {
    if (p) plug(p)->setMidiCcEnabled(on != 0);
}

int qv_get_midi_cc_enabled(void* p) { return p && plug(p)->midiCcEnabled() ? 1 : 0; }

void qv_set_exciter_mode_shadow(void* p, int mode) {
    if (p) plug(p)->setExciterModeShadow(mode);
}
int qv_get_exciter_mode_shadow(void* p) { return p ? plug(p)->exciterModeShadow() : 0; }

void qv_set_exciter_slot_a_kind_shadow(void* p, int kind) {
    if (p) plug(p)->setExciterSlotAKindShadow(kind);
}
int qv_get_exciter_slot_a_kind_shadow(void* p) { return p ? plug(p)->exciterSlotAKindShadow() : 0; }

void qv_set_exciter_slot_b_kind_shadow(void* p, int kind) {
    if (p) plug(p)->setExciterSlotBKindShadow(kind);
}
int qv_get_exciter_slot_b_kind_shadow(void* p) { return p ? plug(p)->exciterSlotBKindShadow() : 0; }

void qv_set_preset_name_shadow(void* p, const char* name) {
    if (p) plug(p)->setPresetNameShadow(name);
}

// The caller must neither free nor write through the result: for a null plug-in it points to a
// string literal.
const char* qv_get_preset_name_shadow(void* p) { return p ? plug(p)->presetNameShadow() : ""; }

void qv_set_auto_shadow(void* p, int mode, float lock, float probability, float depth) {
    if (p) plug(p)->setAutoShadow(mode, lock, probability, depth);
}

// False for a null plug-in, with none of the four outputs written, so test the result before
// reading them. The gate and accent getters below follow the same pattern.
bool qv_get_auto_shadow(void* p, int* mode, float* lock, float* probability, float* depth) {
    return p && plug(p)->autoShadow(mode, lock, probability, depth);
}

void qv_set_auto_gate(void* p, float gate) {
    if (p) plug(p)->setAutoGate(gate);
}
bool qv_get_auto_gate(void* p, float* gate) { return p && plug(p)->autoGate(gate); }

void qv_set_auto_accent(void* p, int accent) {
    if (p) plug(p)->setAutoAccent(accent);
}
bool qv_get_auto_accent(void* p, int* accent) { return p && plug(p)->autoAccent(accent); }

double qv_get_param_value(void* p, unsigned index) {
    // The index is unsigned, so one comparison covers both ends: a caller's -1 arrives as a huge
    // number and is refused like any index from kParamCount up. Only a checked index is cast to
    // int.
    if (!p || index >= static_cast<unsigned>(Mirelume::kParamCount)) return 0.0;
    return plug(p)->GetParam(static_cast<int>(index))->Value();
}

void qv_set_to_resonator_send(void* p, float send) {
    if (p) plug(p)->setToResonatorSend(send);
}
float qv_get_to_resonator_send(void* p) { return p ? plug(p)->toResonatorSend() : 0.0f; }

void qv_set_to_particles_send(void* p, float send) {
    if (p) plug(p)->setToParticlesSend(send);
}
float qv_get_to_particles_send(void* p) { return p ? plug(p)->toParticlesSend() : 0.0f; }

void qv_set_particles_resonator_send(void* p, float send) {
    if (p) plug(p)->setParticlesResonatorSend(send);
}
// The neutral value here is 1.0, unlike the two sends above, which give 0.0.
float qv_get_particles_resonator_send(void* p) { return p ? plug(p)->particlesResonatorSend() : 1.0f; }

float qv_get_input_level(void* p) { return p ? plug(p)->inputLevel() : 0.0f; }

bool qv_perf_diag_enabled(void* p) { return p && plug(p)->perfDiagEnabled(); }

int qv_perf_drain_block_costs(void* p, uint64_t* cursor, int32_t* dst, int capacity) {
    // The cursor belongs to the caller and is dereferenced for the drain, so a null one ends the
    // call with 0 before the ring is touched.
    if (!p || !cursor) return 0;
    return plug(p)->blockCosts().drain(*cursor, dst, capacity);
}

// Each output is optional, and a null plug-in leaves them all as they were, so callers should
// initialise them. The values come from separate reads of the ring, not from one combined
// snapshot.
void qv_perf_block_stats(void* p, uint64_t* blocks, uint64_t* overruns, double* last_sample_rate,
                         int32_t* last_block_frames) {
    if (!p) return;
    const qvperf::BlockCostRing& ring = plug(p)->blockCosts();
    if (blocks) *blocks = ring.blocks();
    if (overruns) *overruns = ring.overruns();
    if (last_sample_rate) *last_sample_rate = ring.lastSampleRate();
    if (last_block_frames) *last_block_frames = ring.lastBlockFrames();
}

void qv_set_bench_telemetry_enabled(void* p, bool on) {
    if (p) plug(p)->setBenchTelemetryEnabled(on);
}

// Unlike the block costs, this drain takes no cursor from the caller. A null plug-in yields 0
// records and leaves dst alone.
int qv_drain_midi_activity(void* p, MidiActivityRecord* dst, int capacity) {
    return p ? plug(p)->midiActivity().drain(dst, capacity) : 0;
}

uint64_t qv_midi_activity_dropped(void* p) { return p ? plug(p)->midiActivity().dropped() : 0; }

} // extern "C"

namespace qv {

iplug::IPluginBase* editorDelegateOf(void* p) noexcept {
    // The cast goes through the plug-in's real type so the compiler can adjust the address if the
    // base does not sit at its start; reinterpreting the opaque pointer directly as IPluginBase
    // would skip that adjustment.
    return p ? static_cast<iplug::IPluginBase*>(plug(p)) : nullptr;
}

} // namespace qv
