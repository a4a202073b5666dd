#pragma once
// The plug-in's flat functions for the editor. Every function takes the plug-in object first
// (an opaque pointer), runs on the main thread, and accepts a null plug-in: it then does nothing
// and returns the neutral value named beside it.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One incoming MIDI message as the audio thread handled it (16 bytes).
typedef struct MidiActivityRecord {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint8_t ignored;       // 1 when the plug-in does not act on the message
    int32_t sample_offset; // within its block; negative offsets are stored as 0
    uint64_t block_index;
} MidiActivityRecord;

// ---- edition and switches ----
bool qv_is_hosted_format(void* plugin);            // null: false
void qv_set_midi_cc_enabled(void* plugin, int on); // ignored in the application (always on)
int qv_get_midi_cc_enabled(void* plugin);          // null: 0

// ---- shadows of editor choices the audio block needs ----
void qv_set_exciter_mode_shadow(void* plugin, int mode);
int qv_get_exciter_mode_shadow(void* plugin); // null: 0
void qv_set_exciter_slot_a_kind_shadow(void* plugin, int kind);
int qv_get_exciter_slot_a_kind_shadow(void* plugin); // null: 0
void qv_set_exciter_slot_b_kind_shadow(void* plugin, int kind);
int qv_get_exciter_slot_b_kind_shadow(void* plugin);            // null: 0
void qv_set_preset_name_shadow(void* plugin, const char* name); // null name: ""
// A copy in the calling thread's own buffer, valid until that thread's next call. null: "".
const char* qv_get_preset_name_shadow(void* plugin);
void qv_set_auto_shadow(void* plugin, int mode, float lock, float probability, float depth);
// True when set; the outs (each may be null) are filled only then. null: false.
bool qv_get_auto_shadow(void* plugin, int* mode, float* lock, float* probability, float* depth);
void qv_set_auto_gate(void* plugin, float gate);
bool qv_get_auto_gate(void* plugin, float* gate); // null: false
void qv_set_auto_accent(void* plugin, int accent);
bool qv_get_auto_accent(void* plugin, int* accent); // null: false

// ---- parameters and sends ----
double qv_get_param_value(void* plugin, unsigned index); // index >= 71 or null: 0
void qv_set_to_resonator_send(void* plugin, float send); // stored as given
float qv_get_to_resonator_send(void* plugin);            // null: 0
void qv_set_to_particles_send(void* plugin, float send); // stored as given
float qv_get_to_particles_send(void* plugin);            // null: 0
// Clamped to 0..1 (NaN and anything not below 1 become 1) and pushed to the engine.
void qv_set_particles_resonator_send(void* plugin, float send);
float qv_get_particles_resonator_send(void* plugin); // null: 1
float qv_get_input_level(void* plugin);              // null: 0

// ---- diagnostics: block costs and MIDI activity ----
bool qv_perf_diag_enabled(void* plugin); // null: false
// Copies block costs (microseconds) from *cursor on; advances it. null or capacity <= 0: 0.
int qv_perf_drain_block_costs(void* plugin, uint64_t* cursor, int32_t* dst, int capacity);
// Each out may be null. null plug-in: nothing.
void qv_perf_block_stats(void* plugin, uint64_t* blocks, uint64_t* overruns, double* last_sample_rate,
                         int32_t* last_block_frames);
// Reference-counted: capture and bench timing stay on while the count is above 0.
void qv_set_bench_telemetry_enabled(void* plugin, bool on);
// Records in order; 0 while capture is off. null: 0.
int qv_drain_midi_activity(void* plugin, MidiActivityRecord* dst, int capacity);
uint64_t qv_midi_activity_dropped(void* plugin); // null: 0

#ifdef __cplusplus
} // extern "C"
#endif
