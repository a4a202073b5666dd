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

// ---- product information (static texts) ----
const char* qv_product_name(void);      // "Mirelume"
const char* qv_product_version(void);   // "1.4.1"
const char* qv_product_copyright(void); // the one-line notice of the About view
const char* qv_product_website_url(void);
// One paragraph per third-party component the build links: name, role, licence.
const char* qv_product_credits(void);

// ---- editor state (saved with the host state) and host-dirty parameters ----
// The open editor's live document; ignored for null bytes or a length outside 1..1,048,576.
void qv_publish_editor_state(void* plugin, const uint8_t* bytes, unsigned length);
// Replaces the stored document (null or length < 1 clears it; over 1,048,576 bytes is refused).
void qv_store_editor_state(void* plugin, const uint8_t* bytes, int length);
int qv_editor_state_size(void* plugin); // null: 0
// Copies min(capacity, size) bytes of the stored document. null, no dst or capacity <= 0: 0
int qv_copy_editor_state(void* plugin, uint8_t* dst, int capacity);
// Whether the host changed parameter index since the editor state was last replaced. null: false
bool qv_is_param_host_dirty(void* plugin, unsigned index);

// ---- factory presets ----
// Recalls factory preset index (keeping the auto-player's transport and pattern when the
// "preset.holdKey" preference is on) and takes its name. null: nothing.
void qv_factory_preset_apply(void* plugin, int index);

// ---- diagnostic exports (for tests and tools; nothing in the products calls them) ----
void* qv_debug_open_editor(void* plugin); // the editor's view. null: null
void qv_debug_close_editor(void* plugin);
void* qv_debug_view_controller(void* plugin);  // null: null
float qv_debug_engine_bloom(void* plugin);     // null or no engine: -1
float qv_debug_engine_delay_mix(void* plugin); // null or no engine: -1
bool qv_debug_cloud_freeze(void* plugin);      // null: false
void qv_debug_set_cloud_freeze(void* plugin, int on);
float qv_debug_cloud_head_position(void* plugin, int head); // null: -1
bool qv_debug_cloud_head_active(void* plugin, int head);    // null: false
float qv_debug_cloud_head_speed(void* plugin, int head);    // null: 0
bool qv_debug_cloud_stretch_heads_locked(void* plugin);     // null: true
int qv_debug_cloud_engine_mode(void* plugin);               // null: -1
// Stores the bytes as the editor state, pushes its patch and reseeds an open editor: 0, or 1
// (refused) for a null plug-in, null bytes or a length below 1.
int qv_debug_inject_editor_state(void* plugin, const uint8_t* bytes, int length);
// A chunk of the 71 parameter defaults and a tail holding the bytes: its length, or -1 for any
// null or non-positive argument or when it does not fit.
int qv_debug_build_class_info_chunk(void* plugin, const uint8_t* bytes, int length, uint8_t* dst,
                                    int capacity);
// A chunk of the first count parameters with the session block (auto lock forced to lock) and
// an empty tail: its length, or -1 (count outside 0..71, no dst, too small). null: -1
int qv_debug_build_session_chunk(void* plugin, int count, uint8_t* dst, int capacity, float lock);
// The auto-player configuration; each out may be null.
void qv_debug_auto_config(void* plugin, int* turing_length, float* lock, float* gate_lock, float* range,
                          float* rest_probability);
float qv_debug_auto_gate(void* plugin); // null: 0
int qv_debug_auto_accent(void* plugin); // null: 0

#ifdef __cplusplus
} // extern "C"
#endif
