#pragma once
// Compile-time construction of factory preset records. A preset is written as the host values
// that differ from the registry defaults; effect presets also give their extended fields, and
// the builder copies the head positions, pitches and pans into the matching head rows so that
// the record can never contradict itself.
#include "FactoryPreset.h"
#include "ParamTable.h"

#include <initializer_list>

namespace qvbrain::factory {

struct ParamSetting {
    int row;
    float value;
};

// The extended fields of an effect preset, with the values most presets share.
struct EffectFields {
    int32_t baseNote = 48;
    GlissScale scale = GlissScale::Dorian;
    float toResonatorSend = 0.0f;
    int32_t engineMode = 0;
    bool freeze = false;
    float headPosition[kHeadCount] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    float headPitch[kHeadCount] = {0.0f, 0.0f, 0.0f};
    float headPan[kHeadCount] = {0.0f, -0.6f, 0.6f};
    float syncBeats = 0.0f;
    int32_t headEnabledMask = -1;
    const char* referenceJson = nullptr;
};

// Every effect preset drives the resonator from the host input through this exciter mode.
inline constexpr int32_t kEffectExciterMode = 6;

// A record with every host value at its default and the instrument's neutral extended fields.
constexpr FactoryPreset neutralPreset(const char* name, int32_t baseNote, GlissScale scale) {
    FactoryPreset p{};
    p.name = name;
    for (int i = 0; i < kParamCount; ++i) p.params[i] = static_cast<float>(kParams[i].defaultValue);
    p.baseNote = baseNote;
    p.scale = scale;
    p.toParticlesSend = 0.0f;
    p.toResonatorSend = 0.0f;
    p.particlesResonatorSend = 1.0f;
    p.exciterMode = 0;
    p.engineMode = 0;
    p.freeze = false;
    const EffectFields heads{};
    for (int h = 0; h < kHeadCount; ++h) {
        p.headPosition[h] = heads.headPosition[h];
        p.headPitch[h] = heads.headPitch[h];
        p.headPan[h] = heads.headPan[h];
    }
    p.syncBeats = 0.0f;
    p.headEnabledMask = -1;
    p.referenceJson = nullptr;
    return p;
}

constexpr void applySettings(FactoryPreset& p, std::initializer_list<ParamSetting> settings) {
    for (const ParamSetting& s : settings) p.params[s.row] = s.value;
}

constexpr FactoryPreset instrumentPreset(const char* name, int32_t baseNote, GlissScale scale,
                                         std::initializer_list<ParamSetting> settings) {
    FactoryPreset p = neutralPreset(name, baseNote, scale);
    applySettings(p, settings);
    return p;
}

constexpr FactoryPreset effectPreset(const char* name, const EffectFields& fx,
                                     std::initializer_list<ParamSetting> settings) {
    FactoryPreset p = neutralPreset(name, fx.baseNote, fx.scale);
    p.toParticlesSend = 1.0f;
    p.toResonatorSend = fx.toResonatorSend;
    p.exciterMode = kEffectExciterMode;
    p.engineMode = fx.engineMode;
    p.freeze = fx.freeze;
    for (int h = 0; h < kHeadCount; ++h) {
        const int block = h * param::kHeadRowStride;
        p.headPosition[h] = fx.headPosition[h];
        p.headPitch[h] = fx.headPitch[h];
        p.headPan[h] = fx.headPan[h];
        p.params[param::head1Position + block] = fx.headPosition[h];
        p.params[param::head1Pitch + block] = fx.headPitch[h];
        p.params[param::head1Pan + block] = fx.headPan[h];
    }
    p.syncBeats = fx.syncBeats;
    p.headEnabledMask = fx.headEnabledMask;
    p.referenceJson = fx.referenceJson;
    applySettings(p, settings);
    return p;
}

} // namespace qvbrain::factory
