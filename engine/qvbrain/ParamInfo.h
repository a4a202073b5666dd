#pragma once
// One row of the host parameter registry, and names for the row numbers so that code and
// preset data can say `param::cloudSize` instead of 9.
#include <cstdint>

namespace qvbrain {

struct ParamInfo {
    const char* id;   // camelCase text key, stable across versions
    const char* name; // what the host shows
    double minValue;
    double maxValue;
    double defaultValue;
    const char* unit; // one of the kUnit* words below
    bool stepped;     // integer parameter (exactly the "indexed" rows)
};

inline constexpr const char kUnitIndexed[] = "indexed";
inline constexpr const char kUnitGeneric[] = "generic";
inline constexpr const char kUnitSeconds[] = "seconds";
inline constexpr const char kUnitMilliseconds[] = "milliseconds";
inline constexpr const char kUnitBoolean[] = "boolean";

inline constexpr int kParamCount = 71;

// Row numbers of the registry, in table order (the order presets store their values in).
namespace param {
enum Index : int {
    resonatorModel,
    resonatorStructure,
    resonatorBrightness,
    resonatorDamping,
    resonatorPosition,
    resonatorPolyphony,
    resonatorChord,
    bloom,
    cloudTexture,
    cloudSize,
    cloudDensity,
    cloudSpread,
    reverbMix,
    reverbSize,
    reverbDamping,
    reverbPredelayMs,
    textureMix,
    cloudTone,
    autoSync,
    autoDivision,
    autoRateFree,
    delayMix,
    delayFeedback,
    delayTime,
    delaySync,
    delayPingPong,
    delayTone,
    exciterDelay,
    exciterAttack,
    exciterDecay,
    exciterSustain,
    exciterRelease,
    exciterSpread,
    exciterMix,
    friction,
    impactHardness,
    exciterSlotBFriction,
    exciterSlotBHardness,
    head1Speed,
    head1Pitch,
    head1Position,
    head1Pan,
    head1LoopLength,
    head1Div,
    head2Speed,
    head2Pitch,
    head2Position,
    head2Pan,
    head2LoopLength,
    head2Div,
    head3Speed,
    head3Pitch,
    head3Position,
    head3Pan,
    head3LoopLength,
    head3Div,
    voiceWidth,
    autoTuringLength,
    autoTuringLock,
    autoTuringGateLock,
    autoTuringRange,
    autoTuringDensity,
    tameMultiband,
    tameSpectral,
    vocalTension,
    vocalVibrato,
    vocalGlide,
    vocalDynamics,
    vocalVocalize,
    vocalToResonator,
    vocalDirect,
    count
};
static_assert(count == kParamCount);

// The six rows of each playhead sit in one block; head h's block starts at head1Speed + 6h.
inline constexpr int kHeadRowStride = head2Speed - head1Speed;
} // namespace param

} // namespace qvbrain
