// Every flat function must accept a null engine: setters do nothing, getters return
// their neutral value. New functions join the table below.
#include "orvane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {
// One row of the table: the call is stored rather than made, so building the table touches no
// engine function and the loop after it runs the rows in order.
struct NullCase {
    // The source text of the call, made by the macros below. It is a string literal, so the
    // pointer stays valid, and it identifies the row when a check fails.
    const char* name;
    std::function<double()> call; // the getter's result, or 0 after calling a setter
    // Held as double so that bool, integer and float results share one comparison: false becomes 0
    // and true becomes 1.
    double expected;
};

// Builds a row whose result and expectation are both 0, so the row passes once the call returns.
// Commas inside the call's own parentheses do not split the macro argument. The lambda captures by
// reference, so it may only run while the test's local variables exist.
#define SETTER(expr)                                                                                         \
    {                                                                                                        \
#expr, [&] { expr; return 0.0; }, 0.0                                                                        \
    }
// Builds a row that compares the returned value with the neutral one, both cast to double.
// GETTER(orve_get_polyphony(e), 1), for example, expects 1.0. A neutral such as 0.2f keeps its
// float rounding on both sides, so the cast adds no difference.
#define GETTER(expr, neutral)                                                                                \
    {                                                                                                        \
#expr, [&] { return static_cast<double>(expr); }, static_cast < double>(neutral)                     \
    }
} // namespace

// The arguments other than the engine are mostly ordinary values and real buffers, so a failing
// row points to the handling of the null handle. Rows share these local variables, and some are
// checked again after the loop for what the calls left in them.
TEST(FlatInterface, EveryFunctionIsSafeWithANullEngine) {
    // The pointer itself is const, so no row can replace it, and the destroy row at the top of the
    // table leaves the later rows with the same null engine.
    OrvaneEngine* const e = nullptr;
    // Serves as audio input, audio output and frequency table in different rows. Eight floats
    // cover the largest count passed with it, and the zeros are checked again after the loop.
    float buffer[8] = {};
    // The length has to match the capacity of 4 given to the drain call; the returned count is
    // what the row checks.
    CMidiOutEvent events[4] = {};
    // Two notes for the note table rows, which pass a count of 2. Being const, the array also
    // shows that those functions take their table as read-only.
    const uint8_t bytes[2] = {60, 62};
    // Value-initialized and passed by address, so the slot pointer is valid and only the engine is
    // null.
    OrvaneModSlotC slot{};
    // Both start at 5, which is not a neutral value, so a zero after the loop proves that a call
    // wrote to them. Starting at 0 would hide a call that leaves its outputs alone.
    float phase = 5.0f, value = 5.0f;
    // Eight entries for the count of 8 passed when the active modulation targets are read.
    uint8_t flags[8] = {};
    // The length equals the capacity passed in the voice telemetry row; change both together.
    float telemetry[336] = {};
    // Shared by all the scope copy rows, each with room for 4 points. Those rows check the
    // returned count of 0, not the contents.
    OrvaneScopePointC scope[4] = {};
    OrvaneVoiceSnapshotC voices[4] = {};
    OrvaneGrainSnapshotC grains[4] = {};
    // Three taps, matching the capacity in the loop telemetry row, while the neighbouring snapshot
    // arrays hold four.
    OrvaneLoopTapC taps[3] = {};
    OrvaneSpliceEventC splices[4] = {};
    CMidiCcChange changes[4] = {};
    // Receives the map entry in the slot query, whose result for a null engine is 0. The contents
    // are not checked afterwards.
    CMidiCcMapEntry entry{};
    // Starts as true for the same reason that phase and value start at 5: only a written false can
    // satisfy the check at the end.
    bool assigned = true;
    // The encoder is told it has 64 characters, the full size of this array, and must report a
    // length of 0.
    char text[64] = {};
    // Neutral does not always mean zero. Tempo reads 120, polyphony 1 and an unknown controller
    // channel -1, while the ladder and sync snaps hand back their input, 1.25 and 0.75. A new row
    // needs the value its function really returns for a null engine, and any buffer it passes must
    // hold at least the count given with it.
    const NullCase cases[] = {
        SETTER(orve_destroy(e)),
        SETTER(orve_prepare(e, 48000.0, 512)),
        GETTER(orve_get_sample_rate(e), 0),
        SETTER(orve_render(e, buffer, buffer, buffer, 8)),
        SETTER(orve_render_ex(e, buffer, buffer, buffer, buffer, buffer, 8)),
        SETTER(orve_render_fx(e, buffer, buffer, buffer, buffer, buffer, 8)),
        // notes and voices
        SETTER(orve_note_on(e, 60, 100)),
        SETTER(orve_note_on_f(e, 60.5f, 100)),
        SETTER(orve_note_off(e, 60)),
        SETTER(orve_note_off_f(e, 60.5f)),
        SETTER(orve_all_notes_off(e)),
        SETTER(orve_note_on_host(e, 60.0f, 100)),
        SETTER(orve_note_off_host(e, 60.0f)),
        SETTER(orve_all_notes_off_host(e)),
        GETTER(orve_drain_midi_out(e, events, 4), 0),
        GETTER(orve_midi_out_dropped(e), 0),
        GETTER(orve_get_active_voices(e), 0),
        GETTER(orve_get_polyphony(e), 1),
        SETTER(orve_set_resonator_polyphony(e, 4)),
        SETTER(orve_set_resonator_chord(e, 2)),
        SETTER(orve_set_resonator_chord_table(e, 1)),
        SETTER(orve_set_parallel_mode(e, 2)),
        SETTER(orve_set_resonator_note(e, 50.0f)),
        SETTER(orve_layer_set_note_table(e, bytes, 2)),
        SETTER(orve_layer_set_freq_table(e, buffer, 2)),
        // resonator and exciter controls
        SETTER(orve_set_resonator_model(e, 3)),
        SETTER(orve_set_resonator_structure(e, 0.2f)),
        SETTER(orve_set_resonator_brightness(e, 0.2f)),
        SETTER(orve_set_resonator_damping(e, 0.2f)),
        SETTER(orve_set_resonator_position(e, 0.2f)),
        SETTER(orve_set_resonator_level(e, 0.2f)),
        GETTER(orve_get_resonator_model(e), 0),
        SETTER(orve_set_resonator_parity(e, true)),
        GETTER(orve_get_resonator_parity(e), false),
        SETTER(orve_set_internal_exciter(e, true)),
        SETTER(orve_set_velocity_brightness(e, true)),
        GETTER(orve_get_velocity_brightness(e), false),
        SETTER(orve_set_bloom(e, 0.5f)),
        GETTER(orve_get_bloom(e), 0),
        SETTER(orve_set_drone_level(e, 0.5f)),
        SETTER(orve_set_drone_detune(e, 3.0f)),
        SETTER(orve_set_voice_width(e, 0.5f)),
        SETTER(orve_set_motor_speed(e, 2)),
        SETTER(orve_set_motor_rate(e, 3.0f)),
        SETTER(orve_set_motor_depth(e, 0.5f)),
        SETTER(orve_set_excitation_cutoff_hz(e, 500.0f)),
        GETTER(orve_get_excitation_cutoff_hz(e), -1.0),
        SETTER(orve_set_excitation_cutoff_normalized(e, 0.5f)),
        SETTER(orve_set_excitation_cutoff_follow(e, true)),
        SETTER(orve_set_excitation_resonance(e, 0.5f)),
        GETTER(orve_get_excitation_resonance(e), -1.0),
        SETTER(orve_set_excitation_resonance_normalized(e, 0.5f)),
        SETTER(orve_set_excitation_resonance_follow(e, true)),
        SETTER(orve_set_excitation_mode(e, 0.5f)),
        SETTER(orve_set_excitation_key_track(e, 0.5f)),
        SETTER(orve_set_exciter_mode(e, 2)),
        SETTER(orve_set_friction(e, 0.5f)),
        SETTER(orve_set_impact_hardness(e, 0.5f)),
        SETTER(orve_set_structure_envelope(e, 0.5f)),
        SETTER(orve_set_exciter_envelope(e, 0.01f, 0.1f, 1.0f, 0.1f)),
        SETTER(orve_set_exciter_onset_delay(e, 0.01f)),
        SETTER(orve_set_exciter_spread(e, 0.01f)),
        SETTER(orve_set_exciter_attack(e, 0.01f)),
        SETTER(orve_set_exciter_decay(e, 0.01f)),
        SETTER(orve_set_exciter_sustain(e, 0.5f)),
        SETTER(orve_set_exciter_release(e, 0.01f)),
        GETTER(orve_get_exciter_attack(e), 0),
        GETTER(orve_get_exciter_decay(e), 0),
        GETTER(orve_get_exciter_sustain(e), 0),
        GETTER(orve_get_exciter_release(e), 0),
        SETTER(orve_set_exciter_slot_a_kind(e, 4)),
        SETTER(orve_set_exciter_slot_b_kind(e, 5)),
        SETTER(orve_set_exciter_slot_b_friction(e, 0.5f)),
        SETTER(orve_set_exciter_slot_b_hardness(e, 0.5f)),
        SETTER(orve_set_exciter_mix(e, 0.5f)),
        // strum and visual strum
        SETTER(orve_strum_excite(e, 0.5f, 1.0f)),
        SETTER(orve_set_strum_character(e, 1, 30, 3, 40, 35, 1, false)),
        SETTER(orve_set_visual_strum_exciter(e, 2)),
        SETTER(orve_visual_strum(e, 1.0f, 0.5f)),
        SETTER(orve_visual_strum_release(e)),
        GETTER(orve_layer_last_strum_note(e), 0),
        GETTER(orve_layer_last_strum_velocity(e), 1),
        // tuning ladder and sync snap
        SETTER(orve_set_tuning_ladder(e, buffer, 3)),
        GETTER(orve_tuning_ladder_snap(e, 1.25f), 1.25),
        SETTER(orve_set_sync_snap_table(e, 0, buffer, buffer, 3)),
        GETTER(orve_sync_snap_debug(e, 0, 0.75f), 0.75),
        SETTER(orve_apply_head_div_knob(e, 0, 0.5f)),
        SETTER(orve_set_cloud_head_div_base(e, 0, 0.5f)),
        // modulation
        SETTER(orve_mod_set_slot(e, 0, &slot)),
        SETTER(orve_mod_clear_slot(e, 0)),
        SETTER(orve_mod_set_breathe(e, 1, 0.5f)),
        SETTER(orve_mod_read_telemetry(e, 0, &phase, &value)),
        SETTER(orve_mod_read_target_values(e, buffer, 8)),
        SETTER(orve_mod_read_target_active(e, flags, 8)),
        // telemetry
        GETTER(orve_copy_scope_frame(e, scope, 4), 0),
        GETTER(orve_copy_scope_dry_frame(e, scope, 4), 0),
        GETTER(orve_copy_exciter_scope_frame(e, scope, 4), 0),
        GETTER(orve_copy_cloud_scope_frame(e, scope, 4), 0),
        GETTER(orve_copy_res_a_scope_frame(e, scope, 4), 0),
        GETTER(orve_copy_res_b_scope_frame(e, scope, 4), 0),
        GETTER(orve_copy_reverb_scope_frame(e, scope, 4), 0),
        GETTER(orve_copy_voice_snapshot(e, voices, 4), 0),
        GETTER(orve_get_feedback_level(e), 0),
        // sung voice
        SETTER(orve_set_voice_sim(e, true)),
        SETTER(orve_set_voice_sim_level(e, 0.5f)),
        SETTER(orve_set_voice_sim_sends(e, 0.5f, 0.5f)),
        SETTER(orve_set_voice_sim_follow_knobs(e, true)),
        SETTER(orve_set_voice_sim_body(e, 0.5f, 0.5f)),
        SETTER(orve_set_voice_sim_glide(e, 0.5f)),
        SETTER(orve_set_voice_sim_vocalize(e, 0.5f)),
        GETTER(orve_voice_sim_telemetry(e, telemetry, 336), 0),
        SETTER(orve_set_voice_sim_look_ahead(e, true)),
        SETTER(orve_set_voice_sim_dynamics(e, 0.5f)),
        SETTER(orve_set_voice_sim_legato(e, true)),
        SETTER(orve_set_voice_sim_words(e, "la")),
        GETTER(orve_voice_sim_words_syllables(e), 0),
        GETTER(orve_voice_sim_words_word_of(e, 0), -1),
        SETTER(orve_set_voice_sim_vowel(e, 2)),
        SETTER(orve_set_voice_sim_tone(e, 0.2f, 0.5f, 0.2f)),
        // auto-player
        SETTER(orve_auto_set_enabled(e, 1)),
        GETTER(orve_auto_get_enabled(e), 0),
        SETTER(orve_auto_set_mode(e, 2)),
        SETTER(orve_auto_set_step_seconds(e, 0.2f)),
        SETTER(orve_auto_set_sync(e, 1)),
        SETTER(orve_auto_set_division_beats(e, 0.5f)),
        SETTER(orve_auto_set_host_beat_position(e, 4.0)),
        SETTER(orve_auto_set_host_transport_running(e, 1)),
        GETTER(orve_auto_get_host_transport_running(e), 0),
        SETTER(orve_auto_set_gate_fraction(e, 0.5f)),
        SETTER(orve_auto_set_lock(e, 0.5f)),
        SETTER(orve_auto_set_gate_lock(e, 0.5f)),
        SETTER(orve_auto_set_turing_length(e, 8)),
        SETTER(orve_auto_set_turing_range(e, 0.5f)),
        SETTER(orve_auto_set_probability(e, 0.5f)),
        SETTER(orve_auto_set_velocity(e, 80, 10)),
        SETTER(orve_auto_set_rest_prob(e, 0.5f)),
        SETTER(orve_auto_set_octaves(e, 2)),
        SETTER(orve_auto_set_note_table(e, bytes, 2)),
        SETTER(orve_auto_set_freq_table(e, buffer, 2)),
        SETTER(orve_auto_reseed(e, 42)),
        GETTER(orve_auto_get_step_counter(e), 0),
        GETTER(orve_auto_get_tempo_bpm(e), 120),
        GETTER(orve_auto_get_register_snapshot(e), 0),
        GETTER(orve_auto_get_drift_snapshot(e), 0),
        // effects
        SETTER(orve_set_delay_mix(e, 0.5f)),
        SETTER(orve_set_delay_feedback(e, 0.5f)),
        SETTER(orve_set_delay_time(e, 0.5f)),
        SETTER(orve_set_delay_sync(e, true)),
        SETTER(orve_set_delay_pingpong(e, true)),
        SETTER(orve_set_delay_time_change_mode(e, 0)),
        SETTER(orve_set_delay_tone(e, 0.5f)),
        GETTER(orve_get_delay_mix(e), 0),
        GETTER(orve_get_delay_feedback(e), 0),
        GETTER(orve_get_delay_time(e), 0),
        GETTER(orve_get_delay_sync(e), false),
        GETTER(orve_get_delay_pingpong(e), false),
        GETTER(orve_get_delay_tone(e), 0),
        GETTER(orve_get_delay_time_change_mode(e), 1),
        SETTER(orve_set_reverb_size(e, 0.5f)),
        SETTER(orve_set_reverb_damping(e, 0.5f)),
        SETTER(orve_set_reverb_predelay_ms(e, 10.0f)),
        SETTER(orve_set_reverb_shimmer(e, 0.5f)),
        SETTER(orve_set_reverb_freeze(e, true)),
        GETTER(orve_get_reverb_freeze(e), false),
        SETTER(orve_set_particles_resonator_send(e, 0.5f)),
        GETTER(orve_get_particles_resonator_send(e), 1.0),
        SETTER(orve_set_resonance_tamer(e, 6)),
        GETTER(orve_get_resonance_tamer(e), 0),
        SETTER(orve_set_tame_multiband(e, true)),
        SETTER(orve_set_tame_spectral(e, true)),
        // exciter test hooks
        SETTER(orve_debug_set_exciter_slot_kind_for_test(e, 0, 0, 3)),
        SETTER(orve_debug_set_exciter_envelope_for_test(e, 0.01f, 0.1f, 1.0f, 0.1f)),
        SETTER(orve_debug_set_exciter_onset_delay_for_test(e, 0.01f)),
        SETTER(orve_debug_set_exciter_spread_for_test(e, 0.01f)),
        SETTER(orve_debug_set_exciter_wave_for_test(e, 0.5f)),
        SETTER(orve_debug_set_exciter_pulse_width_for_test(e, 0.5f)),
        SETTER(orve_debug_set_exciter_rate_for_test(e, 0.5f)),
        SETTER(orve_debug_set_exciter_step_smoothing_for_test(e, 0.5f)),
        SETTER(orve_debug_set_exciter_frequency_offset_for_test(e, 1.0f)),
        GETTER(orve_debug_get_exciter_envelope_idle_for_test(e, 0), true),
        GETTER(orve_debug_get_exciter_onset_samples_for_test(e, 0), 0),
        GETTER(orve_debug_get_exciter_gated_note_for_test(e, 0), 0),
        GETTER(orve_debug_get_exciter_phase_increment_for_test(e, 0, 0), 0),
        GETTER(orve_debug_get_exciter_pointer_is_null_for_test(e, 0), true),
        GETTER(orve_debug_get_exciter_slot_kind_for_test(e, 0, 0), 0),
        GETTER(orve_debug_get_exciter_source_param_for_test(e, 0, 0, 0), 0),
        GETTER(orve_debug_get_internal_exciter_for_test(e), false),
        SETTER(orve_debug_motor_telemetry_for_test(e, &phase, &value, nullptr)),
        SETTER(orve_debug_motor_effective_brightness_for_test(e, &value)),
        // particles stage
        SETTER(orve_set_texture_mode(e, 2)),
        GETTER(orve_get_texture_mode(e), 0),
        SETTER(orve_set_texture_size_ms(e, 50.0f)),
        SETTER(orve_set_texture_density_hz(e, 50.0f)),
        SETTER(orve_set_texture_spread(e, 0.5f)),
        SETTER(orve_set_texture_position(e, 0.5f)),
        SETTER(orve_set_texture_jitter(e, 10.0f)),
        SETTER(orve_set_texture_pitch(e, 3.0f)),
        SETTER(orve_set_texture_octave_prob(e, 0.5f)),
        SETTER(orve_set_texture_cutoff(e, 0.5f)),
        SETTER(orve_set_texture_resonance(e, 0.5f)),
        SETTER(orve_set_texture_overlap(e, 3.0f)),
        SETTER(orve_set_texture_window_shape(e, 0.5f)),
        SETTER(orve_set_texture_reverse_prob(e, 0.5f)),
        SETTER(orve_set_cloud_engine(e, 1)),
        SETTER(orve_set_cloud_position(e, 0.5f)),
        SETTER(orve_set_cloud_size(e, 0.5f)),
        SETTER(orve_set_cloud_density(e, 0.5f)),
        SETTER(orve_set_cloud_texture(e, 0.5f)),
        SETTER(orve_set_cloud_spread(e, 0.5f)),
        SETTER(orve_set_cloud_tone(e, 0.5f)),
        SETTER(orve_set_cloud_feedback(e, 0.5f)),
        SETTER(orve_set_cloud_pitch(e, 3.0f)),
        SETTER(orve_set_cloud_scan_speed(e, 50.0f)),
        SETTER(orve_set_cloud_grain_beats(e, 1.0f)),
        GETTER(orve_get_cloud_grain_beats(e), 0),
        SETTER(orve_set_cloud_freeze(e, true)),
        GETTER(orve_get_cloud_freeze(e), false),
        SETTER(orve_set_cloud_seed_deterministic(e, true)),
        GETTER(orve_get_cloud_seed_deterministic(e), false),
        SETTER(orve_set_cloud_position_jitter(e, 0.5f)),
        GETTER(orve_get_cloud_position_jitter(e), 0.2f),
        GETTER(orve_get_cloud_position_jitter_span(e), 0.008f),
        GETTER(orve_get_cloud_position_jitter_seconds(e), 0),
        GETTER(orve_cloud_position_jitter_seconds_for(0.5f), 0.125),
        SETTER(orve_set_cloud_head_enabled(e, 1, true)),
        GETTER(orve_get_cloud_head_active(e, 0), false),
        SETTER(orve_set_cloud_head_speed(e, 0, 50.0f)),
        GETTER(orve_get_cloud_head_speed(e, 0), 0),
        SETTER(orve_set_cloud_head_pitch(e, 0, 3.0f)),
        SETTER(orve_set_cloud_head_position(e, 0, 0.5f)),
        SETTER(orve_set_cloud_head_position_abs(e, 0, 0.5f)),
        GETTER(orve_get_cloud_head_position_param(e, 0), 0),
        SETTER(orve_set_cloud_head_pan(e, 0, 0.5f)),
        SETTER(orve_set_cloud_head_loop_length(e, 0, 0.5f)),
        GETTER(orve_get_cloud_head_loop_length(e, 0), -1.0),
        SETTER(orve_set_cloud_head_sync(e, 0, true)),
        SETTER(orve_set_cloud_head_sync_beats(e, 0, 2.0f)),
        GETTER(orve_get_cloud_head_sync_beats(e, 0), 0),
        SETTER(orve_set_cloud_stretch_heads_locked(e, false)),
        GETTER(orve_get_cloud_stretch_heads_locked(e), true),
        SETTER(orve_set_tempo(e, 100.0f)),
        SETTER(orve_set_buffer_sync(e, true)),
        SETTER(orve_set_buffer_length_seconds(e, 2.0f)),
        SETTER(orve_set_buffer_sync_beats(e, 4.0f)),
        GETTER(orve_get_buffer_length_seconds(e), 0),
        SETTER(orve_set_cloud_tape_mode(e, 2)),
        GETTER(orve_get_cloud_tape_mode(e), 0),
        SETTER(orve_set_cloud_engine_mode(e, 2)),
        GETTER(orve_get_cloud_engine_mode(e), 0),
        GETTER(orve_get_cloud_tape_max_seconds(e, 0), 0),
        GETTER(orve_get_cloud_tape_capacity_seconds(e, 0), 0),
        GETTER(orve_get_cloud_write_head(e), 0),
        GETTER(orve_get_cloud_head_position(e, 0), 0),
        GETTER(orve_get_cloud_head_velocity(e, 0), 0),
        GETTER(orve_copy_cloud_waveform(e, buffer, 8), 0),
        GETTER(orve_copy_grain_snapshot(e, grains, 4), 0),
        GETTER(orve_copy_loop_telemetry(e, taps, 3), 0),
        GETTER(orve_copy_splice_events(e, splices, 4), 0),
        SETTER(orve_set_viz_telemetry_enabled(e, true)),
        GETTER(orve_get_viz_telemetry_enabled(e), false),
        GETTER(orve_get_texture_playhead(e), 0),
        // MIDI controllers
        SETTER(orve_midi_cc_set_apply(e, nullptr, nullptr)),
        SETTER(orve_midi_cc_set_channel(e, 1)),
        GETTER(orve_midi_cc_get_channel(e), -1),
        GETTER(orve_midi_cc_in(e, 0, 20, 64), false),
        GETTER(orve_midi_cc_take_changes(e, changes, 4), 0),
        GETTER(orve_midi_cc_slot(e, 20, &assigned, &entry), 0),
        SETTER(orve_midi_cc_learn(e, 20, 34, 0, 0.0f, 1.0f)),
        SETTER(orve_midi_cc_clear(e, 20)),
        SETTER(orve_midi_cc_restore(e, 20)),
        SETTER(orve_midi_cc_reset(e)),
        SETTER(orve_midi_cc_learn_arm(e, 34, 0, 0.0f, 1.0f)),
        SETTER(orve_midi_cc_learn_cancel(e)),
        GETTER(orve_midi_cc_learn_armed(e), false),
        GETTER(orve_midi_cc_learn_take(e), -1),
        GETTER(orve_midi_cc_overrides_encode(e, text, 64), 0),
        SETTER(orve_midi_cc_overrides_decode(e, "20=X;")),
        // tape and texture test hooks
        SETTER(orve_debug_cloud_process(e, buffer, buffer, buffer, buffer, 8)),
        GETTER(orve_debug_cloud_loop_max_delay_samples(e), 0),
        SETTER(orve_debug_cloud_tape_resync_head(e)),
        SETTER(orve_debug_cloud_tape_write_known(e, buffer, buffer, 8)),
        GETTER(orve_debug_cloud_tape_decode_sample(e, 0, 0), 0),
        GETTER(orve_debug_cloud_tape_raw_int16_read(e, 0, 0), 0),
        GETTER(orve_debug_cloud_spectral_prime_samples(e), 0),
        // mixes
        SETTER(orve_set_texture_mix(e, 0.5f)),
        GETTER(orve_get_texture_mix(e), 0),
        SETTER(orve_set_reverb_mix(e, 0.5f)),
    };
    // Each stored call runs exactly once here. EXPECT_NEAR lets the loop go on after a mismatch,
    // so one run lists every wrong neutral value by its call text. A crash, by contrast, ends the
    // run at that row.
    for (const NullCase& c : cases) EXPECT_NEAR(c.call(), c.expected, 1e-6) << c.name;
    // This must follow the loop, since the render rows run inside it. Leaving the output untouched
    // and filling it with silence both pass, because the buffer began as zeros.
    for (float v : buffer) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(phase, 0.0f) << "telemetry reads write 0 for a null engine";
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(assigned) << "a null engine reports no assignment";
}

// Functions that need no engine still must not trip over unusual arguments; the ones that
// make or hook engines are covered by their own tests.
TEST(FlatInterface, EngineFreeFunctionsAcceptTheirWholeRange) {
    // Receives the LFO series further down, so its length must stay at least the 8 values
    // requested there.
    float buffer[8] = {};
    CMidiCcMapEntry entry{};
    // Comparing two calls instead of naming a number keeps the test valid when chords are added:
    // the arguments 99 and -3 must simply count the same as 0 and 1.
    EXPECT_EQ(orve_resonator_num_chords(99, -3), orve_resonator_num_chords(0, 1));
    EXPECT_EQ(orve_parallel_b_model(3, 9), 1);
    // With 0 as the first argument the damping must come back unchanged. Exact equality is
    // intended, as a value passed straight through picks up no rounding.
    EXPECT_EQ(orve_parallel_b_damping(0, 0.2f), 0.2f);
    EXPECT_EQ(orve_parallel_b_strum_note(2, 1.0f, 2.0f), 36.0f);
    // The first of the two levels must be returned as it is, with the 0.2 having no effect for
    // this first argument.
    EXPECT_EQ(orve_parallel_b_output_gain(1, 0.5f, 0.2f), 0.5f);
    // A note below zero must give degree 0 and not a negative index.
    EXPECT_EQ(orve_layer_note_degree(-4, 0.5f), 0);
    // Three unusual arguments are replaced at once: shape 99 acts as 5, a NaN phase as 0 and 2.0
    // as 1.0. A NaN result would fail too, because NaN never equals itself.
    EXPECT_EQ(orve_lfo_eval(99, NAN, 2.0f), orve_lfo_eval(5, 0.0, 1.0f));
    // Only has to return: the values written for NaN and infinity are not checked.
    orve_lfo_eval_series(2, buffer, 8, 1.0f, NAN, INFINITY);
    EXPECT_EQ(orve_euclid_gate(-1, 0, 5, 0), 0.0f);
    // The name of an unknown target must be a real string, because EXPECT_STREQ treats a null
    // pointer as different from any text. Callers can then print the result without a check.
    EXPECT_STREQ(orve_mod_target_stable_name(1000), "");
    // Mu-law codes take 8 bits, so 1000 is outside 0 to 255 and must decode to silence.
    EXPECT_EQ(orve_mu_law_decode(1000), 0.0f);
    EXPECT_EQ(orve_mu_law_max_error(-1.0f), 0.0f);
    // Fixes the answer at 1, so a build that reports the sung voice as absent fails here.
    EXPECT_EQ(orve_voice_sim_available(), 1);
    // NaN compares false with every number, so a range check written as two rejections would let
    // it through; the function has to refuse it.
    EXPECT_FALSE(orve_sample_rate_supported(NAN));
    // The count bounds the lookups below: with 36 entries the valid indices are 0 to 35. Adding a
    // map entry means raising this number and the index in the next check.
    EXPECT_EQ(orve_midi_cc_map_count(), 36);
    // Index 36 is the first one past the end, where an off-by-one in the bound would show.
    EXPECT_FALSE(orve_midi_cc_map_entry(36, &entry));
    // Here the index is valid and the output pointer is not, so this refusal can only come from
    // the pointer check.
    EXPECT_FALSE(orve_midi_cc_map_entry(0, nullptr));
    // MIDI controller numbers end at 127, so 300 can match no entry and gives -1.
    EXPECT_EQ(orve_midi_cc_map_index_for_cc(300), -1);
    // Both the index and the controller value are out of range. The exact result is left open; it
    // just must not be NaN or infinite.
    EXPECT_TRUE(std::isfinite(orve_midi_cc_map_value(-5, 300)));
    // Models 6 and 5 are neighbours with opposite answers, so renumbering the models or shifting
    // the condition by one breaks this pair.
    EXPECT_TRUE(orve_debug_model_uses_string_synth_for_test(6));
    EXPECT_FALSE(orve_debug_model_uses_string_synth_for_test(5));
    // Hooks that touch process-wide state or build their own objects.
    orve_debug_set_create_fill_for_test(-1);
    // The seed is process-wide, so a later test in the same process that needs a certain random
    // sequence has to seed it again.
    orve_debug_seed_dsp_rng_for_test(33);
    // Clears whatever earlier tests counted, so that the single bump below must read exactly 1.
    orve_debug_reset_tape_negative_read_count();
    orve_debug_tape_bump_negative_read_count_for_test();
    EXPECT_EQ(orve_debug_tape_negative_read_count(), 1u);
    // Puts the shared counter back to zero, so the artificial bump does not show up in a later
    // test's count.
    orve_debug_reset_tape_negative_read_count();
    EXPECT_TRUE(orve_debug_correlator_init_is_deterministic());
    // Only a signature other than 0 is required, so a change to the correlator does not force an
    // edit here.
    EXPECT_NE(orve_debug_correlator_splice_signature(), 0u);
    // A null buffer with a length of 8 must give 0 instead of being read.
    EXPECT_EQ(orve_debug_spectral_centroid_hz(nullptr, 8, 48000.0f), 0.0f);
    // The render hooks get a null output and a length of 8, so passing means returning without
    // writing. There is no result to check.
    orve_debug_render_exciter_source_for_test(3, nullptr, 8, 0, 440, 0, 0, 0, 0);
    orve_debug_render_external_voice_source_for_test(nullptr, 0, nullptr, 8);
    // An unknown kind of -7 together with two NaN arguments must still yield a finite increment,
    // as a NaN step would spoil any phase it is added to.
    EXPECT_TRUE(std::isfinite(orve_debug_exciter_source_increment_for_test(-7, NAN, NAN)));
    orve_debug_render_exciter_front_end_for_test(3, 4, nullptr, 8, 0, 440, 0, 0, 0, 0, 0);
    // Same arguments as the call above plus four more zeros for the envelope, so the null output
    // is met on this path as well.
    orve_debug_render_exciter_front_end_with_envelope_for_test(3, 4, nullptr, 8, 0, 440, 0, 0, 0, 0, 0, 0, 0,
                                                               0, 0);
    // The sign must stay finite even when the filter mode itself is NaN.
    EXPECT_TRUE(std::isfinite(orve_debug_excitation_filter_mode_impulse_sign_for_test(NAN)));
    // From here the checks pin sizes and counts that the engine reports about its own buffers. A
    // deliberate change to those structures has to update the numbers; a failure without one means
    // that memory use or layout moved unnoticed.
    EXPECT_EQ(orve_debug_wsola_max_size(), 4096);
    // A byte size changes with any field added to the voice, and it can also depend on type sizes
    // and alignment on the platform.
    EXPECT_EQ(orve_debug_wsola_voice_bytes(), 1736);
    EXPECT_EQ(orve_debug_cloud_stretch_voices(), 3);
    // The total is twice the per-channel figure in the next check, 2 * 97856 = 195712, so the two
    // have to change together.
    EXPECT_EQ(orve_debug_cloud_spectral_arena_bytes(), 195712);
    EXPECT_EQ(orve_debug_cloud_spectral_arena_bytes_per_channel(), 97856);
    EXPECT_EQ(orve_debug_cloud_spectral_num_textures(), 7);
    EXPECT_EQ(orve_debug_cloud_spectral_fft_object_bytes(), 92);
    EXPECT_EQ(orve_debug_cloud_spectral_voices(), 1);
    // This hook takes no engine and reports the full 8192, whereas the similarly named one in the
    // table reads 0 for a null engine.
    EXPECT_EQ(orve_debug_cloud_spectral_prime_samples_total(), 8192);
    // A block size of 0 must still give a usable handle at a normal sample rate, not a failed
    // creation.
    OrvaneEngine* created = orve_create(0, 48000.0);
    // ASSERT stops the test here, as there would be nothing to destroy after a failed creation.
    ASSERT_NE(created, nullptr);
    // The handle is a raw pointer without the owning wrapper, so it has to be released by hand.
    orve_destroy(created);
}
