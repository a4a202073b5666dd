#pragma once
// Target numbers of the modulation table (rows of kModTargetTable), for the setters
// that record their base value.
namespace Orvane {
enum ModTarget : int {
    kModResonatorStructure = 0,
    kModResonatorBrightness,
    kModResonatorDamping,
    kModResonatorPosition,
    kModCloudTexture,
    kModCloudSpread,
    kModCloudTone,
    kModReverbMix,
    kModReverbSize,
    kModReverbDamping,
    kModTextureMix,
    kModDelayMix,
    kModDelayTone,
    kModDroneLevel,
    kModDroneDetune,
    kModCloudPositionJitter,
    kModExcitationCutoff,
    kModExcitationResonance,
    kModExcitationMode,
    kModExcitationKeyTrack,
    kModExciterMix,
    kModExciterFriction,
    kModExciterHardness,
    kModExciterSlotBFriction,
    kModExciterSlotBHardness,
    kModExciterDelay,
    kModExciterAttack,
    kModExciterDecay,
    kModExciterSustain,
    kModExciterRelease,
    kModExciterSpread,
    kModCloudSize,
    kModCloudDensity,
    kModCloudPosition,
    kModHead1Speed, // heads follow in groups of six: speed, pitch, position, pan, loop length, div
    kModHead1Pitch,
    kModHead1Position,
    kModHead1Pan,
    kModHead1LoopLength,
    kModHead1Div,
};

inline constexpr int kModTargetsPerHead = 6;
// The target of a head's control, e.g. HeadTarget(kModHead1Div, 2) is "head3Div".
constexpr int HeadTarget(ModTarget head1Target, int head) { return head1Target + head * kModTargetsPerHead; }
} // namespace Orvane
