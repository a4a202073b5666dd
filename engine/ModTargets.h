#pragma once
// Target numbers of the modulation table, for the setters that record their base.
namespace Orvane {
enum ModTarget : int {
    kModResonatorStructure = 0,
    kModResonatorBrightness = 1,
    kModResonatorDamping = 2,
    kModResonatorPosition = 3,
    kModCloudTexture = 4,
    kModCloudSpread = 5,
    kModCloudTone = 6,
    kModReverbMix = 7,
    kModReverbSize = 8,
    kModReverbDamping = 9,
    kModTextureMix = 10,
    kModDelayMix = 11,
    kModDelayTone = 12,
    kModDroneLevel = 13,
    kModDroneDetune = 14,
    kModCloudPositionJitter = 15,
};
} // namespace Orvane
