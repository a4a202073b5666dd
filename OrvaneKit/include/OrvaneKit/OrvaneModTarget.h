/*
 * Gives each modulation destination a fixed integer and a listing that can be walked in the same
 * order. A route in a modulation slot holds one of these values beside its depth. The number is
 * the form shared with the engine, while the case name is the form that is persisted, so both are
 * part of a contract outside this header. The enum, the case list and the count are written out
 * separately and have to change together.
 */
#pragma once
// The 52 modulation targets, numbered as the engine numbers them.
#include "OrvaneKit/EnumSupport.h"

#include <array>
#include <string_view>

namespace OrvaneKit {

// These numbers are not host addresses: cloudTexture is 4 here but 20 in OrvaneParamAddress, so a
// cast between the two enums picks the wrong parameter. The fixed int type lets a cast from any
// integer compile, and 52 or -1 would then give a value with no case; check for 0..51 first.
enum class OrvaneModTarget : int {
    // Zero is a real target, not "none", and is also what a new OrvaneModRoute starts with. A slot
    // without modulation is expressed by its type or by an empty route list.
    resonatorStructure = 0,
    resonatorBrightness = 1,
    resonatorDamping = 2,
    resonatorPosition = 3,
    cloudTexture = 4,
    cloudSpread = 5,
    cloudTone = 6,
    reverbMix = 7,
    reverbSize = 8,
    reverbDamping = 9,
    textureMix = 10,
    delayMix = 11,
    delayTone = 12,
    droneLevel = 13,
    droneDetune = 14,
    // Numbers do not follow the sound sections throughout: this one stands apart from the other
    // cloud targets at 4..6 and 31..33, so a section cannot be tested with one range.
    cloudPositionJitter = 15,
    excitationCutoff = 16,
    excitationResonance = 17,
    excitationMode = 18,
    excitationKeyTrack = 19,
    exciterMix = 20,
    exciterFriction = 21,
    exciterHardness = 22,
    exciterSlotBFriction = 23,
    exciterSlotBHardness = 24,
    exciterDelay = 25,
    exciterAttack = 26,
    exciterDecay = 27,
    exciterSustain = 28,
    exciterRelease = 29,
    exciterSpread = 30,
    cloudSize = 31,
    cloudDensity = 32,
    cloudPosition = 33,
    // From here each head takes six numbers in the same field order: speed, pitch, position, pan,
    // loop length, division. The number is 34 + 6 * (head - 1) + field, so head 2 pan is 34 + 6 +
    // 3 = 43.
    head1Speed = 34,
    head1Pitch = 35,
    head1Position = 36,
    head1Pan = 37,
    head1LoopLength = 38,
    head1Div = 39,
    head2Speed = 40,
    head2Pitch = 41,
    head2Position = 42,
    head2Pan = 43,
    head2LoopLength = 44,
    head2Div = 45,
    head3Speed = 46,
    head3Pitch = 47,
    head3Position = 48,
    head3Pan = 49,
    head3LoopLength = 50,
    head3Div = 51,
};

template <> struct EnumCases<OrvaneModTarget> {
    using T = OrvaneModTarget;
    // Kept in numeric order without gaps, so values[n] is the target numbered n; values[34] is
    // head1Speed. One entry too many fails to compile, but one too few compiles and leaves a
    // trailing zero, which reads as a second resonatorStructure.
    static constexpr std::array<T, 52> values{T::resonatorStructure,
                                              T::resonatorBrightness,
                                              T::resonatorDamping,
                                              T::resonatorPosition,
                                              T::cloudTexture,
                                              T::cloudSpread,
                                              T::cloudTone,
                                              T::reverbMix,
                                              T::reverbSize,
                                              T::reverbDamping,
                                              T::textureMix,
                                              T::delayMix,
                                              T::delayTone,
                                              T::droneLevel,
                                              T::droneDetune,
                                              T::cloudPositionJitter,
                                              T::excitationCutoff,
                                              T::excitationResonance,
                                              T::excitationMode,
                                              T::excitationKeyTrack,
                                              T::exciterMix,
                                              T::exciterFriction,
                                              T::exciterHardness,
                                              T::exciterSlotBFriction,
                                              T::exciterSlotBHardness,
                                              T::exciterDelay,
                                              T::exciterAttack,
                                              T::exciterDecay,
                                              T::exciterSustain,
                                              T::exciterRelease,
                                              T::exciterSpread,
                                              T::cloudSize,
                                              T::cloudDensity,
                                              T::cloudPosition,
                                              T::head1Speed,
                                              T::head1Pitch,
                                              T::head1Position,
                                              T::head1Pan,
                                              T::head1LoopLength,
                                              T::head1Div,
                                              T::head2Speed,
                                              T::head2Pitch,
                                              T::head2Position,
                                              T::head2Pan,
                                              T::head2LoopLength,
                                              T::head2Div,
                                              T::head3Speed,
                                              T::head3Pitch,
                                              T::head3Position,
                                              T::head3Pan,
                                              T::head3LoopLength,
                                              T::head3Div};
};

// A separate literal, not derived from the list above. Valid numbers run from 0 to one below it.
inline constexpr int kOrvaneModTargetCount = 52;

// The persisted name (the case name), equal to the engine's key for the same number.
std::string_view stableName(OrvaneModTarget target);
// The short upper-case label of the modulation panels.
std::string_view displayName(OrvaneModTarget target);

} // namespace OrvaneKit
