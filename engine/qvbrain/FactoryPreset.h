#pragma once
// The factory preset banks: an instrument bank and an effect bank (grouped), one global switch
// choosing which bank the accessors serve, and a sentinel record for any index outside it.
#include "GlissScale.h"
#include "ParamInfo.h"

#include <atomic>
#include <cstdint>

namespace qvbrain {

inline constexpr int kHeadCount = 3;

struct FactoryPreset {
    const char* name;
    float params[kParamCount]; // plain host values in kParams order
    int32_t baseNote;          // root of the auto-player's note table
    GlissScale scale;
    // Effect use: how the host's audio input is routed, and the texture engine's set-up.
    float toParticlesSend;
    float toResonatorSend;
    float particlesResonatorSend; // resonator output into the granular engine, 0..1
    int32_t exciterMode;
    int32_t engineMode; // texture engine mode 0..3
    bool freeze;
    float headPosition[kHeadCount];
    float headPitch[kHeadCount]; // semitones
    float headPan[kHeadCount];   // -1..1
    float syncBeats;             // > 0: sync the buffer to this many beats; 0: leave buffer sync alone
    int32_t headEnabledMask;     // bit i enables head i; -1: leave the heads as they are
    const char* referenceJson;   // patch document to resolve instead of the fields above, or null
};

inline constexpr int kFactoryPresetCount = 20;
inline constexpr int kFXFactoryPresetCount = 27;

extern const FactoryPreset kFactoryPresets[kFactoryPresetCount];
extern const FactoryPreset kFXFactoryPresets[kFXFactoryPresetCount];

inline constexpr const char kEchoes[] = "Echoes";
inline constexpr const char kFreezeHold[] = "Freeze & Hold";
inline constexpr const char kGrainTextures[] = "Grain Textures";
inline constexpr const char kPitchHarmony[] = "Pitch & Harmony";
inline constexpr const char kStretchLoop[] = "Stretch & Loop";

// The effect bank's group texts, and for each effect preset the index of its group text.
inline constexpr int kFXGroupCount = 5;
inline constexpr const char* kFXFactoryPresetGroupNames[kFXGroupCount] = {
    kEchoes, kFreezeHold, kGrainTextures, kPitchHarmony, kStretchLoop};
extern const int32_t kFXFactoryPresetGroups[kFXFactoryPresetCount];

// False (instrument bank) at start; the plug-in build sets it once before any preset is read.
// Chosen once by the edition at start-up, read by the editor and host threads.
extern std::atomic<bool> g_useFXBank;

void setActiveFactoryBank(bool effectBank);
int factoryPresetCount();
// Record i of the active bank, or the sentinel "(invalid factory preset)" for any other index.
const FactoryPreset& factoryPreset(int i);
// Group text of effect preset i with the effect bank active; "" otherwise.
const char* factoryPresetGroup(int i);

} // namespace qvbrain
