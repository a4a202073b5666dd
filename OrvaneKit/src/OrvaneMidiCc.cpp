/*
 * Reads the engine's table of MIDI CC rows into typed entries, formats their names and ranges for
 * display, and writes a mapped parameter's value into a preset patch. Rows arrive as plain
 * integers; the fromEngine and curveFromEngine conversions turn them into targets and curves, and
 * rows without a usable target are dropped. Writing works in knob units and converts where the
 * patch stores something else, such as seconds or an integer. Learnability is decided by trying
 * the same write on a scratch patch, so the two answers cannot drift apart. The channel and
 * override settings go through a preference suite, with the standard suite standing in for a null
 * pointer.
 */
#include "OrvaneKit/OrvaneMidiCc.h"

#include "OrvaneKit/KnobCurves.h"

#include <orvane_midi_cc.h>

#include <array>
#include <charconv>
#include <cmath>

namespace OrvaneKit {

namespace {

using A = OrvaneParamAddress;
using Curve = OrvaneMidiCcEntry::Curve;
using Target = OrvaneMidiCcEntry::Target;

// Rule for numbers in labels: whole values without a point, others in the shortest float form.
std::string number(float v) {
    const float whole = std::round(v);
    // The magnitude limit keeps the cast inside the range of long long. Infinity equals its own
    // rounding but fails the limit, and NaN fails the equality, so both go to to_chars. 3.0 gives
    // "3", 0.25 gives "0.25", and -0.0 gives "0".
    if (whole == v && std::fabs(v) < 9.0e15f) {
        return std::to_string(static_cast<long long>(whole));
    }
    std::array<char, 32> buffer{};
    // The shortest form of a float fits easily in 32 characters, so the error code is not checked.
    // to_chars writes no terminator, hence the string built from a pointer range.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    return std::string(buffer.data(), result.ptr);
}

std::vector<OrvaneMidiCcEntry> readEntries() {
    std::vector<OrvaneMidiCcEntry> entries;
    const int count = orve_midi_cc_map_count();
    for (int i = 0; i < count; ++i) {
        CMidiCcMapEntry row{};
        if (!orve_midi_cc_map_entry(i, &row)) {
            continue;
        }
        const std::optional<Target> target = Target::fromEngine(row.target);
        if (!target) {
            continue;
        }
        // The engine's row index is stored, not the position in this vector. If row 1 of three is
        // skipped, the entries carry 0 and 2. The label is copied, and a null one becomes empty
        // text.
        entries.push_back({i, row.cc, OrvaneMidiCcEntry::curveFromEngine(row.kind), *target, row.min, row.max,
                           row.label != nullptr ? std::string(row.label) : std::string()});
    }
    return entries;
}

std::optional<int> roundedIndex(float v) {
    const float r = std::round(v);
    // NaN passes both range comparisons, so it needs the explicit finite test. The upper bound is
    // exclusive because 2147483648 is exact as a float but one more than the largest 32-bit int.
    if (!std::isfinite(r) || r < -2147483648.0f || r >= 2147483648.0f) {
        return std::nullopt;
    }
    return static_cast<int>(r);
}

// A patch built with a short list refuses the write instead of growing the list.
bool writeHead(std::vector<float>& list, std::size_t head, float value) {
    if (head >= list.size()) {
        return false;
    }
    list[head] = value;
    return true;
}

// Covers the parameters whose patch field holds the knob value unconverted. A null result sends
// write() on to its own switch, which either converts the value or refuses the address.
float* plainField(A a, OrvanePresetParams& p) {
    switch (a) {
        case A::resonatorStructure:
            return &p.resonatorStructure;
        case A::resonatorBrightness:
            return &p.resonatorBrightness;
        case A::resonatorDamping:
            return &p.resonatorDamping;
        case A::resonatorPosition:
            return &p.resonatorPosition;
        case A::bloom:
            return &p.bloom;
        case A::cloudTexture:
            return &p.cloudTexture;
        case A::cloudSize:
            return &p.cloudSize;
        case A::cloudDensity:
            return &p.cloudDensity;
        case A::cloudSpread:
            return &p.cloudSpread;
        case A::cloudTone:
            return &p.cloudTone;
        case A::reverbMix:
            return &p.reverbMix;
        case A::reverbSize:
            return &p.reverbSize;
        case A::reverbDamping:
            return &p.reverbDamping;
        case A::textureMix:
            return &p.textureMix;
        case A::delayMix:
            return &p.delayMix;
        case A::delayFeedback:
            return &p.delayFeedback;
        case A::delayTime:
            return &p.delayTime;
        case A::exciterMix:
            return &p.exciterMix;
        case A::friction:
            return &p.friction;
        case A::impactHardness:
            return &p.impactHardness;
        case A::voiceWidth:
            return &p.voiceWidth;
        default:
            return nullptr;
    }
}

} // namespace

std::optional<Target> Target::fromEngine(int target) {
    switch (target) {
        case ORVE_MIDI_CC_TARGET_CLOUD_FEEDBACK:
            return cloudFeedback();
        case ORVE_MIDI_CC_TARGET_CLOUD_FREEZE:
            return cloudFreeze();
        case ORVE_MIDI_CC_TARGET_REVERB_FREEZE:
            return reverbFreeze();
        default:
            break;
    }
    // Negative codes must be rejected before the cast, which would wrap them to huge unsigned
    // addresses. The special targets are matched first, so this test cannot hide them.
    if (target < 0) {
        return std::nullopt;
    }
    if (const auto a = paramAddress(static_cast<std::uint64_t>(target))) {
        return parameter(*a);
    }
    return std::nullopt;
}

std::string Target::displayName() const {
    switch (kind) {
        case Kind::cloudFeedback:
            return "Cloud Feedback";
        case Kind::cloudFreeze:
            return "Cloud Freeze";
        case Kind::reverbFreeze:
            return "Reverb Freeze";
        case Kind::parameter:
            break;
    }
    return OrvaneParamSpec::spec(address).displayName;
}

// Unknown codes fall back to linear rather than failing, so a row is not lost over its curve.
Curve OrvaneMidiCcEntry::curveFromEngine(int kind) {
    switch (kind) {
        case ORVE_MIDI_CC_STEPPED:
            return Curve::stepped;
        case ORVE_MIDI_CC_TOGGLE:
            return Curve::toggle;
        default:
            return Curve::linear;
    }
}

std::string OrvaneMidiCcEntry::rangeLabel(Curve curve, float min, float max) {
    if (curve == Curve::toggle) {
        return "off / on (\u2265 64)";
    }
    std::string label = number(min) + "\u2026" + number(max);
    if (curve == Curve::stepped) {
        const double span = static_cast<double>(max) - static_cast<double>(min);
        // Both ends count as steps: 0 to 7 gives "0…7, 8 steps", and 0 to 2.5 truncates to 2 and
        // gives 3 steps. An infinite or NaN bound reports 0 steps.
        const double steps = std::isfinite(span) ? std::trunc(span) + 1.0 : 0.0;
        label += ", " + number(static_cast<float>(steps)) + " steps";
    }
    return label;
}

std::string OrvaneMidiCcSlot::name() const { return target ? target->displayName() : "Not mapped"; }

// Without a target the curve, min and max are ignored and the range is empty.
std::string OrvaneMidiCcSlot::rangeLabel() const {
    return target ? OrvaneMidiCcEntry::rangeLabel(curve, min, max) : std::string();
}

// The engine table is read once, on the first call, and the reference stays valid for the rest of
// the program. Later changes to the engine's table are not picked up.
const std::vector<OrvaneMidiCcEntry>& OrvaneMidiCcMap::entries() {
    static const std::vector<OrvaneMidiCcEntry> rows = readEntries();
    return rows;
}

// Returns false, leaving the patch untouched, when the address has no writable field here, a head
// entry is missing, or an index does not fit an int. Plain fields are stored without a range
// check.
bool OrvaneMidiCcMap::write(A a, float value, OrvanePresetParams& p) {
    if (float* field = plainField(a, p)) {
        *field = value;
        return true;
    }
    switch (a) {
        case A::resonatorModel:
        case A::resonatorChord: {
            const std::optional<int> i = roundedIndex(value);
            if (!i) {
                return false;
            }
            (a == A::resonatorModel ? p.resonatorModel : p.resonatorChord) = *i;
            return true;
        }
        // The curves clamp the knob to 0..1 themselves.
        case A::exciterAttack:
            p.exciterAttack = exciterAttackSeconds(value);
            return true;
        case A::exciterDecay:
            p.exciterDecay = exciterDecaySeconds(value);
            return true;
        case A::head1Speed:
            return writeHead(p.headSpeedPercent, 0, value);
        case A::head2Speed:
            return writeHead(p.headSpeedPercent, 1, value);
        case A::head3Speed:
            return writeHead(p.headSpeedPercent, 2, value);
        case A::head1Pitch:
            return writeHead(p.headPitch, 0, value);
        case A::head2Pitch:
            return writeHead(p.headPitch, 1, value);
        case A::head3Pitch:
            return writeHead(p.headPitch, 2, value);
        case A::tameMultiband:
            p.tameMultiband = value >= 0.5f;
            return true;
        case A::tameSpectral:
            p.tameSpectral = value >= 0.5f;
            return true;
        default:
            return false;
    }
}

// The default value is written into a throwaway patch purely for the return value, so an address
// added to write() becomes learnable without a second list to maintain.
bool OrvaneMidiCcMap::isLearnable(A a) {
    OrvanePresetParams patch;
    return write(a, OrvaneParamSpec::spec(a).defaultValue, patch);
}

// Builds the kind, min and max in the engine's own codes, the reverse direction of
// curveFromEngine.
std::tuple<int, float, float> OrvaneMidiCcMap::learnRow(A a) {
    const OrvaneParamSpec& s = OrvaneParamSpec::spec(a);
    const int code = s.unit == OrvaneParamSpec::Unit::indexed   ? ORVE_MIDI_CC_STEPPED
                     : s.unit == OrvaneParamSpec::Unit::boolean ? ORVE_MIDI_CC_TOGGLE
                                                                : ORVE_MIDI_CC_CONTINUOUS;
    return {code, s.min, s.max};
}

namespace {
std::shared_ptr<foundation::PreferenceSuite>
orStandard(const std::shared_ptr<foundation::PreferenceSuite>& prefs) {
    return prefs ? prefs : foundation::PreferenceSuite::standard();
}
} // namespace

std::int64_t OrvaneMidiCcChannelSetting::stored(const std::shared_ptr<foundation::PreferenceSuite>& prefs) {
    const std::optional<std::int64_t> channel = orStandard(prefs)->integer(key);
    // Validation happens on reading, since setStored saves whatever it is given: a stored 16 comes
    // back as -1, just as a missing key does.
    return channel && *channel >= -1 && *channel <= 15 ? *channel : -1;
}

void OrvaneMidiCcChannelSetting::setStored(std::int64_t channel,
                                           const std::shared_ptr<foundation::PreferenceSuite>& prefs) {
    orStandard(prefs)->set(key, channel);
}

std::string OrvaneMidiCcOverridesSetting::stored(const std::shared_ptr<foundation::PreferenceSuite>& prefs) {
    // A key that was never written reads as empty text, so callers need no separate missing case.
    return orStandard(prefs)->string(key).value_or(std::string());
}

void OrvaneMidiCcOverridesSetting::setStored(const std::string& text,
                                             const std::shared_ptr<foundation::PreferenceSuite>& prefs) {
    orStandard(prefs)->set(key, text);
}

} // namespace OrvaneKit
