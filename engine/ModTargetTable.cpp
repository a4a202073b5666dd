#include "ModTargetTable.h"

namespace Orvane::detail {

// Bases are single-precision literals as written (0.33333 is not 1/3).
const ModTargetRow kModTargetTable[kModTargetCount] = {
    {"resonatorStructure", 0, 1, 0.5f},   {"resonatorBrightness", 0, 1, 0.5f},
    {"resonatorDamping", 0, 1, 0.5f},     {"resonatorPosition", 0, 1, 0.5f},
    {"cloudTexture", 0, 1, 0.5f},         {"cloudSpread", 0, 1, 0.7f},
    {"cloudTone", -1, 1, 0.5f},           {"reverbMix", 0, 1, 0.3f},
    {"reverbSize", 0, 1, 0.5f},           {"reverbDamping", 0, 1, 0.5f},
    {"textureMix", 0, 1, 0.65f},          {"delayMix", 0, 1, 0.0f},
    {"delayTone", -1, 1, 0.5f},           {"droneLevel", 0, 1, 1.0f},
    {"droneDetune", -12, 12, 0.5f},       {"cloudPositionJitter", 0, 1, 0.2f},
    {"excitationCutoff", 0, 1, 0.5f},     {"excitationResonance", 0, 1, 0.0f},
    {"excitationMode", 0, 1, 0.0f},       {"excitationKeyTrack", 0, 1, 1.0f},
    {"exciterMix", 0, 1, 0.0f},           {"exciterFriction", 0, 1, 0.5f},
    {"exciterHardness", 0, 1, 0.5f},      {"exciterSlotBFriction", 0, 1, 0.5f},
    {"exciterSlotBHardness", 0, 1, 0.5f}, {"exciterDelay", 0, 1, 0.0f},
    {"exciterAttack", 0, 1, 0.08357f},    {"exciterDecay", 0, 1, 0.51241f},
    {"exciterSustain", 0, 1, 1.0f},       {"exciterRelease", 0, 1, 0.25621f},
    {"exciterSpread", 0, 1, 0.0f},        {"cloudSize", 0, 1, 0.5f},
    {"cloudDensity", 0, 1, 0.6f},         {"cloudPosition", 0, 1, 0.0f},
    {"head1Speed", -200, 200, 0.5f},      {"head1Pitch", -24, 24, 0.5f},
    {"head1Position", 0, 1, 0.0f},        {"head1Pan", -1, 1, 0.5f},
    {"head1LoopLength", 0, 1, 0.5f},      {"head1Div", 0, 1, 0.5f},
    {"head2Speed", -200, 200, 0.5f},      {"head2Pitch", -24, 24, 0.5f},
    {"head2Position", 0, 1, 0.33333f},    {"head2Pan", -1, 1, 0.2f},
    {"head2LoopLength", 0, 1, 0.5f},      {"head2Div", 0, 1, 0.5f},
    {"head3Speed", -200, 200, 0.5f},      {"head3Pitch", -24, 24, 0.5f},
    {"head3Position", 0, 1, 0.66667f},    {"head3Pan", -1, 1, 0.8f},
    {"head3LoopLength", 0, 1, 0.5f},      {"head3Div", 0, 1, 0.5f},
};

} // namespace Orvane::detail
