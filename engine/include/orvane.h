#pragma once
// Flat C interface of the Orvane sound engine.
//
// Every function taking an engine accepts null: setters then do nothing and getters
// return a neutral value (0 unless documented). Nothing throws across this interface.
// Render functions run on the audio thread; create/prepare/destroy on a control thread,
// never concurrently with a render of the same engine.
#include <stdbool.h>
#include <stdint.h>

#include "orvane_midi_cc.h"
#include "orvane_texture_records.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OrvaneEngine OrvaneEngine;

// An outgoing MIDI echo of a note the engine played on its own initiative.
typedef struct CMidiOutEvent {
    float note;            // fractional MIDI note
    uint32_t note_id;      // ids start at 1 and are shared by every source
    uint8_t velocity;      // 0 for note-offs and retunes
    uint8_t source;        // 1 auto-player, 2 editor keyboard, 3 visual strum
    uint8_t kind;          // 0 note-on, 1 note-off, 2 retune
    uint16_t frame_offset; // offset within the block (always 0)
} CMidiOutEvent;

// ---- lifecycle and rendering ----

// The resonator voices step on a fixed grid of 24 frames, whatever block size the host uses, so
// the instrument sounds the same at any block size; their output lags their excitation by this
// many frames at every sample rate. The through and effect path has no latency.
#define ORVE_RESONATOR_LATENCY_FRAMES 24
// Sample rates the engine runs at, in Hz (both ends included).
#define ORVE_MIN_SAMPLE_RATE 8000.0
#define ORVE_MAX_SAMPLE_RATE 768000.0
// True when sample_rate lies in ORVE_MIN_SAMPLE_RATE..ORVE_MAX_SAMPLE_RATE (NaN and infinities: false).
bool orve_sample_rate_supported(double sample_rate);
// A new engine, already prepared for the sample rate and maximum block; null when memory runs out
// or the sample rate is outside the supported range.
OrvaneEngine* orve_create(int32_t max_block, double sample_rate);
void orve_destroy(OrvaneEngine* e);
// Full reset of the signal state; stored settings are kept. The block is clamped to 1..4096.
// A sample rate outside the supported range does nothing: the engine stays as it was.
void orve_prepare(OrvaneEngine* e, double sample_rate, int32_t max_block);
// The sample rate of the last successful prepare (or of creation). Main thread. null: 0
double orve_get_sample_rate(OrvaneEngine* e);
// The render calls (and the test hooks that render) run with flush-to-zero and denormals-are-zero
// on and give the caller's floating-point mode back on return; no output sample is subnormal.
// Instrument use: exciter input may be null. Does nothing when an output is null.
void orve_render(OrvaneEngine* e, const float* exciter_in, float* out_left, float* out_right, int32_t frames);
// As orve_render, with a stereo through input (both sides or neither) fed to the particles stage.
void orve_render_ex(OrvaneEngine* e, const float* exciter_in, const float* through_left,
                    const float* through_right, float* out_left, float* out_right, int32_t frames);
// Effect use: as orve_render_ex, with the through input also forming the dry signal.
void orve_render_fx(OrvaneEngine* e, const float* exciter_in, const float* through_left,
                    const float* through_right, float* out_left, float* out_right, int32_t frames);

// ---- telemetry copy-out (main thread) ----
typedef struct OrvaneScopePointC {
    float left;
    float right;
} OrvaneScopePointC;

typedef struct OrvaneVoiceSnapshotC {
    int32_t slot;
    uint32_t generation; // grows at every note-on in the slot
    float midi_note;
    float energy;
    uint32_t gated;
} OrvaneVoiceSnapshotC;

// Each copies the most recent min(capacity, 2048) frames, oldest first, and returns the count.
int orve_copy_scope_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity);         // final output
int orve_copy_scope_dry_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity);     // resonator bus
int orve_copy_exciter_scope_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity); // left = right
int orve_copy_cloud_scope_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity);
int orve_copy_res_a_scope_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity);
int orve_copy_res_b_scope_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity);
int orve_copy_reverb_scope_frame(OrvaneEngine* e, OrvaneScopePointC* out, int capacity);
int orve_copy_voice_snapshot(OrvaneEngine* e, OrvaneVoiceSnapshotC* out, int capacity);
float orve_get_feedback_level(OrvaneEngine* e);
// The particles stage's live grains (head -1 when the granular voice plays).
int orve_copy_grain_snapshot(OrvaneEngine* e, OrvaneGrainSnapshotC* out, int capacity);
// Loop taps and splice points are published only while visual telemetry is enabled.
int orve_copy_loop_telemetry(OrvaneEngine* e, OrvaneLoopTapC* out, int capacity);
int orve_copy_splice_events(OrvaneEngine* e, OrvaneSpliceEventC* out, int capacity);
void orve_set_viz_telemetry_enabled(OrvaneEngine* e, bool on);
bool orve_get_viz_telemetry_enabled(OrvaneEngine* e);
float orve_get_texture_playhead(OrvaneEngine* e); // 0..1

// ---- modulation ----
// One modulation slot as the editor configures it. Every field is 4 bytes wide.
typedef struct OrvaneModSlotC {
    int32_t type;        // 0 off, 1 LFO, 2 Euclidean
    int32_t shape;       // LFO: 0 sine, 1 triangle, 2 saw, 3 square, 4 smooth random, 5 sample and hold
    int32_t sync;        // non-zero: the phase follows the beat clock
    float rateHz;        // cycles per second when free
    float divisionBeats; // beats per cycle when synced
    int32_t bipolar;     // non-zero: -1..1, else 0..1
    int32_t euHits;
    int32_t euSteps;
    int32_t euRotation;
    float euMorph;      // 0..1: decay of each onset over its step
    int32_t routeCount; // 0..4
    int32_t targets[4]; // 0..51
    float depths[4];    // 0..1
} OrvaneModSlotC;

void orve_mod_set_slot(OrvaneEngine* e, int slot, const OrvaneModSlotC* record);
void orve_mod_clear_slot(OrvaneEngine* e, int slot);
void orve_mod_set_breathe(OrvaneEngine* e, int on, float amount);
void orve_mod_read_telemetry(OrvaneEngine* e, int slot, float* phase, float* value);
void orve_mod_read_target_values(OrvaneEngine* e, float* out, int count);
void orve_mod_read_target_active(OrvaneEngine* e, uint8_t* out, int count);
const char* orve_mod_target_stable_name(int target);
// Previews that match the sound, without an engine.
float orve_lfo_eval(int shape, double phase, float depth);
void orve_lfo_eval_series(int shape, float* out, int count, float depth, double start, double end);
float orve_euclid_gate(int hits, int steps, int rotation, int step);

// ---- notes and voices ----
// Editor keyboard (main thread): played at the next render, echoed to the MIDI output at once.
void orve_note_on(OrvaneEngine* e, int note, int velocity);
void orve_note_on_f(OrvaneEngine* e, float note, int velocity);
void orve_note_off(OrvaneEngine* e, int note);
void orve_note_off_f(OrvaneEngine* e, float note);
void orve_all_notes_off(OrvaneEngine* e);
// Host and MIDI device notes (audio thread, between renders): played at once, never echoed.
void orve_note_on_host(OrvaneEngine* e, float note, int velocity);
void orve_note_off_host(OrvaneEngine* e, float note);
void orve_all_notes_off_host(OrvaneEngine* e);
// Audio thread, after each block: echoes waiting to be sent; returns how many were written.
int orve_drain_midi_out(OrvaneEngine* e, CMidiOutEvent* out, int capacity);
uint32_t orve_midi_out_dropped(OrvaneEngine* e);

int orve_get_active_voices(OrvaneEngine* e);
int orve_get_polyphony(OrvaneEngine* e); // null: 1
void orve_set_resonator_polyphony(OrvaneEngine* e, int voices);
void orve_set_resonator_chord(OrvaneEngine* e, int chord);
void orve_set_resonator_chord_table(OrvaneEngine* e, int table);
int orve_resonator_num_chords(int table, int polyphony);
void orve_set_parallel_mode(OrvaneEngine* e, int mode);
void orve_set_resonator_note(OrvaneEngine* e, float pitch);
int orve_parallel_b_model(int mode, int model);
float orve_parallel_b_damping(int mode, float damping);
float orve_parallel_b_strum_note(int mode, float last_note, float anchor_note);
float orve_parallel_b_output_gain(int sustain_on, float drone_level, float strum_gain);
int orve_layer_note_degree(int n, float x);
void orve_layer_set_note_table(OrvaneEngine* e, const uint8_t* notes, int count);
void orve_layer_set_freq_table(OrvaneEngine* e, const float* notes, int count);

// ---- sung voice ----
int orve_voice_sim_available(void); // 1: every build has the synthesiser
void orve_set_voice_sim(OrvaneEngine* e, bool on);
void orve_set_voice_sim_level(OrvaneEngine* e, float level);
void orve_set_voice_sim_sends(OrvaneEngine* e, float to_resonator, float direct);
void orve_set_voice_sim_follow_knobs(OrvaneEngine* e, bool on);
void orve_set_voice_sim_body(OrvaneEngine* e, float a, float b); // a: man to woman, b: towards a child
void orve_set_voice_sim_glide(OrvaneEngine* e, float seconds);
void orve_set_voice_sim_vocalize(OrvaneEngine* e, float amount);
// Copies the 336-float telemetry block; 1 when it holds a published state.
int orve_voice_sim_telemetry(OrvaneEngine* e, float* destination, int capacity);
void orve_set_voice_sim_look_ahead(OrvaneEngine* e, bool on);
void orve_set_voice_sim_dynamics(OrvaneEngine* e, float amount);
void orve_set_voice_sim_legato(OrvaneEngine* e, bool on);
void orve_set_voice_sim_words(OrvaneEngine* e, const char* utf8_words);
int orve_voice_sim_words_syllables(OrvaneEngine* e);
int orve_voice_sim_words_word_of(OrvaneEngine* e, int syllable); // -1 outside the words
void orve_set_voice_sim_vowel(OrvaneEngine* e, int vowel);
void orve_set_voice_sim_tone(OrvaneEngine* e, float breath, float tension, float vibrato);

// ---- auto-player ----
void orve_auto_set_enabled(OrvaneEngine* e, int on);
int orve_auto_get_enabled(OrvaneEngine* e);
void orve_auto_set_mode(OrvaneEngine* e, int mode); // 0 Turing, 1-4 and 6-9 arpeggios, 5 drift
void orve_auto_set_step_seconds(OrvaneEngine* e, float seconds);
void orve_auto_set_sync(OrvaneEngine* e, int on);
void orve_auto_set_division_beats(OrvaneEngine* e, float beats);
void orve_auto_set_host_beat_position(OrvaneEngine* e, double beat);
void orve_auto_set_host_transport_running(OrvaneEngine* e, int running);
int orve_auto_get_host_transport_running(OrvaneEngine* e);
void orve_auto_set_gate_fraction(OrvaneEngine* e, float fraction);
void orve_auto_set_lock(OrvaneEngine* e, float lock);
void orve_auto_set_gate_lock(OrvaneEngine* e, float lock);
void orve_auto_set_turing_length(OrvaneEngine* e, int length);
void orve_auto_set_turing_range(OrvaneEngine* e, float range);
void orve_auto_set_probability(OrvaneEngine* e, float probability);
void orve_auto_set_velocity(OrvaneEngine* e, int base, int jitter);
void orve_auto_set_rest_prob(OrvaneEngine* e, float probability);
void orve_auto_set_octaves(OrvaneEngine* e, int octaves);
// Note tables: integral MIDI notes, or tuned fractional note numbers; empty tables are ignored.
void orve_auto_set_note_table(OrvaneEngine* e, const uint8_t* notes, int count);
void orve_auto_set_freq_table(OrvaneEngine* e, const float* notes, int count);
void orve_auto_reseed(OrvaneEngine* e, uint64_t seed);
int orve_auto_get_step_counter(OrvaneEngine* e);
float orve_auto_get_tempo_bpm(OrvaneEngine* e); // null: 120
uint32_t orve_auto_get_register_snapshot(OrvaneEngine* e);
uint32_t orve_auto_get_drift_snapshot(OrvaneEngine* e);

// ---- resonator and exciter controls ----
void orve_set_resonator_model(OrvaneEngine* e, int model);
// The model last set, as given (the engine plays an unknown one as model 0).
int orve_get_resonator_model(OrvaneEngine* e); // null: 0
void orve_set_resonator_structure(OrvaneEngine* e, float x);
void orve_set_resonator_brightness(OrvaneEngine* e, float x);
void orve_set_resonator_damping(OrvaneEngine* e, float x);
void orve_set_resonator_position(OrvaneEngine* e, float x);
void orve_set_resonator_level(OrvaneEngine* e, float x);
void orve_set_resonator_parity(OrvaneEngine* e, bool on);
bool orve_get_resonator_parity(OrvaneEngine* e);
void orve_set_internal_exciter(OrvaneEngine* e, bool on);
void orve_set_velocity_brightness(OrvaneEngine* e, bool on);
bool orve_get_velocity_brightness(OrvaneEngine* e);
void orve_set_bloom(OrvaneEngine* e, float x);
float orve_get_bloom(OrvaneEngine* e);
void orve_set_drone_level(OrvaneEngine* e, float x);
void orve_set_drone_detune(OrvaneEngine* e, float semitones);
void orve_set_voice_width(OrvaneEngine* e, float x);
void orve_set_motor_speed(OrvaneEngine* e, int step);
void orve_set_motor_rate(OrvaneEngine* e, float hz);
void orve_set_motor_depth(OrvaneEngine* e, float depth);
void orve_set_excitation_cutoff_hz(OrvaneEngine* e, float hz); // negative: follow the note
float orve_get_excitation_cutoff_hz(OrvaneEngine* e);          // null: -1
void orve_set_excitation_cutoff_normalized(OrvaneEngine* e, float n);
void orve_set_excitation_cutoff_follow(OrvaneEngine* e, bool follow);
void orve_set_excitation_resonance(OrvaneEngine* e, float r); // negative: follow
float orve_get_excitation_resonance(OrvaneEngine* e);         // null: -1
void orve_set_excitation_resonance_normalized(OrvaneEngine* e, float n);
void orve_set_excitation_resonance_follow(OrvaneEngine* e, bool follow);
void orve_set_excitation_mode(OrvaneEngine* e, float x);
void orve_set_excitation_key_track(OrvaneEngine* e, float x);
void orve_set_exciter_mode(OrvaneEngine* e, int mode);
void orve_set_friction(OrvaneEngine* e, float x);
void orve_set_impact_hardness(OrvaneEngine* e, float x);
void orve_set_structure_envelope(OrvaneEngine* e, float x);
void orve_set_exciter_envelope(OrvaneEngine* e, float attack, float decay, float sustain, float release);
void orve_set_exciter_onset_delay(OrvaneEngine* e, float seconds);
void orve_set_exciter_spread(OrvaneEngine* e, float seconds);
void orve_set_exciter_attack(OrvaneEngine* e, float seconds);
void orve_set_exciter_decay(OrvaneEngine* e, float seconds);
void orve_set_exciter_sustain(OrvaneEngine* e, float level);
void orve_set_exciter_release(OrvaneEngine* e, float seconds);
float orve_get_exciter_attack(OrvaneEngine* e);
float orve_get_exciter_decay(OrvaneEngine* e);
float orve_get_exciter_sustain(OrvaneEngine* e);
float orve_get_exciter_release(OrvaneEngine* e);
void orve_set_exciter_slot_a_kind(OrvaneEngine* e, int kind);
void orve_set_exciter_slot_b_kind(OrvaneEngine* e, int kind);
void orve_set_exciter_slot_b_friction(OrvaneEngine* e, float x);
void orve_set_exciter_slot_b_hardness(OrvaneEngine* e, float x);
void orve_set_exciter_mix(OrvaneEngine* e, float x);

// ---- strum and visual strum (main thread) ----
void orve_strum_excite(OrvaneEngine* e, float position, float velocity);
void orve_set_strum_character(OrvaneEngine* e, float attack_ms, float decay_ms, float release_ms,
                              float high_pass_hz, float burst_length_ms, float level, bool noise_only);
void orve_set_visual_strum_exciter(OrvaneEngine* e, int mode);
void orve_visual_strum(OrvaneEngine* e, float velocity, float position);
void orve_visual_strum_release(OrvaneEngine* e);
float orve_layer_last_strum_note(OrvaneEngine* e);
int orve_layer_last_strum_velocity(OrvaneEngine* e); // null: 1

// ---- tuning ladder and sync snap ----
void orve_set_tuning_ladder(OrvaneEngine* e, const float* ladder, int n);
float orve_tuning_ladder_snap(OrvaneEngine* e, float x);
void orve_set_sync_snap_table(OrvaneEngine* e, int table, const float* keys, const float* values, int n);
float orve_sync_snap_debug(OrvaneEngine* e, int table, float x);
void orve_apply_head_div_knob(OrvaneEngine* e, int head, float knob);
void orve_set_cloud_head_div_base(OrvaneEngine* e, int head, float knob);

// ---- particles stage: granular voice ("texture") and tape/texture engine ("cloud") ----
void orve_set_texture_mode(OrvaneEngine* e, int mode); // preset 0..3 of the granular voice
int orve_get_texture_mode(OrvaneEngine* e);
void orve_set_texture_size_ms(OrvaneEngine* e, float ms);
void orve_set_texture_density_hz(OrvaneEngine* e, float hz);
void orve_set_texture_spread(OrvaneEngine* e, float spread);
void orve_set_texture_position(OrvaneEngine* e, float position);
void orve_set_texture_jitter(OrvaneEngine* e, float ms);
void orve_set_texture_pitch(OrvaneEngine* e, float semitones);
void orve_set_texture_octave_prob(OrvaneEngine* e, float probability);
void orve_set_texture_cutoff(OrvaneEngine* e, float x); // 0..1: 200 Hz x 90^x
void orve_set_texture_resonance(OrvaneEngine* e, float resonance);
void orve_set_texture_overlap(OrvaneEngine* e, float overlap);
void orve_set_texture_window_shape(OrvaneEngine* e, float shape);
void orve_set_texture_reverse_prob(OrvaneEngine* e, float probability);
void orve_set_texture_mix(OrvaneEngine* e, float mix);
float orve_get_texture_mix(OrvaneEngine* e);             // the stored mix, 0..1; null: 0
void orve_set_cloud_engine(OrvaneEngine* e, int engine); // 1: the granular voice plays, else the tape
void orve_set_cloud_position(OrvaneEngine* e, float x);
void orve_set_cloud_size(OrvaneEngine* e, float x);
void orve_set_cloud_density(OrvaneEngine* e, float x);
void orve_set_cloud_texture(OrvaneEngine* e, float x);
void orve_set_cloud_spread(OrvaneEngine* e, float x);
void orve_set_cloud_tone(OrvaneEngine* e, float tone);       // -1 dark .. 1 thin
void orve_set_cloud_feedback(OrvaneEngine* e, float amount); // 0..0.98
void orve_set_cloud_pitch(OrvaneEngine* e, float semitones);
void orve_set_cloud_scan_speed(OrvaneEngine* e, float speed);
void orve_set_cloud_grain_beats(OrvaneEngine* e, float beats);
float orve_get_cloud_grain_beats(OrvaneEngine* e);
void orve_set_cloud_freeze(OrvaneEngine* e, bool on);
bool orve_get_cloud_freeze(OrvaneEngine* e);
void orve_set_cloud_seed_deterministic(OrvaneEngine* e, bool on);
bool orve_get_cloud_seed_deterministic(OrvaneEngine* e);
void orve_set_cloud_position_jitter(OrvaneEngine* e, float x);
float orve_get_cloud_position_jitter(OrvaneEngine* e);      // null: 0.2
float orve_get_cloud_position_jitter_span(OrvaneEngine* e); // null: 0.008
float orve_get_cloud_position_jitter_seconds(OrvaneEngine* e);
float orve_cloud_position_jitter_seconds_for(float x);
// Heads 0..2; other indices are ignored (getters give 0).
void orve_set_cloud_head_enabled(OrvaneEngine* e, int head, bool on);
bool orve_get_cloud_head_active(OrvaneEngine* e, int head);
void orve_set_cloud_head_speed(OrvaneEngine* e, int head, float speed);
float orve_get_cloud_head_speed(OrvaneEngine* e, int head);
void orve_set_cloud_head_pitch(OrvaneEngine* e, int head, float semitones);
void orve_set_cloud_head_position(OrvaneEngine* e, int head, float x);
void orve_set_cloud_head_position_abs(OrvaneEngine* e, int head, float x);
float orve_get_cloud_head_position_param(OrvaneEngine* e, int head);
void orve_set_cloud_head_pan(OrvaneEngine* e, int head, float pan);
void orve_set_cloud_head_loop_length(OrvaneEngine* e, int head, float x);
float orve_get_cloud_head_loop_length(OrvaneEngine* e, int head); // bad head or null: -1
void orve_set_cloud_head_sync(OrvaneEngine* e, int head, bool on);
void orve_set_cloud_head_sync_beats(OrvaneEngine* e, int head, float beats);
float orve_get_cloud_head_sync_beats(OrvaneEngine* e, int head);
void orve_set_cloud_stretch_heads_locked(OrvaneEngine* e, bool locked);
bool orve_get_cloud_stretch_heads_locked(OrvaneEngine* e); // null: true
void orve_set_tempo(OrvaneEngine* e, float bpm);
void orve_set_buffer_sync(OrvaneEngine* e, bool on);
void orve_set_buffer_length_seconds(OrvaneEngine* e, float seconds);
void orve_set_buffer_sync_beats(OrvaneEngine* e, float beats);
float orve_get_buffer_length_seconds(OrvaneEngine* e);
void orve_set_cloud_tape_mode(OrvaneEngine* e,
                              int mode); // 0 stereo16, 1 mu-law stereo, 2 mono16, 3 mu-law mono
int orve_get_cloud_tape_mode(OrvaneEngine* e);
void orve_set_cloud_engine_mode(OrvaneEngine* e,
                                int mode); // 0 granular, 1 looping delay, 2 stretch, 3 spectral
int orve_get_cloud_engine_mode(OrvaneEngine* e);
float orve_get_cloud_tape_max_seconds(OrvaneEngine* e, int mode);
float orve_get_cloud_tape_capacity_seconds(OrvaneEngine* e, int mode);
float orve_get_cloud_write_head(OrvaneEngine* e);
float orve_get_cloud_head_position(OrvaneEngine* e, int head);
float orve_get_cloud_head_velocity(OrvaneEngine* e, int head);
int orve_copy_cloud_waveform(OrvaneEngine* e, float* out, int points);

// ---- delay, reverb, particles send, resonance tamer ----
void orve_set_delay_mix(OrvaneEngine* e, float mix); // stored as given, played clamped to 0..1
void orve_set_delay_feedback(OrvaneEngine* e, float feedback);
void orve_set_delay_time(OrvaneEngine* e, float position); // knob 0..1: a free time or a synced division
void orve_set_delay_sync(OrvaneEngine* e, bool on);
void orve_set_delay_pingpong(OrvaneEngine* e, bool on);
void orve_set_delay_time_change_mode(OrvaneEngine* e, int mode); // 0 tape glide, 1 crossfade; others ignored
void orve_set_delay_tone(OrvaneEngine* e, float tone);           // -1..1
float orve_get_delay_mix(OrvaneEngine* e);
float orve_get_delay_feedback(OrvaneEngine* e);
float orve_get_delay_time(OrvaneEngine* e);
bool orve_get_delay_sync(OrvaneEngine* e);
bool orve_get_delay_pingpong(OrvaneEngine* e);
float orve_get_delay_tone(OrvaneEngine* e);
int orve_get_delay_time_change_mode(OrvaneEngine* e);         // null: 1
void orve_set_reverb_mix(OrvaneEngine* e, float mix);         // NaN: 0.3
void orve_set_reverb_size(OrvaneEngine* e, float size);       // NaN: 0.5
void orve_set_reverb_damping(OrvaneEngine* e, float damping); // NaN: 0.5
void orve_set_reverb_predelay_ms(OrvaneEngine* e, float ms);  // accepted and ignored
void orve_set_reverb_shimmer(OrvaneEngine* e, float amount);  // accepted and ignored
void orve_set_reverb_freeze(OrvaneEngine* e, bool on);
bool orve_get_reverb_freeze(OrvaneEngine* e);
void orve_set_particles_resonator_send(OrvaneEngine* e, float send);
float orve_get_particles_resonator_send(OrvaneEngine* e); // null: 1
void orve_set_resonance_tamer(OrvaneEngine* e, int mask); // 2 multiband, 4 spectral
int orve_get_resonance_tamer(OrvaneEngine* e);
void orve_set_tame_multiband(OrvaneEngine* e, bool on);
void orve_set_tame_spectral(OrvaneEngine* e, bool on);

// ---- G.711 μ-law, as the tape stores it ----
float orve_mu_law_decode(int code);           // code 0..255, else 0
float orve_mu_law_max_error(float amplitude); // worst round-trip error up to that amplitude

// ---- test hooks ----
// Fill byte for the memory of engines made afterwards (fill & 0xFF), or none for a negative value.
void orve_debug_set_create_fill_for_test(int32_t fill);
// Exciter chain of the resonator voices (voice A for reads; frontEnd is a voice 0..3, -1 all).
void orve_debug_set_exciter_slot_kind_for_test(OrvaneEngine* e, int front_end, int slot, int kind);
void orve_debug_set_exciter_envelope_for_test(OrvaneEngine* e, float attack, float decay, float sustain,
                                              float release);
void orve_debug_set_exciter_onset_delay_for_test(OrvaneEngine* e, float seconds);
void orve_debug_set_exciter_spread_for_test(OrvaneEngine* e, float seconds);
void orve_debug_set_exciter_wave_for_test(OrvaneEngine* e, float x);
void orve_debug_set_exciter_pulse_width_for_test(OrvaneEngine* e, float x);
void orve_debug_set_exciter_rate_for_test(OrvaneEngine* e, float x);
void orve_debug_set_exciter_step_smoothing_for_test(OrvaneEngine* e, float x);
void orve_debug_set_exciter_frequency_offset_for_test(OrvaneEngine* e, float semitones);
bool orve_debug_get_exciter_envelope_idle_for_test(OrvaneEngine* e, int front_end); // null: true
int orve_debug_get_exciter_onset_samples_for_test(OrvaneEngine* e, int front_end);
float orve_debug_get_exciter_gated_note_for_test(OrvaneEngine* e, int front_end);
float orve_debug_get_exciter_phase_increment_for_test(OrvaneEngine* e, int front_end, int slot);
bool orve_debug_get_exciter_pointer_is_null_for_test(OrvaneEngine* e, int front_end); // null: true
int orve_debug_get_exciter_slot_kind_for_test(OrvaneEngine* e, int front_end, int slot);
float orve_debug_get_exciter_source_param_for_test(OrvaneEngine* e, int front_end, int slot, int param);
bool orve_debug_get_internal_exciter_for_test(OrvaneEngine* e);
bool orve_debug_model_uses_string_synth_for_test(int model);
// Vibrato motor: rate, brightness dip, and idle (lowest byte) / just stopped (next byte).
void orve_debug_motor_telemetry_for_test(OrvaneEngine* e, float* rate, float* dip, uint32_t* flags);
void orve_debug_motor_effective_brightness_for_test(OrvaneEngine* e, float* out);
// Standalone exciter sources and front ends (sample rate 0 or less: 48 kHz), rendered in 24-sample chunks.
void orve_debug_render_exciter_source_for_test(int kind, float* out, int n, float sample_rate,
                                               float frequency, float wave, float pulse_width, float rate,
                                               float step_smoothing);
void orve_debug_render_external_voice_source_for_test(const float* voice, int len, float* out, int n);
float orve_debug_exciter_source_increment_for_test(int kind, float frequency, float rate);
void orve_debug_render_exciter_front_end_for_test(int slot_a_kind, int slot_b_kind, float* out, int n,
                                                  float sample_rate, float frequency, float wave,
                                                  float pulse_width, float rate, float step_smoothing,
                                                  float mix);
void orve_debug_render_exciter_front_end_with_envelope_for_test(int slot_a_kind, int slot_b_kind, float* out,
                                                                int n, float sample_rate, float frequency,
                                                                float wave, float pulse_width, float rate,
                                                                float step_smoothing, float mix, float attack,
                                                                float decay, float sustain, float release);
float orve_debug_excitation_filter_mode_impulse_sign_for_test(float mode);
// Tape/texture engine internals.
void orve_debug_cloud_process(OrvaneEngine* e, const float* in_left, const float* in_right, float* out_left,
                              float* out_right, int n);
float orve_debug_cloud_loop_max_delay_samples(OrvaneEngine* e);
void orve_debug_cloud_tape_resync_head(OrvaneEngine* e);
void orve_debug_cloud_tape_write_known(OrvaneEngine* e, const float* left, const float* right, int n);
float orve_debug_cloud_tape_decode_sample(OrvaneEngine* e, int channel, int index); // 0 out of range
float orve_debug_cloud_tape_raw_int16_read(OrvaneEngine* e, int channel, int index);
int orve_debug_cloud_spectral_prime_samples(OrvaneEngine* e);
uint32_t orve_debug_tape_negative_read_count(void);
void orve_debug_reset_tape_negative_read_count(void);
void orve_debug_tape_bump_negative_read_count_for_test(void);
uint64_t orve_debug_correlator_splice_signature(void);
bool orve_debug_correlator_init_is_deterministic(void);
float orve_debug_spectral_centroid_hz(const float* samples, int n, float sample_rate);
// Sizes of the texture engine's parts.
int orve_debug_wsola_max_size(void);
int orve_debug_wsola_voice_bytes(void);
int orve_debug_cloud_stretch_voices(void);
int orve_debug_cloud_spectral_arena_bytes(void);
int orve_debug_cloud_spectral_arena_bytes_per_channel(void);
int orve_debug_cloud_spectral_num_textures(void);
int orve_debug_cloud_spectral_fft_object_bytes(void);
int orve_debug_cloud_spectral_voices(void);
int orve_debug_cloud_spectral_prime_samples_total(void);
// Sets the state of the process-wide DSP random generator, for repeatable renders.
void orve_debug_seed_dsp_rng_for_test(uint32_t seed);

#ifdef __cplusplus
}
#endif
