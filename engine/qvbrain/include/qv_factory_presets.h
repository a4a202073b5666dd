#pragma once
// Flat read access to the active factory preset bank (see qvbrain::setActiveFactoryBank).
// No function fails: a preset index outside the bank reads the sentinel preset named
// "(invalid factory preset)", and a parameter or head index outside its range reads 0.

#ifdef __cplusplus
extern "C" {
#endif

int qv_factory_preset_count(void);
const char* qv_factory_preset_name(int preset);
// Group text of an effect preset; "" for instrument presets and bad indices.
const char* qv_factory_preset_group(int preset);
// Plain host value of parameter 0..70, in host parameter order.
float qv_factory_preset_param(int preset, int parameter);
int qv_factory_preset_base_note(int preset);
int qv_factory_preset_scale(int preset);
float qv_factory_preset_to_particles_send(int preset);
float qv_factory_preset_to_resonator_send(int preset);
float qv_factory_preset_particles_resonator_send(int preset);
int qv_factory_preset_exciter_mode(int preset);
int qv_factory_preset_engine_mode(int preset);
int qv_factory_preset_freeze(int preset); // 1 or 0
// Head 0..2.
float qv_factory_preset_head_position(int preset, int head);
float qv_factory_preset_head_pitch(int preset, int head);
float qv_factory_preset_head_pan(int preset, int head);
// The preset's reference patch document, or null.
const char* qv_factory_preset_reference_json(int preset);

#ifdef __cplusplus
}
#endif
