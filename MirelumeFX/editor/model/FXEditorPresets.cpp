/*
 * Turns factory bank entries into browser rows and loads one into the facade. Loading builds a
 * parameter set in layers: the current parameters, the bank's host parameters, a reference
 * document if one decodes, then the key and modes. Later layers win, so their order decides the
 * resulting sound. The set is loaded first, and the exciter mode shadow, sends and freeze flag
 * follow through separate calls.
 */
#include "FXEditorPresets.h"

#include "model/QvEngineFacade.h"
#include "model/QvParamField.h"

#include <qv_factory_presets.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace MirelumeFX {

using MirelumeApp::QvEngineFacade;
using MirelumeApp::QvParamField;
using MirelumeApp::QvRoutedValue;
using OrvaneKit::OrvaneFXInputState;
using OrvaneKit::OrvanePresetParams;

namespace {
constexpr int kBloomParameter = 7;
constexpr int kHeadCount = 3;

// Gives null for a detached facade even if it still holds a plug-in pointer.
void* livePlugin(const QvEngineFacade& facade) {
    return facade.pluginDetached() ? nullptr : facade.attachedPlugin();
}
} // namespace

// Has to cover the same fields as applyFXInputState, or a saved state would lose one when
// restored.
OrvaneFXInputState fxInputState(const QvEngineFacade& facade) {
    OrvaneFXInputState state;
    state.toParticlesSend = facade.toParticlesSend();
    state.toResonatorSend = facade.toResonatorSend();
    state.particlesResonatorSend = facade.particlesResonatorSend();
    state.freeze = facade.freeze();
    return state;
}

void applyFXInputState(QvEngineFacade& facade, const OrvaneFXInputState& state) {
    facade.setToParticlesSend(state.toParticlesSend);
    facade.setToResonatorSend(state.toResonatorSend);
    facade.setParticlesResonatorSend(state.particlesResonatorSend);
    facade.setFreeze(state.freeze);
}

std::string fxPresetSubtitle(int engineMode, float toParticlesSend) {
    // Any mode other than 1 or 2 reads as GRAINS.
    const char* mode = engineMode == 1 ? "LOOP" : engineMode == 2 ? "STRETCH" : "GRAINS";
    // A bank value is a plain fraction; anything else reads 0 rather than an undefined conversion.
    const double percent = static_cast<double>(toParticlesSend) * 100.0;
    // The clamp keeps the cast in range. The fraction is cut, unlike in the routing sheet, which
    // rounds: 0.756 reads 75 here and 76 there.
    const long long whole =
        std::isfinite(percent) ? static_cast<long long>(std::clamp(percent, -1e9, 1e9)) : 0;
    return std::string(mode) + " \u00B7 Input " + std::to_string(whole) + "%";
}

std::vector<MirelumeApp::FXFactoryPresetRow> fxFactoryPresetRows() {
    std::vector<MirelumeApp::FXFactoryPresetRow> rows;
    const int count = qv_factory_preset_count();
    // A negative count would turn into a huge size, so it reserves nothing.
    rows.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        MirelumeApp::FXFactoryPresetRow row;
        row.index = i;
        row.name = qv_factory_preset_name(i);
        // Full heat is reached at a parameter value of 2.5, since 2.5 * 0.4 = 1.
        row.heat = std::clamp(qv_factory_preset_param(i, kBloomParameter) * 0.4f, 0.0f, 1.0f);
        row.subtitle =
            fxPresetSubtitle(qv_factory_preset_engine_mode(i), qv_factory_preset_to_particles_send(i));
        row.group = qv_factory_preset_group(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

void loadEffectFactoryPreset(QvEngineFacade& facade, int index) {
    // The bank answers an unknown index with its fallback record; a stale menu must not put that
    // in place of the user's sound.
    if (index < 0 || index >= qv_factory_preset_count()) return;
    const OrvanePresetParams& last = facade.lastParams();
    // Without preferences, or with the key unset, the preset brings its own key.
    const bool holdKey =
        facade.standardPrefs() && facade.standardPrefs()->boolean("preset.holdKey").value_or(false);

    // Starting from the current parameters means fields the bank does not supply keep their
    // values, unless a document replaces the set.
    OrvanePresetParams params = last;
    for (const QvParamField field : MirelumeApp::automatableFields()) {
        const auto host = MirelumeApp::paramIndex(field);
        // A field without a host index has no bank value to read and is left alone.
        if (!host) continue;
        const float value = qv_factory_preset_param(index, *host);
        if (QvEngineFacade::isIntegerHostField(field))
            write(field, QvRoutedValue::ofInt(QvEngineFacade::roundHalfAway(value)), params);
        else
            write(field, QvRoutedValue::ofFloat(value), params);
    }

    bool fromDocument = false;
    if (const char* json = qv_factory_preset_reference_json(index)) {
        if (auto decoded = OrvanePresetParams::decode(std::string_view(json))) {
            // Replaces the whole set, including the bank values just written; if decoding fails,
            // those values stand.
            params = std::move(*decoded);
            fromDocument = true;
            const float tempo = facade.engine().autoTempoBpm();
            // The engine's tempo overrides the document's only when it is finite and positive;
            // otherwise the document's stays.
            if (std::isfinite(tempo) && tempo > 0.0f) params.tempoBpm = tempo;
        }
    }

    // Runs after the document so that the held key wins over it. Without the hold, the bank's key
    // replaces the document's too.
    if (holdKey) {
        params.rootNote = last.rootNote;
        params.scaleID = last.scaleID;
    } else {
        params.rootNote = qv_factory_preset_base_note(index);
        params.scaleID = qv_factory_preset_scale(index);
    }
    // Both modes come from the bank even when a document was decoded.
    params.exciterMode = qv_factory_preset_exciter_mode(index);
    params.cloudEngineMode = qv_factory_preset_engine_mode(index);

    // A decoded document keeps its own head values. Otherwise the lists are brought to exactly
    // three entries first, so the indexed writes below stay in bounds.
    if (!fromDocument) {
        params.headPosition.resize(kHeadCount, 0.0f);
        params.headPitch.resize(kHeadCount, 0.0f);
        params.headPan.resize(kHeadCount, 0.0f);
        for (int h = 0; h < kHeadCount; ++h) {
            const auto at = static_cast<std::size_t>(h);
            params.headPosition[at] = qv_factory_preset_head_position(index, h);
            params.headPitch[at] = qv_factory_preset_head_pitch(index, h);
            params.headPan[at] = qv_factory_preset_head_pan(index, h);
        }
    }

    facade.loadPreset(params);
    facade.port().setExciterModeShadow(livePlugin(facade), static_cast<int>(params.exciterMode));

    // Sends and freeze come from the bank even with a document, and are set after loadPreset so
    // that these values are the ones that remain.
    OrvaneFXInputState sends;
    sends.toParticlesSend = qv_factory_preset_to_particles_send(index);
    sends.toResonatorSend = qv_factory_preset_to_resonator_send(index);
    sends.particlesResonatorSend = qv_factory_preset_particles_resonator_send(index);
    sends.freeze = qv_factory_preset_freeze(index) != 0;
    applyFXInputState(facade, sends);
}

void finishEffectStartingPatch(OrvanePresetParams& params) {
    // Taken from a default-constructed set, so it follows that type's default; the other fields
    // are untouched.
    params.parallelMode = OrvanePresetParams{}.parallelMode;
}

} // namespace MirelumeFX
