// Controls of the chain's last stages: texture mix, delay, reverb, particles send, tamer.
#include "ControlMath.h"
#include "ModTargets.h"
#include "dspkit/Math.h"
#include "orve_handle.h"

#include <cmath>

using dspkit::Clamp;
using Orvane::OrvaneEngineImpl;

extern "C" {

// Sets the value twice on purpose: once in the engine and once as the modulation base. Updating
// just the first would leave modulation working from the previous setting. The other mix, tone,
// size and damping setters follow the same pattern.
void orve_set_texture_mix(OrvaneEngine* e, float mix) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetTextureMix(mix);
        x.ModSetBase(Orvane::kModTextureMix, Orvane::UnitBase(mix));
    });
}
float orve_get_texture_mix(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) { return x.GetTextureMix(); });
}

void orve_set_delay_mix(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetDelayMix(v);
        x.ModSetBase(Orvane::kModDelayMix, Orvane::UnitBase(v));
    });
}
// Feedback, time, sync, ping-pong and change mode go to the engine alone; no modulation base is
// recorded for them here.
void orve_set_delay_feedback(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetDelayFeedback(v); });
}
// The value is a position on the time control, not a duration in seconds, and orve_get_delay_time
// returns that same kind of position.
void orve_set_delay_time(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetDelayTimePosition(v); });
}
void orve_set_delay_sync(OrvaneEngine* e, bool on) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetDelaySync(on); });
}
void orve_set_delay_pingpong(OrvaneEngine* e, bool on) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetDelayPingPong(on); });
}
void orve_set_delay_time_change_mode(OrvaneEngine* e, int mode) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetDelayTimeChangeMode(mode); });
}
void orve_set_delay_tone(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetDelayTone(v);
        // Tone runs from -1 to 1 while a base runs from 0 to 1, so it is shifted and halved: -1
        // gives 0, 0 gives 0.5 and 0.5 gives 0.75. The engine's setter above still gets the
        // unshifted value.
        x.ModSetBase(Orvane::kModDelayTone, Orvane::UnitBase((v + 1.0f) / 2.0f));
    });
}
// Each delay getter loads one value on its own. Two calls in a row are not a joint snapshot and
// can straddle a change made by another thread.
float orve_get_delay_mix(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) { return x.delayMix.load(); });
}
float orve_get_delay_feedback(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) { return x.delayFeedback.load(); });
}
float orve_get_delay_time(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) { return x.delayTimePosition.load(); });
}
bool orve_get_delay_sync(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, false, [](OrvaneEngineImpl& x) { return x.delaySync.load(); });
}
bool orve_get_delay_pingpong(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, false, [](OrvaneEngineImpl& x) { return x.delayPingPong.load(); });
}
float orve_get_delay_tone(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, 0.0f, [](OrvaneEngineImpl& x) { return x.delayTone.load(); });
}
// The fallback is mode 1, where the other delay getters use 0 or false, so the two cases should
// not be merged into one shared default.
int orve_get_delay_time_change_mode(OrvaneEngine* e) {
    return Orvane::ReadEngine(
        e, 1, [](OrvaneEngineImpl& x) { return static_cast<int>(x.delayTimeChangeMode.load()); });
}

void orve_set_reverb_mix(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetReverbMix(v);
        x.ModSetBase(Orvane::kModReverbMix, Orvane::UnitBase(v)); // a NaN records nothing
    });
}
void orve_set_reverb_size(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetReverbSize(v);
        x.ModSetBase(Orvane::kModReverbSize, Orvane::UnitBase(v));
    });
}
void orve_set_reverb_damping(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) {
        x.SetReverbDamping(v);
        x.ModSetBase(Orvane::kModReverbDamping, Orvane::UnitBase(v));
    });
}
// The reverb has no predelay or shimmer stage; hosts and presets may still send them.
void orve_set_reverb_predelay_ms(OrvaneEngine*, float) {}
void orve_set_reverb_shimmer(OrvaneEngine*, float) {}
// Goes through the engine, while the getter below asks the reverb itself, so what is read back is
// the reverb's own state and not a separately stored request.
void orve_set_reverb_freeze(OrvaneEngine* e, bool on) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetReverbFreeze(on); });
}
bool orve_get_reverb_freeze(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, false, [](OrvaneEngineImpl& x) { return x.reverb.Freeze(); });
}

void orve_set_particles_resonator_send(OrvaneEngine* e, float v) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.SetParticlesResonatorSend(v); });
}
// Falls back to a full send of 1, unlike the mix getters, which fall back to 0.
float orve_get_particles_resonator_send(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, 1.0f, [](OrvaneEngineImpl& x) { return x.particlesResonatorSend.load(); });
}

// The mask crosses the C interface as a plain int and is treated as a set of bits from here on. A
// negative value is legal: -1 becomes 0xFFFFFFFF, with all 32 bits set.
void orve_set_resonance_tamer(OrvaneEngine* e, int mask) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.tamer.SetMask(static_cast<uint32_t>(mask)); });
}
int orve_get_resonance_tamer(OrvaneEngine* e) {
    return Orvane::ReadEngine(e, 0, [](OrvaneEngineImpl& x) { return static_cast<int>(x.tamer.Mask()); });
}
// This switch and the spectral one below call the tamer's own setters, so a caller can flip either
// without reading the mask, changing a bit and writing it back.
void orve_set_tame_multiband(OrvaneEngine* e, bool on) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.tamer.SetMultiband(on); });
}
void orve_set_tame_spectral(OrvaneEngine* e, bool on) {
    Orvane::WithEngine(e, [&](OrvaneEngineImpl& x) { x.tamer.SetSpectral(on); });
}

} // extern "C"
