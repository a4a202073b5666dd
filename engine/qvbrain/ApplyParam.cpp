// Host parameter values to engine calls.
#include "ApplyParam.h"

#include "ExciterTimeCurves.h"
#include "ParamTable.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace qvbrain {

namespace {

using namespace param;

// Single precision, saturating: a finite double beyond the float range must not
// turn into an undefined conversion; the setters clamp the saturated value like
// any other.
float toFloat(double x) {
    return static_cast<float>(std::clamp(x, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Rounds half away from zero, saturating at the int range for the same reason.
int roundToInt(double x) {
    // The clamp has to happen while the value is still a double, before the cast. 2.5 gives 3 and
    // -2.5 gives -3. NaN must be ruled out by the caller, since converting it to int is undefined;
    // applyParam does so on entry.
    return static_cast<int>(
        std::clamp(std::round(x), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Rounded and clamped to a table's index range.
int tableIndex(double x, std::size_t size) {
    // The table needs at least one entry, or the upper bound would fall below the lower one. For
    // four entries, 1.4 picks entry 1, while 9.7 rounds to 10 and picks entry 3.
    return std::clamp(roundToInt(x), 0, static_cast<int>(size) - 1);
}

// Head number, counted from 0, of a per-head row. Each head's rows form a block kHeadRowStride
// long, and the integer division drops the offset within the block. This relies on head1Speed
// being the first of the rows passed here: one stride above it gives 1, two strides give 2.
int headOf(int index) { return (index - head1Speed) / kHeadRowStride; }

// Indexes kParams without a check, so it may be called only with a row known to exist; the callers
// below pass fixed enumerators.
float partner(ParamReadFn read, void* context, int index) {
    return toFloat(readParamOr(read, context, index, kParams[index].defaultValue));
}

// The sung voice's first tone value (breath) is not a host parameter.
constexpr float kVoiceBreath = 0.2f;

} // namespace

// The index is passed on unchecked, so `read` has to cope with a bad one. The two array readers
// below do this by answering NaN, which turns into the fallback here.
double readParamOr(ParamReadFn read, void* context, int index, double fallback) {
    if (!read) return fallback;
    const double value = read(context, index);
    return std::isfinite(value) ? value : fallback;
}

// Without a store or for a row outside it there is no value: NaN, which applyParam ignores.
double readParamFromFloats(void* context, int index) {
    // The unsigned cast lets one comparison cover both ends: -1 becomes 4294967295 and fails the
    // test like any row past the end.
    if (!context || static_cast<unsigned>(index) >= static_cast<unsigned>(kParamCount)) return NAN;
    // The element type is taken on faith from the untyped pointer, so this reader must be paired
    // with an array of floats and the next one with an array of doubles.
    return static_cast<const float*>(context)[index];
}

double readParamFromDoubles(void* context, int index) {
    if (!context || static_cast<unsigned>(index) >= static_cast<unsigned>(kParamCount)) return NAN;
    return static_cast<const double*>(context)[index];
}

void applyAllParams(OrvaneEngine* engine, ParamReadFn read, void* context) {
    if (!read) return;
    // Rows are read raw rather than through readParamOr, so a non-finite row is skipped instead of
    // being set to its default. Rows sharing a setter cause that setter to run once per row; as
    // both calls draw on the same store, the order of the two does not matter.
    for (int i = 0; i < kParamCount; ++i) applyParam(engine, i, read(context, i), read, context);
}

void applyParam(OrvaneEngine* e, int index, double value, ParamReadFn read, void* context) {
    // This test has to come before the conversions: the integer rows below would otherwise cast
    // NaN to int, and the enum cast relies on an index within the table.
    if (!std::isfinite(value) || static_cast<unsigned>(index) >= static_cast<unsigned>(kParamCount)) return;
    const float v = toFloat(value);
    // Switch rows turn on from exactly 0.5 upwards; 0.49 is off. Only the on/off cases use this.
    const bool on = value >= 0.5;

    // There is no default label, so a row without a case does nothing, and compilers can warn when
    // a new enumerator is left out.
    switch (static_cast<Index>(index)) {
        case resonatorModel:
            orve_set_resonator_model(e, roundToInt(value));
            break;
        case resonatorStructure:
            orve_set_resonator_structure(e, v);
            break;
        case resonatorBrightness:
            orve_set_resonator_brightness(e, v);
            break;
        case resonatorDamping:
            orve_set_resonator_damping(e, v);
            break;
        case resonatorPosition:
            orve_set_resonator_position(e, v);
            break;
        case resonatorPolyphony:
            orve_set_resonator_polyphony(e, roundToInt(value));
            break;
        case resonatorChord:
            orve_set_resonator_chord(e, roundToInt(value));
            break;
        case bloom:
            orve_set_bloom(e, v);
            break;
        case cloudTexture:
            orve_set_cloud_texture(e, v);
            break;
        case cloudSize:
            orve_set_cloud_size(e, v);
            break;
        case cloudDensity:
            orve_set_cloud_density(e, v);
            break;
        case cloudSpread:
            orve_set_cloud_spread(e, v);
            break;
        case reverbMix:
            orve_set_reverb_mix(e, v);
            break;
        case reverbSize:
            orve_set_reverb_size(e, v);
            break;
        case reverbDamping:
            orve_set_reverb_damping(e, v);
            break;
        case reverbPredelayMs:
            orve_set_reverb_predelay_ms(e, v);
            break;
        case textureMix:
            orve_set_texture_mix(e, v);
            break;
        // The host's 0..1 knob is the engine's -1..1 tone.
        case cloudTone:
            // Knob 0 gives -1, 0.5 gives the neutral 0 and 1 gives 1.
            orve_set_cloud_tone(e, 2.0f * v - 1.0f);
            break;
        case autoSync:
            orve_auto_set_sync(e, on ? 1 : 0);
            break;
        case autoDivision:
            // The host value is a position in the table, not a number of beats: 2.4 picks entry 2,
            // and values past the end pick the last entry.
            orve_auto_set_division_beats(
                e, kAutoDivisionBeats[tableIndex(value, std::size(kAutoDivisionBeats))]);
            break;
        case autoRateFree:
            orve_auto_set_step_seconds(e, v);
            break;
        case delayMix:
            orve_set_delay_mix(e, v);
            break;
        // The top of the knob reaches past unity feedback, into self-oscillation.
        case delayFeedback:
            // Unity is reached at knob 0.8, since 1.25 times 0.8 is 1; the full knob gives 1.25.
            orve_set_delay_feedback(e, 1.25f * v);
            break;
        case delayTime:
            orve_set_delay_time(e, v);
            break;
        case delaySync:
            orve_set_delay_sync(e, on);
            break;
        case delayPingPong:
            orve_set_delay_pingpong(e, on);
            break;
        case delayTone:
            // Same mapping as the cloud tone: 0.25 becomes -0.5.
            orve_set_delay_tone(e, 2.0f * v - 1.0f);
            break;
        case exciterDelay:
            orve_set_exciter_onset_delay(e, exciterOnsetDelaySeconds(v));
            break;
        case exciterAttack:
            // The envelope time rows hold knob positions, and the curve turns them into seconds.
            // Half way up the attack knob is the square root of about 4000 ms, roughly 0.063 s.
            orve_set_exciter_attack(e, exciterAttackSeconds(v));
            break;
        case exciterDecay:
            orve_set_exciter_decay(e, exciterDecaySeconds(v));
            break;
        case exciterSustain:
            orve_set_exciter_sustain(e, v);
            break;
        case exciterRelease:
            // Release shares the decay curve, so equal knob positions give equal times.
            orve_set_exciter_release(e, exciterDecaySeconds(v));
            break;
        case exciterSpread:
            orve_set_exciter_spread(e, exciterSpreadSeconds(v));
            break;
        case exciterMix:
            orve_set_exciter_mix(e, v);
            break;
        case friction:
            orve_set_friction(e, v);
            break;
        case impactHardness:
            orve_set_impact_hardness(e, v);
            break;
        case exciterSlotBFriction:
            orve_set_exciter_slot_b_friction(e, v);
            break;
        case exciterSlotBHardness:
            orve_set_exciter_slot_b_hardness(e, v);
            break;
        case head1Speed:
        case head2Speed:
        case head3Speed:
            // One body serves the rows of all three heads; headOf recovers 0, 1 or 2 from the row
            // number.
            orve_set_cloud_head_speed(e, headOf(index), v);
            break;
        case head1Pitch:
        case head2Pitch:
        case head3Pitch:
            orve_set_cloud_head_pitch(e, headOf(index), v);
            break;
        // The host counts positions from the other end of the tape.
        case head1Position:
        case head2Position:
        case head3Position:
            // A host position of 0.25 reaches the engine as 0.75. Code that compares stored values
            // with engine positions has to apply the same flip.
            orve_set_cloud_head_position(e, headOf(index), 1.0f - v);
            break;
        case head1Pan:
        case head2Pan:
        case head3Pan:
            orve_set_cloud_head_pan(e, headOf(index), v);
            break;
        case head1LoopLength:
        case head2LoopLength:
        case head3LoopLength:
            orve_set_cloud_head_loop_length(e, headOf(index), v);
            break;
        case head1Div:
        case head2Div:
        case head3Div:
            // The raw knob value is passed on, unlike the auto-player's division, which is looked
            // up in a table here.
            orve_apply_head_div_knob(e, headOf(index), v);
            break;
        case voiceWidth:
            orve_set_voice_width(e, v);
            break;
        case autoTuringLength:
            orve_auto_set_turing_length(
                e, kAutoTuringLengthSteps[tableIndex(value, std::size(kAutoTuringLengthSteps))]);
            break;
        case autoTuringLock:
            orve_auto_set_lock(e, v);
            break;
        case autoTuringGateLock:
            orve_auto_set_gate_lock(e, v);
            break;
        case autoTuringRange:
            orve_auto_set_turing_range(e, v);
            break;
        // Density is the chance that a step sounds.
        case autoTuringDensity:
            // A density of 0.88 becomes a rest probability of 0.12.
            orve_auto_set_rest_prob(e, 1.0f - v);
            break;
        case tameMultiband:
            orve_set_tame_multiband(e, on);
            break;
        case tameSpectral:
            orve_set_tame_spectral(e, on);
            break;
        // Tension and vibrato, and the two sends, share one setter each: the partner
        // row is read.
        case vocalTension:
            // The setter overwrites breath as well, so each change of tension or vibrato puts
            // breath back to kVoiceBreath.
            orve_set_voice_sim_tone(e, kVoiceBreath, v, partner(read, context, vocalVibrato));
            break;
        case vocalVibrato:
            orve_set_voice_sim_tone(e, kVoiceBreath, partner(read, context, vocalTension), v);
            break;
        case vocalGlide:
            orve_set_voice_sim_glide(e, v);
            break;
        case vocalDynamics:
            orve_set_voice_sim_dynamics(e, v);
            break;
        case vocalVocalize:
            orve_set_voice_sim_vocalize(e, v);
            break;
        case vocalToResonator:
            // Passing a constant for the other send would reset it whenever this knob moves, so
            // its current value is read and sent along.
            orve_set_voice_sim_sends(e, v, partner(read, context, vocalDirect));
            break;
        case vocalDirect:
            orve_set_voice_sim_sends(e, partner(read, context, vocalToResonator), v);
            break;
        case count:
            break;
    }
}

} // namespace qvbrain
