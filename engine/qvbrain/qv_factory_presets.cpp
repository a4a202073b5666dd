// Flat read access to the active factory preset bank.
#include "include/qv_factory_presets.h"

#include "FactoryPreset.h"

using qvbrain::factoryPreset;

namespace {

// The cast turns a negative index into a huge one, so a single comparison rejects both ends: -1
// becomes 4294967295 with 32-bit ints. count must not be negative.
bool inRange(int i, int count) { return static_cast<unsigned>(i) < static_cast<unsigned>(count); }

// Taking the array by reference fixes its length at kHeadCount, so passing an array of another
// size does not compile.
float headValue(const float (&values)[qvbrain::kHeadCount], int head) {
    return inRange(head, qvbrain::kHeadCount) ? values[head] : 0.0f;
}

} // namespace

extern "C" {

int qv_factory_preset_count(void) { return qvbrain::factoryPresetCount(); }
const char* qv_factory_preset_name(int preset) { return factoryPreset(preset).name; }
const char* qv_factory_preset_group(int preset) { return qvbrain::factoryPresetGroup(preset); }
float qv_factory_preset_param(int preset, int parameter) {
    // params is indexed directly, so the parameter needs its own check here; a bad preset index is
    // left to factoryPreset, which answers with the sentinel.
    return inRange(parameter, qvbrain::kParamCount) ? factoryPreset(preset).params[parameter] : 0.0f;
}
int qv_factory_preset_base_note(int preset) { return factoryPreset(preset).baseNote; }
int qv_factory_preset_scale(int preset) { return static_cast<int>(factoryPreset(preset).scale); }
float qv_factory_preset_to_particles_send(int preset) { return factoryPreset(preset).toParticlesSend; }
float qv_factory_preset_to_resonator_send(int preset) { return factoryPreset(preset).toResonatorSend; }
float qv_factory_preset_particles_resonator_send(int preset) {
    return factoryPreset(preset).particlesResonatorSend;
}
int qv_factory_preset_exciter_mode(int preset) { return factoryPreset(preset).exciterMode; }
int qv_factory_preset_engine_mode(int preset) { return factoryPreset(preset).engineMode; }
int qv_factory_preset_freeze(int preset) { return factoryPreset(preset).freeze ? 1 : 0; }
float qv_factory_preset_head_position(int preset, int head) {
    // A bad preset with a valid head reads the sentinel's own head value, while a bad head reads 0
    // whatever the preset.
    return headValue(factoryPreset(preset).headPosition, head);
}
float qv_factory_preset_head_pitch(int preset, int head) {
    return headValue(factoryPreset(preset).headPitch, head);
}
float qv_factory_preset_head_pan(int preset, int head) {
    return headValue(factoryPreset(preset).headPan, head);
}
// Null is passed straight through, so callers must test the pointer before reading it.
const char* qv_factory_preset_reference_json(int preset) { return factoryPreset(preset).referenceJson; }

} // extern "C"
