/*
 * Carries parameter values to the engine and works out which parameters differ between two patches
 * or two auto configurations. Each mapping table pairs an address with a function that extracts
 * its value in knob units; diff compares those values and lists the changed addresses with their
 * new values. orvaneEngineApplyParam takes the same address and unit, converts to what the engine
 * setter expects, and calls it. The extractors and the apply switch therefore have to agree: a
 * conversion changed on one side needs its counterpart changed on the other. The tables are built
 * once on first use and then shared.
 */
#include "OrvaneKit/OrvaneParamApply.h"

#include "OrvaneKit/CloudHeadDivisionLadder.h"
#include "OrvaneKit/KnobCurves.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace OrvaneKit {

namespace {

using A = OrvaneParamAddress;

// Nearest integer, halves away from zero; nothing for a value no int can hold (converting it
// would be undefined).
std::optional<int> rounded(float v) {
    const float r = std::round(v);
    // The limits are powers of two and so exact as floats. INT_MAX itself is not, which is why the
    // upper test excludes 2147483648 instead of allowing up to 2147483647.
    if (!std::isfinite(r) || r < -2147483648.0f || r >= 2147483648.0f) {
        return std::nullopt;
    }
    return static_cast<int>(r);
}

bool isOn(float v) { return v >= 0.5f; } // false for NaN

// Beats per step from longest to shortest, indexed by the autoDivision value.
// OrvaneAutoTreeMapping sends the raw value of the division as that index, so this order must
// match the division enum.
constexpr std::array<float, 16> kAutoDivisionBeats{16.0f,       8.0f,  4.0f,        3.0f,        2.0f, 1.5f,
                                                   4.0f / 3.0f, 1.0f,  0.75f,       2.0f / 3.0f, 0.5f, 0.375f,
                                                   1.0f / 3.0f, 0.25f, 1.0f / 6.0f, 0.125f};

// Both numbers come from the address by arithmetic in headParam; head counts from 0, so head1
// addresses give 0.
struct HeadParam {
    int head;
    int kind; // 0 speed, 1 pitch, 2 position, 3 pan, 4 loop length, 5 division knob
};

std::optional<HeadParam> headParam(A a) {
    const auto raw = rawValue(a);
    // Testing the range first keeps the subtraction below from going negative or wrapping for
    // addresses ahead of the block.
    if (raw < rawValue(A::head1Speed) || raw > rawValue(A::head3Div)) {
        return std::nullopt;
    }
    const auto offset = static_cast<int>(raw - rawValue(A::head1Speed));
    // Relies on the head addresses being consecutive, six per head, in the order of the kind
    // numbers. Offset 9 gives head 1 and kind 3, the pan of the second head. Reordering the enum
    // or adding a seventh parameter to a head would send values to the wrong setter.
    return HeadParam{offset / 6, offset % 6};
}

void applyHead(::OrvaneEngine* h, HeadParam p, float v) {
    switch (p.kind) {
        case 0:
            orve_set_cloud_head_speed(h, p.head, v);
            break;
        case 1:
            orve_set_cloud_head_pitch(h, p.head, v);
            break;
        case 2:
            // The engine's position runs opposite to the knob: 0.25 is sent as 0.75. The patch
            // field is in knob direction, and headPosition passes it on without inverting it.
            orve_set_cloud_head_position(h, p.head, 1.0f - v);
            break;
        case 3:
            orve_set_cloud_head_pan(h, p.head, v);
            break;
        case 4:
            orve_set_cloud_head_loop_length(h, p.head, v);
            break;
        default:
            // Kind 5, the one remainder without its own case. The raw knob value is passed on and
            // the engine call takes care of the division; headDiv produces the knob value from the
            // beats in a patch.
            orve_apply_head_div_knob(h, p.head, v);
            break;
    }
}

} // namespace

float autoDivisionBeats(float v) {
    const float k = std::round(v);
    // Testing the rounded value lets slight overshoots land on the end entries: -0.4 rounds to
    // zero and gives 16 beats, and 15.4 gives 0.125. A value of 6 gives 4/3.
    if (k >= 0.0f && k <= 15.0f) {
        return kAutoDivisionBeats[static_cast<std::size_t>(k)];
    }
    // Values out of range go to the nearer end of the table. NaN fails the comparison and takes
    // the last entry, though orvaneEngineApplyParam rejects it before calling.
    return v < 0.0f ? kAutoDivisionBeats.front() : kAutoDivisionBeats.back();
}

// Returns true when a setter was called, and false, without touching the engine, for an unknown or
// unhandled address or a value that cannot be converted. Values are not clamped to the parameter's
// range here.
bool orvaneEngineApplyParam(::OrvaneEngine* h, std::uint64_t address, float v) {
    const std::optional<A> a = paramAddress(address);
    if (!a) {
        return false;
    }
    // Heads are resolved by arithmetic before the switch, so the 18 head addresses need no cases
    // below.
    if (const auto head = headParam(*a)) {
        applyHead(h, *head, v);
        return true;
    }
    switch (*a) {
        case A::resonatorModel:
        case A::resonatorPolyphony:
        case A::resonatorChord: {
            // These setters take whole numbers, so 2.5 selects 3. NaN, infinity and values beyond
            // the int range are refused rather than converted.
            const std::optional<int> i = rounded(v);
            if (!i) {
                return false;
            }
            if (*a == A::resonatorModel) {
                orve_set_resonator_model(h, *i);
            } else if (*a == A::resonatorPolyphony) {
                orve_set_resonator_polyphony(h, *i);
            } else {
                orve_set_resonator_chord(h, *i);
            }
            return true;
        }
        case A::autoDivision:
            // Without this test NaN would quietly select the shortest division, and an infinity
            // one of the two ends.
            if (!std::isfinite(v)) {
                return false;
            }
            orve_auto_set_division_beats(h, autoDivisionBeats(v));
            return true;
        case A::resonatorStructure:
            orve_set_resonator_structure(h, v);
            break;
        case A::resonatorBrightness:
            orve_set_resonator_brightness(h, v);
            break;
        case A::resonatorDamping:
            orve_set_resonator_damping(h, v);
            break;
        case A::resonatorPosition:
            orve_set_resonator_position(h, v);
            break;
        case A::bloom:
            orve_set_bloom(h, v);
            break;
        case A::cloudTexture:
            orve_set_cloud_texture(h, v);
            break;
        case A::cloudSize:
            orve_set_cloud_size(h, v);
            break;
        case A::cloudDensity:
            orve_set_cloud_density(h, v);
            break;
        case A::cloudSpread:
            orve_set_cloud_spread(h, v);
            break;
        case A::cloudTone:
            // Maps the knob's 0..1 to -1..1, with the middle at zero: 0.25 becomes -0.5 and 0.5
            // becomes 0. The patch keeps the 0..1 form, so the extractor for this address does no
            // conversion.
            orve_set_cloud_tone(h, 2.0f * v - 1.0f);
            break;
        case A::reverbMix:
            orve_set_reverb_mix(h, v);
            break;
        case A::reverbSize:
            orve_set_reverb_size(h, v);
            break;
        case A::reverbDamping:
            orve_set_reverb_damping(h, v);
            break;
        case A::reverbPredelayMs:
            orve_set_reverb_predelay_ms(h, v);
            break;
        case A::textureMix:
            orve_set_texture_mix(h, v);
            break;
        case A::autoSync:
            // Switches use the 0.5 threshold of isOn, so NaN turns them off instead of being
            // refused.
            orve_auto_set_sync(h, isOn(v) ? 1 : 0);
            break;
        case A::autoRateFree:
            orve_auto_set_step_seconds(h, v);
            break;
        case A::delayMix:
            orve_set_delay_mix(h, v);
            break;
        case A::delayFeedback:
            // The full knob reaches 1.25 and 0.8 gives exactly unity, so the top fifth of the
            // travel lies above 1.
            orve_set_delay_feedback(h, 1.25f * v);
            break;
        case A::delayTime:
            orve_set_delay_time(h, v);
            break;
        case A::delaySync:
            orve_set_delay_sync(h, isOn(v));
            break;
        case A::delayPingPong:
            orve_set_delay_pingpong(h, isOn(v));
            break;
        case A::delayTone:
            // Uses the same centred mapping as the cloud tone.
            orve_set_delay_tone(h, 2.0f * v - 1.0f);
            break;
        case A::excitationCutoff:
            orve_set_excitation_cutoff_normalized(h, v);
            break;
        case A::excitationCutoffFollow:
            orve_set_excitation_cutoff_follow(h, isOn(v));
            break;
        case A::excitationResonance:
            orve_set_excitation_resonance_normalized(h, v);
            break;
        case A::excitationResonanceFollow:
            orve_set_excitation_resonance_follow(h, isOn(v));
            break;
        case A::excitationMode:
            orve_set_excitation_mode(h, v);
            break;
        case A::excitationKeyTrack:
            orve_set_excitation_key_track(h, v);
            break;
        case A::exciterDelay:
            // The exciter times arrive as knob positions and go to the engine in seconds.
            // buildPatchFields turns the stored seconds into positions with the matching
            // Normalized functions, so each pair has to remain an inverse or a loaded patch would
            // sound with other times than it holds.
            orve_set_exciter_onset_delay(h, exciterDelaySeconds(v));
            break;
        case A::exciterAttack:
            orve_set_exciter_attack(h, exciterAttackSeconds(v));
            break;
        case A::exciterDecay:
            orve_set_exciter_decay(h, exciterDecaySeconds(v));
            break;
        case A::exciterSustain:
            orve_set_exciter_sustain(h, v);
            break;
        case A::exciterRelease:
            orve_set_exciter_release(h, exciterReleaseSeconds(v));
            break;
        case A::exciterSpread:
            orve_set_exciter_spread(h, exciterSpreadSeconds(v));
            break;
        case A::exciterMix:
            orve_set_exciter_mix(h, v);
            break;
        case A::friction:
            orve_set_friction(h, v);
            break;
        case A::impactHardness:
            orve_set_impact_hardness(h, v);
            break;
        case A::exciterSlotBFriction:
            orve_set_exciter_slot_b_friction(h, v);
            break;
        case A::exciterSlotBHardness:
            orve_set_exciter_slot_b_hardness(h, v);
            break;
        case A::voiceWidth:
            orve_set_voice_width(h, v);
            break;
        case A::tameMultiband:
            orve_set_tame_multiband(h, isOn(v));
            break;
        case A::tameSpectral:
            orve_set_tame_spectral(h, isOn(v));
            break;
        default:
            return false; // the heads were handled above
    }
    return true;
}

namespace {

using P = OrvanePresetParams;
using PF = OrvaneFieldMapping<P>;

// The counterpart of isOn: 1 and 0 lie on either side of its 0.5 threshold, so a switch survives
// the trip through a float.
float flag(bool b) { return b ? 1.0f : 0.0f; }

// Decoded patches always hold three entries per head; a short list built in code reads the
// default patch's entry instead of past its end.
float entry(const std::vector<float>& list, const std::vector<float>& fallback, std::size_t head) {
    // The fallback is indexed without a check, so the lists of a default patch must hold an entry
    // for each of the three heads.
    return head < list.size() ? list[head] : fallback[head];
}
const P& defaultPatch() {
    // Constructed once, on first use, so extracting a value does not build a whole patch each
    // time.
    static const P defaults;
    return defaults;
}

// The head is a template argument, so each head gets its own function and the table needs no
// stored index.
template <std::size_t H> float headSpeed(const P& p) {
    return entry(p.headSpeedPercent, defaultPatch().headSpeedPercent, H);
}
template <std::size_t H> float headPitch(const P& p) {
    return entry(p.headPitch, defaultPatch().headPitch, H);
}
template <std::size_t H> float headPosition(const P& p) {
    return entry(p.headPosition, defaultPatch().headPosition, H);
}
template <std::size_t H> float headPan(const P& p) { return entry(p.headPan, defaultPatch().headPan, H); }
template <std::size_t H> float headLoop(const P& p) {
    return entry(p.headLoopLength, defaultPatch().headLoopLength, H);
}
template <std::size_t H> float headDiv(const P& p) {
    // The patch holds beats while the parameter is a knob position, so the ladder converts before
    // the comparison in diff.
    return CloudHeadDivisionLadder::knob(entry(p.headSyncBeats, defaultPatch().headSyncBeats, H));
}

template <std::size_t H>
void appendHead(std::vector<PF>& f, A speed, A pitch, A position, A pan, A loop, A div) {
    f.push_back({speed, headSpeed<H>});
    f.push_back({pitch, headPitch<H>});
    f.push_back({position, headPosition<H>});
    f.push_back({pan, headPan<H>});
    f.push_back({loop, headLoop<H>});
    f.push_back({div, headDiv<H>});
}

std::vector<PF> buildPatchFields() {
    // Table order is also the order in which changes are reported. The special negative values in
    // a patch are replaced by ordinary ones here: a negative resonance or mode reads as 0 and a
    // negative key track as 1. Cutoff and resonance each have a follow switch next to them that
    // keeps the information the replacement loses.
    std::vector<PF> f{
        {A::resonatorModel, [](const P& p) { return static_cast<float>(p.resonatorModel); }},
        {A::resonatorStructure, [](const P& p) { return p.resonatorStructure; }},
        {A::resonatorBrightness, [](const P& p) { return p.resonatorBrightness; }},
        {A::resonatorDamping, [](const P& p) { return p.resonatorDamping; }},
        {A::resonatorPosition, [](const P& p) { return p.resonatorPosition; }},
        // A negative cutoff or resonance in a patch means "follows brightness".
        {A::excitationCutoff,
         [](const P& p) {
             // A following cutoff has no frequency of its own, so the knob is reported at its
             // middle. A stored -1 gives cutoff 0.5 and follow 1.
             return p.excitationCutoffHz < 0.0f ? 0.5f : excitationCutoffNormalized(p.excitationCutoffHz);
         }},
        {A::excitationCutoffFollow, [](const P& p) { return flag(p.excitationCutoffHz < 0.0f); }},
        {A::excitationResonance,
         [](const P& p) { return p.excitationResonance <= 0.0f ? 0.0f : p.excitationResonance; }},
        {A::excitationResonanceFollow, [](const P& p) { return flag(p.excitationResonance < 0.0f); }},
        {A::excitationMode, [](const P& p) { return p.excitationMode <= 0.0f ? 0.0f : p.excitationMode; }},
        {A::excitationKeyTrack,
         [](const P& p) { return p.excitationKeyTrack < 0.0f ? 1.0f : p.excitationKeyTrack; }},
        {A::resonatorPolyphony, [](const P& p) { return static_cast<float>(p.resonatorPolyphony); }},
        {A::resonatorChord, [](const P& p) { return static_cast<float>(p.resonatorChord); }},
        {A::bloom, [](const P& p) { return p.bloom; }},
        {A::textureMix, [](const P& p) { return p.textureMix; }},
        {A::cloudTexture, [](const P& p) { return p.cloudTexture; }},
        {A::cloudSize, [](const P& p) { return p.cloudSize; }},
        {A::cloudDensity, [](const P& p) { return p.cloudDensity; }},
        {A::cloudSpread, [](const P& p) { return p.cloudSpread; }},
        {A::cloudTone, [](const P& p) { return p.cloudTone; }},
        {A::reverbMix, [](const P& p) { return p.reverbMix; }},
        {A::delayMix, [](const P& p) { return p.delayMix; }},
        {A::delayFeedback, [](const P& p) { return p.delayFeedback; }},
        {A::delayTime, [](const P& p) { return p.delayTime; }},
        {A::delaySync, [](const P& p) { return flag(p.delaySync); }},
        {A::delayPingPong, [](const P& p) { return flag(p.delayPingPong); }},
        {A::delayTone, [](const P& p) { return p.delayTone; }},
        {A::reverbSize, [](const P& p) { return p.reverbSize; }},
        {A::reverbDamping, [](const P& p) { return p.reverbDamping; }},
        {A::reverbPredelayMs, [](const P& p) { return p.reverbPredelayMs; }},
        {A::exciterDelay, [](const P& p) { return exciterDelayNormalized(p.exciterDelay); }},
        {A::exciterAttack, [](const P& p) { return exciterAttackNormalized(p.exciterAttack); }},
        {A::exciterDecay, [](const P& p) { return exciterDecayNormalized(p.exciterDecay); }},
        {A::exciterSustain, [](const P& p) { return p.exciterSustain; }},
        {A::exciterRelease, [](const P& p) { return exciterReleaseNormalized(p.exciterRelease); }},
        {A::exciterSpread, [](const P& p) { return exciterSpreadNormalized(p.exciterSpread); }},
        {A::exciterMix, [](const P& p) { return p.exciterMix; }},
        {A::friction, [](const P& p) { return p.friction; }},
        {A::impactHardness, [](const P& p) { return p.impactHardness; }},
        {A::exciterSlotBFriction, [](const P& p) { return p.exciterSlotBFriction; }},
        {A::exciterSlotBHardness, [](const P& p) { return p.exciterSlotBHardness; }},
    };
    // H counts from 0 while the address names count from 1, so head1 goes with 0.
    appendHead<0>(f, A::head1Speed, A::head1Pitch, A::head1Position, A::head1Pan, A::head1LoopLength,
                  A::head1Div);
    appendHead<1>(f, A::head2Speed, A::head2Pitch, A::head2Position, A::head2Pan, A::head2LoopLength,
                  A::head2Div);
    appendHead<2>(f, A::head3Speed, A::head3Pitch, A::head3Position, A::head3Pan, A::head3LoopLength,
                  A::head3Div);
    f.push_back({A::voiceWidth, [](const P& p) { return p.voiceWidth; }});
    f.push_back({A::tameMultiband, [](const P& p) { return flag(p.tameMultiband); }});
    f.push_back({A::tameSpectral, [](const P& p) { return flag(p.tameSpectral); }});
    return f;
}

// Shared by the patch and auto tables. It compares extracted values, not stored fields, so two
// patches with cutoffs of -1 and -2 show no difference there: both give 0.5 with follow on.
template <class Source>
OrvaneParamChanges diff(const std::vector<OrvaneFieldMapping<Source>>& fields, const Source& from,
                        const Source& to) {
    OrvaneParamChanges changes;
    for (const auto& field : fields) {
        const float a = field.extract(from);
        const float b = field.extract(to);
        // The comparison is exact, with no tolerance, so even the smallest change in a knob value
        // is reported. If both sides are NaN the address is reported on every call.
        if (!(a == b)) { // a NaN on either side counts as a change
            // The new value is recorded, ready to be passed to orvaneEngineApplyParam with its
            // address.
            changes.emplace_back(field.address, b);
        }
    }
    return changes;
}

} // namespace

const std::vector<PF>& OrvaneParamTreeMapping::fields() {
    // Initialization of a local static is thread-safe, and the returned reference remains valid
    // for the rest of the program.
    static const std::vector<PF> table = buildPatchFields();
    return table;
}

// The direction matters: the values in the result come from the second patch, so applying them
// moves the engine from the first state to the second. Equal patches without NaN values give an
// empty list.
OrvaneParamChanges OrvaneParamTreeMapping::changedAddresses(const P& from, const P& to) {
    return diff(fields(), from, to);
}

const std::vector<OrvaneFieldMapping<AutoConfig>>& OrvaneAutoTreeMapping::fields() {
    // These three addresses are absent from the patch table, so a patch change alone never reports
    // them. The step time is narrowed to float, so a difference too small for a float goes
    // unreported.
    static const std::vector<OrvaneFieldMapping<AutoConfig>> table{
        {A::autoSync, [](const AutoConfig& c) { return flag(c.sync); }},
        {A::autoDivision, [](const AutoConfig& c) { return static_cast<float>(rawValue(c.division)); }},
        {A::autoRateFree, [](const AutoConfig& c) { return static_cast<float>(c.stepSeconds); }},
    };
    return table;
}

OrvaneParamChanges OrvaneAutoTreeMapping::changedAddresses(const AutoConfig& from, const AutoConfig& to) {
    // A changed division is reported as its raw value, which orvaneEngineApplyParam then looks up
    // as beats.
    return diff(fields(), from, to);
}

} // namespace OrvaneKit
