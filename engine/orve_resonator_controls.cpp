// Resonator and exciter controls of the flat interface. Setters of modulation targets
// record the normalised value as the target's base after applying it.
#include "ControlMath.h"
#include "ModTargets.h"
#include "dspkit/Math.h"
#include "orve_handle.h"

#include <cmath>

using dspkit::Clamp;
using Orvane::OrvaneEngineImpl;

namespace {

// Envelope and timing ceilings of the exciter controls, in seconds.
constexpr float kAttackCeiling = 4.0f;
// Release is scaled by this ceiling too, in the four-value setter and in its own, so a change here
// moves the base of both targets.
constexpr float kDecayCeiling = 8.0f;
// Used only for the base of kModExciterDelay; the engine's setter receives the seconds unscaled.
constexpr float kOnsetDelayCeiling = 2.0f;
// Used only for the base of kModExciterSpread, in the same way.
constexpr float kSpreadCeiling = 0.5f;
} // namespace

extern "C" {

// WithEngine runs the lambda before it returns, so capturing the arguments by reference is sound
// here and in the setters below.
void orve_set_resonator_model(OrvaneEngine* e, int model) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetResonatorModel(model); });
}
// The neutral value also sets the type ReadEngine returns: 0 makes it int, and the engine's answer
// is cast to that. Changing the literal's type would change the conversion.
int orve_get_resonator_model(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, 0, [](OrvaneEngineImpl& x) { return x.GetResonatorModel(); });
}
// The pattern for a modulation target: the engine takes the raw v, while the base takes
// UnitBase(v). Both calls are needed, as the base would otherwise stay at the value of an earlier
// call.
void orve_set_resonator_structure(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetResonatorStructure(v);
        x.ModSetBase(Orvane::kModResonatorStructure, Orvane::UnitBase(v));
    });
}
void orve_set_resonator_brightness(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetResonatorBrightness(v);
        x.ModSetBase(Orvane::kModResonatorBrightness, Orvane::UnitBase(v));
    });
}
void orve_set_resonator_damping(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetResonatorDamping(v);
        x.ModSetBase(Orvane::kModResonatorDamping, Orvane::UnitBase(v));
    });
}
void orve_set_resonator_position(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetResonatorPosition(v);
        x.ModSetBase(Orvane::kModResonatorPosition, Orvane::UnitBase(v));
    });
}
// Only applies the value; no modulation base is recorded for the level here.
void orve_set_resonator_level(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetResonatorLevel(v); });
}
void orve_set_resonator_parity(OrvaneEngine* e, bool on) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetResonatorParity(on); });
}
// A null handle reads as off.
bool orve_get_resonator_parity(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, false, [](OrvaneEngineImpl& x) { return x.GetResonatorParity(); });
}
void orve_set_internal_exciter(OrvaneEngine* e, bool on) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetInternalExciter(on); });
}
void orve_set_velocity_brightness(OrvaneEngine* e, bool on) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetVelocityToBrightness(on); });
}
bool orve_get_velocity_brightness(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, false, [](OrvaneEngineImpl& x) { return x.GetVelocityToBrightness(); });
}
void orve_set_bloom(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetBloom(v); });
}
float orve_get_bloom(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) { return x.GetBloom(); });
}
// Records a base, unlike the level setter of the resonator, so the two are not interchangeable
// patterns.
void orve_set_drone_level(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetDroneLevel(v);
        x.ModSetBase(Orvane::kModDroneLevel, Orvane::UnitBase(v));
    });
}
void orve_set_drone_detune(OrvaneEngine* e, float semitones) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetDroneDetune(semitones);
        // Maps -12..+12 semitones onto 0..1: -12 gives 0, no detune gives 0.5 and +12 gives 1. The
        // engine itself receives semitones.
        x.ModSetBase(Orvane::kModDroneDetune, Orvane::UnitBase((semitones + 12.0f) / 24.0f));
    });
}
void orve_set_voice_width(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetVoiceWidth(v); });
}
// Takes a whole step, while orve_set_motor_rate takes hertz; each goes to its own engine setter,
// and neither records a base.
void orve_set_motor_speed(OrvaneEngine* e, int step) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetMotorSpeed(step); });
}
void orve_set_motor_rate(OrvaneEngine* e, float hz) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetMotorRate(hz); });
}
void orve_set_motor_depth(OrvaneEngine* e, float depth) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetMotorDepth(depth); });
}

// The engine receives every value, negative ones included, but the base moves only for a cutoff of
// 0 or more.
void orve_set_excitation_cutoff_hz(OrvaneEngine* e, float hz) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExcitationCutoffHz(hz);
        // A negative cutoff has no place on the normalised scale, so the base keeps its earlier
        // value. NaN fails the comparison too and is skipped likewise.
        if (hz >= 0.0f)
            x.ModSetBase(Orvane::kModExcitationCutoff,
                         OrvaneEngineImpl::ExcitationCutoffNormalizedFromHz(hz));
    });
}
// A null handle gives -1, which cannot be mistaken for a cutoff of 0 Hz.
float orve_get_excitation_cutoff_hz(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, -1.0f, [](OrvaneEngineImpl& x) { return x.GetExcitationCutoffHz(); });
}
// Writes the same base as the hertz setter, kModExcitationCutoff, so the later of the two calls
// decides it. Here n is already normalised and needs no conversion from hertz.
void orve_set_excitation_cutoff_normalized(OrvaneEngine* e, float n) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExcitationCutoffNormalized(n);
        x.ModSetBase(Orvane::kModExcitationCutoff, Orvane::UnitBase(n));
    });
}
// Passes the flag on and leaves the cutoff's base as it was.
void orve_set_excitation_cutoff_follow(OrvaneEngine* e, bool follow) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetExcitationCutoffFollow(follow); });
}
void orve_set_excitation_resonance(OrvaneEngine* e, float r) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExcitationResonance(r);
        // A negative or NaN resonance reaches the engine but leaves the base alone, as with the
        // cutoff.
        if (r >= 0.0f) x.ModSetBase(Orvane::kModExcitationResonance, r);
    });
}
// A null handle gives -1, as for the cutoff, rather than a resonance of 0.
float orve_get_excitation_resonance(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, -1.0f, [](OrvaneEngineImpl& x) { return x.GetExcitationResonance(); });
}
// Shares the base kModExcitationResonance with orve_set_excitation_resonance; the later call
// decides it.
void orve_set_excitation_resonance_normalized(OrvaneEngine* e, float n) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExcitationResonanceNormalized(n);
        x.ModSetBase(Orvane::kModExcitationResonance, Orvane::UnitBase(n));
    });
}
void orve_set_excitation_resonance_follow(OrvaneEngine* e, bool follow) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetExcitationResonanceFollow(follow); });
}
// Takes a float and records it as a base, so this is a continuous control, unlike the integer mode
// of orve_set_exciter_mode.
void orve_set_excitation_mode(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExcitationMode(v);
        x.ModSetBase(Orvane::kModExcitationMode, Orvane::UnitBase(v));
    });
}
void orve_set_excitation_key_track(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExcitationKeyTrack(v);
        x.ModSetBase(Orvane::kModExcitationKeyTrack, Orvane::UnitBase(v));
    });
}

// The mode is a choice, not a modulation target here, so no base is recorded.
void orve_set_exciter_mode(OrvaneEngine* e, int mode) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetExciterMode(mode); });
}
// Writes kModExciterFriction; slot B has a separate setter and target, so neither call disturbs
// the other's base.
void orve_set_friction(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetFriction(v);
        x.ModSetBase(Orvane::kModExciterFriction, Orvane::UnitBase(v));
    });
}
void orve_set_impact_hardness(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetImpactHardness(v);
        x.ModSetBase(Orvane::kModExciterHardness, Orvane::UnitBase(v));
    });
}
// Applied without recording a base, although the setters around it with the same signature do so.
void orve_set_structure_envelope(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetStructureEnvelope(v); });
}
void orve_set_exciter_slot_a_kind(OrvaneEngine* e, int kind) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetExciterSlotAKind(kind); });
}
void orve_set_exciter_slot_b_kind(OrvaneEngine* e, int kind) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetExciterSlotBKind(kind); });
}
// Slot B's friction and hardness have targets of their own. Pairing a slot B setter with a target
// of the plain exciter controls would move the wrong base.
void orve_set_exciter_slot_b_friction(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExciterSlotBFriction(v);
        x.ModSetBase(Orvane::kModExciterSlotBFriction, Orvane::UnitBase(v));
    });
}
void orve_set_exciter_slot_b_hardness(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExciterSlotBHardness(v);
        x.ModSetBase(Orvane::kModExciterSlotBHardness, Orvane::UnitBase(v));
    });
}
void orve_set_exciter_mix(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExciterMix(v);
        x.ModSetBase(Orvane::kModExciterMix, Orvane::UnitBase(v));
    });
}

// Applies the four values in one engine call, then records four bases one by one. Attack, decay
// and release are times in seconds, each scaled by its ceiling; sustain is a level and goes
// through UnitBase instead.
void orve_set_exciter_envelope(OrvaneEngine* e, float attack, float decay, float sustain, float release) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExciterEnvelope(attack, decay, sustain, release);
        x.ModSetBase(Orvane::kModExciterAttack, Orvane::TimeBase(attack, kAttackCeiling));
        x.ModSetBase(Orvane::kModExciterDecay, Orvane::TimeBase(decay, kDecayCeiling));
        x.ModSetBase(Orvane::kModExciterSustain, Orvane::UnitBase(sustain));
        x.ModSetBase(Orvane::kModExciterRelease, Orvane::TimeBase(release, kDecayCeiling));
    });
}
// Leaves the bases of the other three stages alone. It must use the same ceiling as
// orve_set_exciter_envelope, or one attack time would give two different bases depending on the
// call used.
void orve_set_exciter_attack(OrvaneEngine* e, float s) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExciterAttack(s);
        x.ModSetBase(Orvane::kModExciterAttack, Orvane::TimeBase(s, kAttackCeiling));
    });
}
void orve_set_exciter_decay(OrvaneEngine* e, float s) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExciterDecay(s);
        x.ModSetBase(Orvane::kModExciterDecay, Orvane::TimeBase(s, kDecayCeiling));
    });
}
// A level, not a time, so no ceiling is involved.
void orve_set_exciter_sustain(OrvaneEngine* e, float level) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExciterSustain(level);
        x.ModSetBase(Orvane::kModExciterSustain, Orvane::UnitBase(level));
    });
}
// Scaled by kDecayCeiling, as in the four-value setter.
void orve_set_exciter_release(OrvaneEngine* e, float s) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExciterRelease(s);
        x.ModSetBase(Orvane::kModExciterRelease, Orvane::TimeBase(s, kDecayCeiling));
    });
}
// The four envelope getters load the engine's stored values directly. Each is a separate load, so
// reading all four while another thread sets the envelope can mix old and new stages.
float orve_get_exciter_attack(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) { return x.exciterAttack.load(); });
}
float orve_get_exciter_decay(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) { return x.exciterDecay.load(); });
}
float orve_get_exciter_sustain(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) { return x.exciterSustain.load(); });
}
float orve_get_exciter_release(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) { return x.exciterRelease.load(); });
}
// The target is named kModExciterDelay, easily confused with kModExciterDecay; this one is scaled
// by 2 seconds, decay by 8.
void orve_set_exciter_onset_delay(OrvaneEngine* e, float s) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExciterOnsetDelay(s);
        x.ModSetBase(Orvane::kModExciterDelay, Orvane::TimeBase(s, kOnsetDelayCeiling));
    });
}
// Here the spread is a time in seconds, so its base is made with TimeBase and not UnitBase.
void orve_set_exciter_spread(OrvaneEngine* e, float s) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetExciterSpread(s);
        x.ModSetBase(Orvane::kModExciterSpread, Orvane::TimeBase(s, kSpreadCeiling));
    });
}

} // extern "C"
