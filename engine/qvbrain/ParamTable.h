#pragma once
// The host parameter table: every automatable parameter in host order, its stable host address,
// and the two step tables that indexed auto-player rows select from. Constant data; the factory
// banks build their records from these defaults at compile time, so the table lives in a header.
#include "ParamInfo.h"

#include <cstdint>

namespace qvbrain {

// clang-format off
inline constexpr ParamInfo kParams[kParamCount] = {
    {"resonatorModel",       "Resonator Model",       0.0,    11.0,   2.0,                kUnitIndexed,      true},
    {"resonatorStructure",   "Structure",             0.0,    1.0,    0.3,                kUnitGeneric,      false},
    {"resonatorBrightness",  "Brightness",            0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"resonatorDamping",     "Damping",               0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"resonatorPosition",    "Position",              0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"resonatorPolyphony",   "Polyphony",             1.0,    4.0,    2.0,                kUnitIndexed,      true},
    {"resonatorChord",       "Chord",                 0.0,    10.0,   0.0,                kUnitIndexed,      true},
    {"bloom",                "Bloom",                 0.0,    1.0,    0.46,               kUnitGeneric,      false},
    {"cloudTexture",         "Cloud Texture",         0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"cloudSize",            "Cloud Size",            0.0,    1.0,    0.85,               kUnitGeneric,      false},
    {"cloudDensity",         "Cloud Density",         0.0,    1.0,    0.7,                kUnitGeneric,      false},
    {"cloudSpread",          "Cloud Spread",          0.0,    1.0,    0.7,                kUnitGeneric,      false},
    {"reverbMix",            "Reverb Mix",            0.0,    1.0,    0.0,                kUnitGeneric,      false},
    {"reverbSize",           "Reverb Size",           0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"reverbDamping",        "Reverb Damping",        0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"reverbPredelayMs",     "Reverb Pre-delay",      0.0,    200.0,  0.0,                kUnitMilliseconds, false},
    {"textureMix",           "Texture Mix",           0.0,    1.0,    0.0,                kUnitGeneric,      false},
    {"cloudTone",            "Cloud Tone",            0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"autoSync",             "Auto Sync",             0.0,    1.0,    1.0,                kUnitBoolean,      false},
    {"autoDivision",         "Auto Division",         0.0,    15.0,   7.0,                kUnitIndexed,      true},
    {"autoRateFree",         "Auto Rate (Free)",      0.25,   4.0,    0.75,               kUnitSeconds,      false},
    {"delayMix",             "Delay Mix",             0.0,    1.0,    0.0,                kUnitGeneric,      false},
    {"delayFeedback",        "Delay Feedback",        0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"delayTime",            "Delay Time",            0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"delaySync",            "Delay Sync",            0.0,    1.0,    0.0,                kUnitBoolean,      false},
    {"delayPingPong",        "Delay Ping-Pong",       0.0,    1.0,    0.0,                kUnitBoolean,      false},
    {"delayTone",            "Delay Tone",            0.0,    1.0,    0.5,                kUnitGeneric,      false},
    // The three envelope-time defaults are the knob positions of 2 ms, 100 ms and 10 ms.
    {"exciterDelay",         "Exciter Delay",         0.0,    1.0,    0.0,                kUnitSeconds,      false},
    {"exciterAttack",        "Exciter Attack",        0.0,    1.0,    0.08357162,         kUnitSeconds,      false},
    {"exciterDecay",         "Exciter Decay",         0.0,    1.0,    0.51241452,         kUnitSeconds,      false},
    {"exciterSustain",       "Exciter Sustain",       0.0,    1.0,    1.0,                kUnitGeneric,      false},
    {"exciterRelease",       "Exciter Release",       0.0,    1.0,    0.25620726,         kUnitSeconds,      false},
    {"exciterSpread",        "Exciter Spread",        0.0,    1.0,    0.0,                kUnitSeconds,      false},
    {"exciterMix",           "Exciter Mix",           0.0,    1.0,    0.0,                kUnitGeneric,      false},
    {"friction",             "Friction",              0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"impactHardness",       "Impact Hardness",       0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"exciterSlotBFriction", "Slot B Friction",       0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"exciterSlotBHardness", "Slot B Hardness",       0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"head1Speed",           "Head 1 Speed",          -200.0, 200.0,  0.0,                kUnitGeneric,      false},
    {"head1Pitch",           "Head 1 Pitch",          -24.0,  24.0,   0.0,                kUnitGeneric,      false},
    {"head1Position",        "Head 1 Position",       0.0,    1.0,    0.0,                kUnitGeneric,      false},
    {"head1Pan",             "Head 1 Pan",            -1.0,   1.0,    0.0,                kUnitGeneric,      false},
    {"head1LoopLength",      "Head 1 Loop Length",    -1.0,   1.0,    -1.0,               kUnitGeneric,      false},
    {"head1Div",             "Head 1 Div",            0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"head2Speed",           "Head 2 Speed",          -200.0, 200.0,  0.0,                kUnitGeneric,      false},
    {"head2Pitch",           "Head 2 Pitch",          -24.0,  24.0,   0.0,                kUnitGeneric,      false},
    {"head2Position",        "Head 2 Position",       0.0,    1.0,    1.0 / 3.0,          kUnitGeneric,      false},
    {"head2Pan",             "Head 2 Pan",            -1.0,   1.0,    -0.6,               kUnitGeneric,      false},
    {"head2LoopLength",      "Head 2 Loop Length",    -1.0,   1.0,    -1.0,               kUnitGeneric,      false},
    {"head2Div",             "Head 2 Div",            0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"head3Speed",           "Head 3 Speed",          -200.0, 200.0,  0.0,                kUnitGeneric,      false},
    {"head3Pitch",           "Head 3 Pitch",          -24.0,  24.0,   0.0,                kUnitGeneric,      false},
    {"head3Position",        "Head 3 Position",       0.0,    1.0,    2.0 / 3.0,          kUnitGeneric,      false},
    {"head3Pan",             "Head 3 Pan",            -1.0,   1.0,    0.6,                kUnitGeneric,      false},
    {"head3LoopLength",      "Head 3 Loop Length",    -1.0,   1.0,    -1.0,               kUnitGeneric,      false},
    {"head3Div",             "Head 3 Div",            0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"voiceWidth",           "Voice Width",           0.0,    1.0,    1.0,                kUnitGeneric,      false},
    {"autoTuringLength",     "Auto Turing Length",    0.0,    7.0,    5.0,                kUnitIndexed,      true},
    {"autoTuringLock",       "Auto Turing Lock",      0.0,    1.0,    0.85,               kUnitGeneric,      false},
    {"autoTuringGateLock",   "Auto Turing Gate Lock", 0.0,    1.0,    0.85,               kUnitGeneric,      false},
    {"autoTuringRange",      "Auto Turing Range",     0.0,    1.0,    1.0,                kUnitGeneric,      false},
    {"autoTuringDensity",    "Auto Turing Density",   0.0,    1.0,    0.88,               kUnitGeneric,      false},
    {"tameMultiband",        "Tame Multiband",        0.0,    1.0,    0.0,                kUnitBoolean,      false},
    {"tameSpectral",         "Tame Spectral",         0.0,    1.0,    0.0,                kUnitBoolean,      false},
    {"vocalTension",         "Vocal Tension",         0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"vocalVibrato",         "Vocal Vibrato",         0.0,    1.0,    0.3,                kUnitGeneric,      false},
    {"vocalGlide",           "Vocal Glide",           0.0,    0.5,    0.06,               kUnitSeconds,      false},
    {"vocalDynamics",        "Vocal Dynamics",        0.0,    1.0,    0.5,                kUnitGeneric,      false},
    {"vocalVocalize",        "Vocal Vocalize",        0.0,    1.0,    0.0,                kUnitGeneric,      false},
    {"vocalToResonator",     "Vocal To Resonator",    0.0,    1.0,    0.0,                kUnitGeneric,      false},
    {"vocalDirect",          "Vocal Direct",          0.0,    1.0,    1.0,                kUnitGeneric,      false},
};

// Host addresses never change once shipped: new rows get new numbers, the gaps are reserved
// for their groups (resonator, cloud, reverb, auto transport, delay, exciters, heads, ...).
inline constexpr int32_t kAuAddress[kParamCount] = {
    0,  1,  2,  3,  4,  5,  6,                  // resonator
    10,                                         // bloom
    20, 21, 22, 23,                             // cloud
    30, 31, 32, 33,                             // reverb
    34,                                         // texture mix
    24,                                         // cloud tone
    35, 36, 37,                                 // auto transport
    38, 39, 40, 41, 42, 43,                     // delay
    50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, // exciters
    61, 62, 63, 64, 65, 66,                     // head 1
    67, 68, 69, 70, 71, 72,                     // head 2
    73, 74, 75, 76, 77, 78,                     // head 3
    79,                                         // voice width
    80, 81, 82, 83, 84,                         // Turing pattern
    85, 86,                                     // tamer
    90, 91, 92, 93, 94, 95, 96,                 // sung voice
};
// clang-format on

// Register lengths selectable by the Auto Turing Length row.
inline constexpr int32_t kAutoTuringLengthSteps[8] = {2, 3, 4, 5, 6, 8, 12, 16};

// Step lengths in beats selectable by the Auto Division row, longest first.
inline constexpr float kAutoDivisionBeats[16] = {16.0f,       8.0f,  4.0f,        3.0f,        2.0f, 1.5f,
                                                 4.0f / 3.0f, 1.0f,  0.75f,       2.0f / 3.0f, 0.5f, 0.375f,
                                                 1.0f / 3.0f, 0.25f, 1.0f / 6.0f, 0.125f};

} // namespace qvbrain
