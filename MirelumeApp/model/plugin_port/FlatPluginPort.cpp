/*
 * Forwards the port's calls to the plug-in's flat functions and hands the plug-in pointer on as it
 * came. Two methods do more than forward: factoryPresetName replaces a null name, and
 * drainMidiActivity copies records from the bridge's type to the port's, one chunk at a time.
 * Nothing is remembered here between calls, so read positions and shadow values belong to the
 * caller or to the plug-in.
 */
#include "model/plugin_port/FlatPluginPort.h"

#include "qv_bridge.h"
#include <qv_factory_presets.h>

#include <algorithm>
#include <array>

namespace MirelumeApp {

// The port is built at the first call, and C++ guarantees that this happens once even when threads
// race for it. Callers share the reference and must not delete it.
FlatPluginPort& FlatPluginPort::shared() {
    static FlatPluginPort port;
    return port;
}

bool FlatPluginPort::isHostedFormat(void* p) { return qv_is_hosted_format(p); }
int FlatPluginPort::getMidiCcEnabled(void* p) { return qv_get_midi_cc_enabled(p); }
void FlatPluginPort::setMidiCcEnabled(void* p, int on) { qv_set_midi_cc_enabled(p, on); }
int FlatPluginPort::getExciterModeShadow(void* p) { return qv_get_exciter_mode_shadow(p); }
void FlatPluginPort::setExciterModeShadow(void* p, int mode) { qv_set_exciter_mode_shadow(p, mode); }
void FlatPluginPort::setExciterSlotAKindShadow(void* p, int kind) {
    qv_set_exciter_slot_a_kind_shadow(p, kind);
}
void FlatPluginPort::setExciterSlotBKindShadow(void* p, int kind) {
    qv_set_exciter_slot_b_kind_shadow(p, kind);
}
float FlatPluginPort::getToResonatorSend(void* p) { return qv_get_to_resonator_send(p); }
void FlatPluginPort::setToResonatorSend(void* p, float send) { qv_set_to_resonator_send(p, send); }
float FlatPluginPort::getToParticlesSend(void* p) { return qv_get_to_particles_send(p); }
void FlatPluginPort::setToParticlesSend(void* p, float send) { qv_set_to_particles_send(p, send); }
float FlatPluginPort::getParticlesResonatorSend(void* p) { return qv_get_particles_resonator_send(p); }
void FlatPluginPort::setParticlesResonatorSend(void* p, float send) {
    qv_set_particles_resonator_send(p, send);
}
double FlatPluginPort::getParamValue(void* p, unsigned index) { return qv_get_param_value(p, index); }
bool FlatPluginPort::isParamHostDirty(void* p, unsigned index) { return qv_is_param_host_dirty(p, index); }

void FlatPluginPort::setAutoShadow(void* p, int mode, float lock, float probability, float depth) {
    qv_set_auto_shadow(p, mode, lock, probability, depth);
}
bool FlatPluginPort::getAutoShadow(void* p, int* mode, float* lock, float* probability, float* depth) {
    return qv_get_auto_shadow(p, mode, lock, probability, depth);
}
void FlatPluginPort::setAutoGate(void* p, float gate) { qv_set_auto_gate(p, gate); }
bool FlatPluginPort::getAutoGate(void* p, float* gate) { return qv_get_auto_gate(p, gate); }
void FlatPluginPort::setAutoAccent(void* p, int accent) { qv_set_auto_accent(p, accent); }
bool FlatPluginPort::getAutoAccent(void* p, int* accent) { return qv_get_auto_accent(p, accent); }
const char* FlatPluginPort::getPresetNameShadow(void* p) { return qv_get_preset_name_shadow(p); }
void FlatPluginPort::setPresetNameShadow(void* p, const char* name) { qv_set_preset_name_shadow(p, name); }
int FlatPluginPort::factoryPresetCount() { return qv_factory_preset_count(); }
const char* FlatPluginPort::factoryPresetName(int index) {
    // An empty string stands in for null, so a caller can build a std::string from the result
    // without a check.
    const char* name = qv_factory_preset_name(index);
    return name ? name : "";
}

void FlatPluginPort::publishEditorState(void* p, const std::uint8_t* bytes, unsigned length) {
    qv_publish_editor_state(p, bytes, length);
}
void FlatPluginPort::storeEditorState(void* p, const std::uint8_t* bytes, int length) {
    qv_store_editor_state(p, bytes, length);
}
int FlatPluginPort::editorStateSize(void* p) { return qv_editor_state_size(p); }
int FlatPluginPort::copyEditorState(void* p, std::uint8_t* dst, int capacity) {
    return qv_copy_editor_state(p, dst, capacity);
}

bool FlatPluginPort::perfDiagEnabled(void* p) { return qv_perf_diag_enabled(p); }
void FlatPluginPort::perfBlockStats(void* p, std::uint64_t* blocks, std::uint64_t* overruns,
                                    double* lastSampleRate, std::int32_t* lastBlockFrames) {
    qv_perf_block_stats(p, blocks, overruns, lastSampleRate, lastBlockFrames);
}
// The cursor is the caller's own variable, so it has to be kept from one drain to the next.
int FlatPluginPort::perfDrainBlockCosts(void* p, std::uint64_t* cursor, std::int32_t* dst, int capacity) {
    return qv_perf_drain_block_costs(p, cursor, dst, capacity);
}

void FlatPluginPort::setBenchTelemetryEnabled(void* p, bool on) { qv_set_bench_telemetry_enabled(p, on); }

int FlatPluginPort::drainMidiActivity(void* p, MidiActivityRecord* dst, int capacity) {
    // Two types share this name: the plain one is the port's, the one with `::` the bridge's. The
    // check stops the build when their sizes drift apart, a hint that a field was added to one
    // side only.
    static_assert(sizeof(MidiActivityRecord) == sizeof(::MidiActivityRecord));
    // Returning before the bridge is called leaves the pending records where they are.
    if (!p || !dst || capacity <= 0) return 0;
    // Through a chunk of the bridge's own records: the drain hands out the oldest pending ones
    // first, so chunks in a row are the same as one drain of the whole capacity.
    std::array<::MidiActivityRecord, 64> chunk{};
    int total = 0;
    while (total < capacity) {
        // Asking only for the room left keeps taken records from being lost: a capacity of 150 is
        // asked for as 64, 64 and 22.
        const int want = std::min(capacity - total, static_cast<int>(chunk.size()));
        // A negative answer counts as none and one above the request is cut, so the copy stays
        // inside both buffers and total never shrinks.
        const int got = std::clamp(qv_drain_midi_activity(p, chunk.data(), want), 0, want);
        for (int i = 0; i < got; ++i) {
            const ::MidiActivityRecord& r = chunk[static_cast<std::size_t>(i)];
            // The values go in by position, so their order must follow the fields of the port's
            // record.
            dst[total + i] = {r.status, r.data1, r.data2, r.ignored, r.sample_offset, r.block_index};
        }
        total += got;
        // A short chunk means nothing more is pending. With 70 records and a capacity of 150, the
        // chunks bring 64 and 6, and 70 is returned. Without this exit, an empty queue would keep
        // the loop running for ever, since total would stop growing.
        if (got < want) break;
    }
    return total;
}

std::uint64_t FlatPluginPort::midiActivityDropped(void* p) { return qv_midi_activity_dropped(p); }
float FlatPluginPort::inputLevel(void* p) { return qv_get_input_level(p); }

} // namespace MirelumeApp
