#pragma once
// Every sound parameter a host, a MIDI controller or an editor control addresses by number: the
// stable 64-bit host address, and one row of range, default, unit and labels per address.
#include "OrvaneKit/EnumSupport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace OrvaneKit {

// X-list of (case, host address), in the order of the cases.
// clang-format off
#define ORVANE_PARAM_ADDRESSES(X) \
    X(resonatorModel, 0) \
    X(resonatorStructure, 1) \
    X(resonatorBrightness, 2) \
    X(resonatorDamping, 3) \
    X(resonatorPosition, 4) \
    X(resonatorPolyphony, 5) \
    X(resonatorChord, 6) \
    X(bloom, 10) \
    X(cloudTexture, 20) \
    X(cloudSize, 21) \
    X(cloudDensity, 22) \
    X(cloudSpread, 23) \
    X(cloudTone, 24) \
    X(reverbMix, 30) \
    X(reverbSize, 31) \
    X(reverbDamping, 32) \
    X(reverbPredelayMs, 33) \
    X(textureMix, 34) \
    X(autoSync, 35) \
    X(autoDivision, 36) \
    X(autoRateFree, 37) \
    X(delayMix, 38) \
    X(delayFeedback, 39) \
    X(delayTime, 40) \
    X(delaySync, 41) \
    X(delayPingPong, 42) \
    X(delayTone, 43) \
    X(excitationCutoff, 44) \
    X(excitationCutoffFollow, 45) \
    X(excitationResonance, 46) \
    X(excitationResonanceFollow, 47) \
    X(excitationMode, 48) \
    X(excitationKeyTrack, 49) \
    X(exciterDelay, 50) \
    X(exciterAttack, 51) \
    X(exciterDecay, 52) \
    X(exciterSustain, 53) \
    X(exciterRelease, 54) \
    X(exciterSpread, 55) \
    X(exciterMix, 56) \
    X(friction, 57) \
    X(impactHardness, 58) \
    X(exciterSlotBFriction, 59) \
    X(exciterSlotBHardness, 60) \
    X(head1Speed, 61) \
    X(head1Pitch, 62) \
    X(head1Position, 63) \
    X(head1Pan, 64) \
    X(head1LoopLength, 65) \
    X(head1Div, 66) \
    X(head2Speed, 67) \
    X(head2Pitch, 68) \
    X(head2Position, 69) \
    X(head2Pan, 70) \
    X(head2LoopLength, 71) \
    X(head2Div, 72) \
    X(head3Speed, 73) \
    X(head3Pitch, 74) \
    X(head3Position, 75) \
    X(head3Pan, 76) \
    X(head3LoopLength, 77) \
    X(head3Div, 78) \
    X(voiceWidth, 79) \
    X(tameMultiband, 85) \
    X(tameSpectral, 86)
// clang-format on

#define ORVANE_PARAM_CASE(name, address) name = address,
enum class OrvaneParamAddress : std::uint64_t { ORVANE_PARAM_ADDRESSES(ORVANE_PARAM_CASE) };
#undef ORVANE_PARAM_CASE

inline constexpr std::size_t kOrvaneParamCount = 65;

#define ORVANE_PARAM_CASE(name, address) OrvaneParamAddress::name,
template <> struct EnumCases<OrvaneParamAddress> {
    static constexpr std::array<OrvaneParamAddress, kOrvaneParamCount> values{
        ORVANE_PARAM_ADDRESSES(ORVANE_PARAM_CASE)};
};
#undef ORVANE_PARAM_CASE

// One past the highest host address in the table: the size of a table indexed by address.
inline constexpr std::uint64_t kOrvaneParamAddressEnd = [] {
    std::uint64_t end = 0;
    for (OrvaneParamAddress a : EnumCases<OrvaneParamAddress>::values) {
        end = std::max(end, static_cast<std::uint64_t>(a) + 1);
    }
    return end;
}();

// The case of a host address; nothing for a number outside the table (callers ignore the value).
std::optional<OrvaneParamAddress> paramAddress(std::uint64_t raw);
// The case name, which is also the parameter's identifier.
std::string_view caseName(OrvaneParamAddress address);

struct OrvaneParamSpec {
    enum class Unit { generic, indexed, boolean, milliseconds, hertz, seconds };

    OrvaneParamAddress address{};
    std::string identifier;
    std::string displayName;
    float min = 0.0f; // in the parameter's own unit
    float max = 1.0f;
    float defaultValue = 0.0f;
    Unit unit = Unit::generic;
    std::optional<std::vector<std::string>> valueStrings; // one per step, indexed rows only
    bool displayLogarithmic = false;

    // Hosts may smooth only continuous values; steps, switches and the free rate jump.
    bool canRamp() const {
        return unit == Unit::generic || unit == Unit::milliseconds || unit == Unit::hertz;
    }

    // The 65 rows, built once (safely from any thread) and never changed.
    static const std::vector<OrvaneParamSpec>& all();
    static const OrvaneParamSpec& spec(OrvaneParamAddress address);
    // The value's place in its row's range, limited to 0..1; a degenerate range gives 0.
    static float normalize(float value, OrvaneParamAddress address);
};

} // namespace OrvaneKit
