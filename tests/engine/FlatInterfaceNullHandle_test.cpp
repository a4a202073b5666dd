// Every flat function must accept a null engine: setters do nothing, getters return
// their neutral value. New functions join the table below.
#include "orvane.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {
struct NullCase {
    const char* name;
    std::function<double()> call; // the getter's result, or 0 after calling a setter
    double expected;
};

#define SETTER(expr)                                                                                         \
    {                                                                                                        \
#expr, [&] { expr; return 0.0; }, 0.0                                                                        \
    }
#define GETTER(expr, neutral)                                                                                \
    {                                                                                                        \
#expr, [&] { return static_cast<double>(expr); }, static_cast < double>(neutral)                     \
    }
} // namespace

TEST(FlatInterface, EveryFunctionIsSafeWithANullEngine) {
    OrvaneEngine* const e = nullptr;
    float buffer[8] = {};
    CMidiOutEvent events[4] = {};
    const uint8_t bytes[2] = {60, 62};
    OrvaneModSlotC slot{};
    float phase = 5.0f, value = 5.0f;
    uint8_t flags[8] = {};
    float telemetry[336] = {};
    OrvaneScopePointC scope[4] = {};
    OrvaneVoiceSnapshotC voices[4] = {};
    const NullCase cases[] = {
        SETTER(orve_destroy(e)),
        SETTER(orve_prepare(e, 48000.0, 512)),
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
        // mixes
        SETTER(orve_set_texture_mix(e, 0.5f)),
        SETTER(orve_set_reverb_mix(e, 0.5f)),
    };
    for (const NullCase& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
    for (float v : buffer) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(phase, 0.0f) << "telemetry reads write 0 for a null engine";
    EXPECT_EQ(value, 0.0f);
}
