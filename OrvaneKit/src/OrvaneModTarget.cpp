// Names of the modulation targets, indexed by raw value.
#include "OrvaneKit/OrvaneModTarget.h"

namespace OrvaneKit {
namespace {
// The position in the list is the raw value, so entries must follow the enum's order, with no
// gaps. Slot JSON stores raw values, so inserting a target in the middle would make saved routes
// point at a different one.
constexpr std::string_view kStableNames[] = {
    "resonatorStructure",
    "resonatorBrightness",
    "resonatorDamping",
    "resonatorPosition",
    "cloudTexture",
    "cloudSpread",
    "cloudTone",
    "reverbMix",
    "reverbSize",
    "reverbDamping",
    "textureMix",
    "delayMix",
    "delayTone",
    "droneLevel",
    "droneDetune",
    "cloudPositionJitter",
    "excitationCutoff",
    "excitationResonance",
    "excitationMode",
    "excitationKeyTrack",
    "exciterMix",
    "exciterFriction",
    "exciterHardness",
    "exciterSlotBFriction",
    "exciterSlotBHardness",
    "exciterDelay",
    "exciterAttack",
    "exciterDecay",
    "exciterSustain",
    "exciterRelease",
    "exciterSpread",
    "cloudSize",
    "cloudDensity",
    "cloudPosition",
    "head1Speed",
    "head1Pitch",
    "head1Position",
    "head1Pan",
    "head1LoopLength",
    "head1Div",
    "head2Speed",
    "head2Pitch",
    "head2Position",
    "head2Pan",
    "head2LoopLength",
    "head2Div",
    "head3Speed",
    "head3Pitch",
    "head3Position",
    "head3Pan",
    "head3LoopLength",
    "head3Div",
};
// Must stay parallel to kStableNames. Seven labels stand on each full row, so the row starting
// with "H1 PITCH" begins at 35, the index of "head1Pitch". Each head takes six consecutive
// entries, from 34, 40 and 46.
constexpr std::string_view kLabels[] = {
    "STRUCTURE",  "BRIGHTNESS",  "DAMPING",     "POSITION",    "TEXTURE",   "SPREAD",     "TONE",
    "REVERB MIX", "REVERB SIZE", "REVERB DAMP", "TEXTURE MIX", "DELAY MIX", "DELAY TONE", "DRONE",
    "DETUNE",     "JITTER",      "EXC CUTOFF",  "EXC RESO",    "EXC MODE",  "EXC TRACK",  "EXCITER MIX",
    "FRICTION",   "HARDNESS",    "B FRICTION",  "B HARDNESS",  "EXC DELAY", "ATTACK",     "DECAY",
    "SUSTAIN",    "RELEASE",     "EXC SPREAD",  "SIZE",        "DENSITY",   "CLOUD POS",  "H1 SPEED",
    "H1 PITCH",   "H1 POS",      "H1 PAN",      "H1 LOOP",     "H1 DIV",    "H2 SPEED",   "H2 PITCH",
    "H2 POS",     "H2 PAN",      "H2 LOOP",     "H2 DIV",      "H3 SPEED",  "H3 PITCH",   "H3 POS",
    "H3 PAN",     "H3 LOOP",     "H3 DIV",
};
} // namespace

std::string_view stableName(OrvaneModTarget target) {
    const int raw = rawValue(target);
    // The range test is the sole guard on the index, so both tables need at least
    // kOrvaneModTargetCount entries. A value outside it gives an empty view.
    return raw >= 0 && raw < kOrvaneModTargetCount ? kStableNames[raw] : std::string_view{};
}

// The view points at a string literal, so callers may keep it without copying.
std::string_view displayName(OrvaneModTarget target) {
    const int raw = rawValue(target);
    return raw >= 0 && raw < kOrvaneModTargetCount ? kLabels[raw] : std::string_view{};
}

} // namespace OrvaneKit
