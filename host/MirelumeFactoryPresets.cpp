// The factory presets of the plug-in object: their registration with the framework's preset list,
// the short reference chunk that stands in the list for a preset with a whole patch document, and
// the fields a preset holds beyond the host parameters.
//
// Reference chunk (600 bytes): the preset's parameter block (580), an empty editor-state tail
// (12), the marker "RZXR" (u32 0x525A5852) and the preset's bank index (i32). The state writer
// always ends a chunk with its own tail, so a saved state never looks like one.
#include <cmath>
#include <cstring>

#include "FactoryPreset.h"
#include "GlissGrid.h"
#include "Mirelume.h"
#include "PresetHold.h"
#include "foundation/MainQueue.h"
#include "qv_editor.h"
#include "qvstate/StateChunk.h"

namespace {

constexpr std::uint32_t kPresetReferenceMarker = 0x525A5852; // bytes 52 58 5A 52
constexpr int kPresetReferenceTrailer = 8;                   // marker and index
constexpr int kMergedPatchCapacity = 1048576;

} // namespace

void Mirelume::registerFactoryPresets() {
    const int count = qvbrain::factoryPresetCount();
    for (int i = 0; i < count; ++i) {
        const qvbrain::FactoryPreset& preset = qvbrain::factoryPreset(i);
        double values[kParamCount];
        for (int k = 0; k < kParamCount; ++k) values[k] = static_cast<double>(preset.params[k]);
        iplug::IByteChunk chunk;
        qvstate::writeVersionedParams(chunk, values, kParamCount);
        if (preset.referenceJson) {
            qvstate::writeEditorStateTail(chunk, nullptr, 0);
            chunk.Put<std::uint32_t>(kPresetReferenceMarker);
            chunk.Put<std::int32_t>(i);
        }
        MakePresetFromChunk(preset.name, chunk);
    }
}

int Mirelume::presetReferenceIndex(const iplug::IByteChunk& chunk, int paramEnd, int tailEnd,
                                   bool tailEmpty) const {
    // Only the effect edition's list holds reference chunks.
    if (!isHostedFormat() || tailEnd == paramEnd || !tailEmpty) return -1;
    if (static_cast<long long>(chunk.Size()) != static_cast<long long>(tailEnd) + kPresetReferenceTrailer)
        return -1;
    std::uint32_t marker = 0;
    std::int32_t index = -1;
    const int next = chunk.Get(&marker, tailEnd);
    if (next < 0 || marker != kPresetReferenceMarker || chunk.Get(&index, next) < 0) return -1;
    if (index < 0 || index >= qvbrain::factoryPresetCount()) return -1;
    return qvbrain::factoryPreset(index).referenceJson ? index : -1;
}

void Mirelume::completePresetReference(int index, const std::vector<std::uint8_t>& editorStateBefore) {
    const qvbrain::FactoryPreset& preset = qvbrain::factoryPreset(index);
    setPresetNameShadow(preset.name);
    if (!mirelume::presetHoldKeyOn()) pushNoteTable(preset.baseNote, preset.scale);
    ApplyExtendedFactoryFields(index, &editorStateBefore);
}

void Mirelume::pushNoteTable(int root, qvbrain::GlissScale scale) {
    const qvbrain::GlissGrid grid(root, scale, 2, qvbrain::RidgeDensity::Medium);
    autoDriver_.pushNoteTable(engine_, grid);
    lastNoteTableRoot_.store(root, std::memory_order_relaxed);
    lastNoteTableScale_.store(static_cast<int>(scale), std::memory_order_relaxed);
}

void Mirelume::ApplyExtendedFactoryFields(int index, const std::vector<std::uint8_t>* current) {
    const qvbrain::FactoryPreset& preset = qvbrain::factoryPreset(index);
    setToParticlesSend(preset.toParticlesSend);
    setToResonatorSend(preset.toResonatorSend);
    setParticlesResonatorSend(preset.particlesResonatorSend);
    setExciterModeShadow(preset.exciterMode);
    if (!engine_) return;

    if (preset.referenceJson) {
        const std::vector<std::uint8_t> state = current ? *current : EditorStateForPersistence();
        std::vector<std::uint8_t> merged(kMergedPatchCapacity, 0);
        const int length = QvResolveFactoryPatch(
            reinterpret_cast<const std::uint8_t*>(preset.referenceJson),
            static_cast<int>(std::strlen(preset.referenceJson)), state.data(), static_cast<int>(state.size()),
            mirelume::presetHoldKeyOn(), static_cast<double>(orve_auto_get_tempo_bpm(engine_)), merged.data(),
            kMergedPatchCapacity);
        // Without a merged document the engine keeps its patch: the texture engine mode and the
        // exciter mode reach it only through a pushed patch.
        if (length <= 0) return;
        storeEditorState(merged.data(), length);
        PushEditorStatePatchFromBlob();
        orve_set_cloud_freeze(engine_, preset.freeze);
        RequestEditorReseed();
        return;
    }

    orve_set_exciter_mode(engine_, preset.exciterMode);
    orve_set_cloud_engine_mode(engine_, preset.engineMode);
    orve_set_cloud_freeze(engine_, preset.freeze);
    for (int head = 0; head < kCloudHeads; ++head) {
        orve_set_cloud_head_position(engine_, head, preset.headPosition[head]);
        orve_set_cloud_head_pitch(engine_, head, preset.headPitch[head]);
        orve_set_cloud_head_pan(engine_, head, preset.headPan[head]);
        if (preset.headEnabledMask >= 0)
            orve_set_cloud_head_enabled(engine_, head, ((preset.headEnabledMask >> head) & 1) != 0);
    }
    if (preset.syncBeats > 0.0f) {
        orve_set_buffer_sync(engine_, true);
        orve_set_buffer_sync_beats(engine_, preset.syncBeats);
    }
}

void Mirelume::selectPreset(int index) {
    const qvbrain::FactoryPreset& preset = qvbrain::factoryPreset(index);
    const bool hold = mirelume::presetHoldKeyOn();
    for (int i = 0; i < kParamCount; ++i) {
        if (hold && mirelume::heldByPresetHold(i)) continue;
        iplug::IParam* p = GetParam(i);
        p->Set(preset.params[i]);
        SetParameterValue(i, p->GetNormalized());
    }
    setPresetNameShadow(preset.name);
    if (!hold) pushNoteTable(preset.baseNote, preset.scale);
    // The application's presets are parameters only; the effect's carry their routing too.
    if (isHostedFormat()) ApplyExtendedFactoryFields(index, nullptr);
}

bool Mirelume::applyFactoryPreset(int index) {
    const bool hold = mirelume::presetHoldKeyOn();
    std::array<double, kParamCount> kept{};
    if (hold)
        for (int i = 0; i < kParamCount; ++i)
            if (mirelume::heldByPresetHold(i)) kept[static_cast<std::size_t>(i)] = GetParam(i)->Value();
    const std::vector<std::uint8_t> editorStateBefore = EditorStateForPersistence();
    if (!RestorePreset(index)) return false;
    if (hold) {
        for (int i = 0; i < kParamCount; ++i) {
            if (!mirelume::heldByPresetHold(i)) continue;
            iplug::IParam* p = GetParam(i);
            p->Set(kept[static_cast<std::size_t>(i)]);
            SetParameterValue(i, p->GetNormalized());
        }
    }
    if (index >= 0 && index < qvbrain::factoryPresetCount()) {
        const qvbrain::FactoryPreset& preset = qvbrain::factoryPreset(index);
        setPresetNameShadow(preset.name);
        // A reference chunk applied its extended fields while it was read.
        if (isHostedFormat() && !preset.referenceJson) ApplyExtendedFactoryFields(index, &editorStateBefore);
    }
    return true;
}
