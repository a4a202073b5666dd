// Resonator and exciter controls: clamp, keep what later code needs, forward to the voices.
#include "OrvaneEngineImpl.h"

#include "dspkit/Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvane {

namespace {
using dspkit::Clamp;

// Bits 0 to 31 of a host word hold a float's bit pattern and bit 32 the follow flag. Sharing one
// atomic word means a reader sees a matching pair, and the value survives while follow is on.
constexpr uint64_t kFollowBit = uint64_t{1} << 32;
constexpr uint64_t kValueMask = 0xFFFFFFFFull;

float wordValue(uint64_t word) noexcept {
    const uint32_t bits = static_cast<uint32_t>(word & kValueMask);
    float value;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t withValue(uint64_t word, float value) noexcept {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Replaces the low half only, so the follow flag is kept.
    return (word & ~kValueMask) | bits;
}

uint64_t withFollow(uint64_t word, bool follow) noexcept {
    return follow ? (word | kFollowBit) : (word & ~kFollowBit);
}

// Compare-and-swap loop over the whole word.
template <typename Update> uint64_t updateWord(std::atomic<uint64_t>& word, Update&& update) noexcept {
    // A failed exchange reloads old, and the update is computed again from it. The update can
    // therefore run several times and must have no side effects. The word returned is the one
    // stored, which lets callers apply exactly that state.
    uint64_t old = word.load(std::memory_order_acquire);
    uint64_t next = update(old);
    while (!word.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_acquire))
        next = update(old);
    return next;
}

float cutoffFromNormalized(float n) noexcept {
    // Exponential map: 0 gives 20 Hz, 0.5 about 648 Hz and 1 gives 21000 Hz. The final clamp
    // absorbs rounding in the power.
    const float hz = 20.0f * std::pow(1050.0f, Clamp(n, 0.0f, 1.0f));
    return Clamp(hz, 20.0f, 21000.0f);
}
} // namespace

void OrvaneEngineImpl::UnpackExcitationAUState(uint64_t word, float& value, bool& follow) noexcept {
    value = wordValue(word);
    follow = (word & kFollowBit) != 0;
}

float OrvaneEngineImpl::ExcitationCutoffNormalizedFromHz(float hz) noexcept {
    // Inverse of cutoffFromNormalized, so about 648 Hz returns 0.5. Clamping first keeps the
    // logarithm's argument at 1 or more.
    return std::log(Clamp(hz, 20.0f, 21000.0f) / 20.0f) / std::log(1050.0f);
}

// ---- resonator ----

void OrvaneEngineImpl::SetResonatorModel(int model) noexcept {
    // modelSet lets the first call through even when the model equals the field's initial value;
    // later repeats are dropped.
    if (modelSet && model == resonatorModel) return;
    modelSet = true;
    resonatorModel = model;
    voiceA.SetModel(model);
    applyParallelBVoicing();
    reapplyChordRouting();
    // applyExciter chooses slot kinds by model, so the chain has to be worked out again. Under
    // parity its settings are fixed and the model does not matter.
    if (!resonatorParity) requestApplyExciter();
}

void OrvaneEngineImpl::SetResonatorStructure(float x) noexcept {
    resonatorStructure = x;
    voiceA.SetStructure(x);
    voiceB.SetStructure(x);
    reapplyChordRouting();
}

void OrvaneEngineImpl::SetResonatorBrightness(float x) noexcept {
    // The undipped value is kept so that each motor update scales from it and dips do not
    // compound. A base of 0.8 with a dip of 0.25 sends 0.6.
    brightnessBase = x;
    const float e = (1.0f - motorBrightnessDip) * x;
    voiceA.SetBrightness(e);
    voiceB.SetBrightness(e);
    effectiveBrightness = e;
}

void OrvaneEngineImpl::SetResonatorDamping(float x) noexcept {
    // Stored before the parallel voicing is refreshed; only voice A is given the raw value here.
    resonatorDamping = x;
    voiceA.SetDamping(x);
    applyParallelBVoicing();
}

void OrvaneEngineImpl::SetResonatorPosition(float x) noexcept {
    voiceA.SetPosition(x);
    voiceB.SetPosition(x);
}

void OrvaneEngineImpl::SetResonatorLevel(float x) noexcept { voiceA.SetLevel(Clamp(x, 0.0f, 1.0f)); }

void OrvaneEngineImpl::SetResonatorParity(bool on) noexcept {
    resonatorParity = on;
    requestApplyExciter(); // parity on: the plain internal exciter; off: the stored chain
}

void OrvaneEngineImpl::SetInternalExciter(bool on) noexcept { voiceA.SetInternalExciter(on); }

void OrvaneEngineImpl::SetVelocityToBrightness(bool on) noexcept {
    velocityToBrightness = on;
    voiceA.SetVelocityToBrightness(on);
}

void OrvaneEngineImpl::SetBloom(float x) noexcept { bloomAmount = Clamp(x, 0.0f, 1.0f); }
void OrvaneEngineImpl::SetDroneLevel(float x) noexcept { droneLevel = Clamp(x, 0.0f, 1.0f); }

void OrvaneEngineImpl::SetDroneDetune(float semitones) noexcept {
    droneDetune = Clamp(semitones, -12.0f, 12.0f);
    // Only voice B is shifted, so the detune is heard against voice A.
    voiceB.SetFrequencyOffset(droneDetune);
}

void OrvaneEngineImpl::SetVoiceWidth(float x) noexcept { voiceWidth = Clamp(x, 0.0f, 1.0f); }

void OrvaneEngineImpl::SetMotorSpeed(int step) noexcept {
    motorRateHz = step <= 0 ? 0.0f : step == 1 ? 2.5f : step == 2 ? 5.5f : 9.0f;
}

void OrvaneEngineImpl::SetMotorRate(float hz) noexcept {
    // The ceiling equals the fastest SetMotorSpeed step; a rate that is not finite stops the
    // motor.
    motorRateHz = (!std::isfinite(hz) || hz < 0.0f) ? 0.0f : std::min(hz, 9.0f);
}

void OrvaneEngineImpl::SetMotorDepth(float depth) noexcept { motorDepth = Clamp(depth, 0.0f, 1.0f); }

void OrvaneEngineImpl::applyBrightnessWithMotor() noexcept {
    // Records the dip now in force, so a later SetResonatorBrightness applies the same one and
    // brightness does not jump between motor updates.
    motorBrightnessDip = motor.brightnessDip;
    const float x = (1.0f - motor.brightnessDip) * brightnessBase;
    voiceA.SetBrightness(x);
    voiceB.SetBrightness(x);
    effectiveBrightness = x;
}

// ---- excitation filter ----

void OrvaneEngineImpl::sendExcitationCutoff(float hz) noexcept {
    voiceA.SetExcitationCutoffHz(hz);
    voiceB.SetExcitationCutoffHz(hz);
}

void OrvaneEngineImpl::sendExcitationResonance(float r) noexcept {
    voiceA.SetExcitationResonance(r);
    voiceB.SetExcitationResonance(r);
}

// Reaches the field and both voices but leaves the host word alone. Negative values are kept as
// they are, as the request to follow.
void OrvaneEngineImpl::PushExcitationCutoffHzToDSP(float hz) noexcept {
    excitationCutoffHz = hz >= 0.0f ? Clamp(hz, 20.0f, 21000.0f) : hz;
    sendExcitationCutoff(hz);
}

void OrvaneEngineImpl::PushExcitationResonanceToDSP(float r) noexcept {
    excitationResonance = r;
    sendExcitationResonance(r);
}

void OrvaneEngineImpl::SetExcitationCutoffHz(float hz) noexcept {
    if (std::isnan(hz)) return; // neither a frequency nor a request to follow
    PushExcitationCutoffHzToDSP(hz);
    // A negative frequency sets follow and leaves the stored value in place, ready for when follow
    // is switched off. Any other frequency is stored in normalised form and clears follow.
    updateWord(cutoffHostWord, [hz](uint64_t w) {
        return hz < 0.0f ? withFollow(w, true)
                         : withFollow(withValue(w, ExcitationCutoffNormalizedFromHz(hz)), false);
    });
}

void OrvaneEngineImpl::ApplyExcitationCutoffFromAUState(uint64_t word) noexcept {
    float n;
    bool follow;
    UnpackExcitationAUState(word, n, follow);
    if (follow) {
        // A cutoff of -1 tells the voices to follow; the value in the word is not used meanwhile.
        excitationCutoffHz = -1.0f;
        sendExcitationCutoff(-1.0f);
    } else {
        const float hz = cutoffFromNormalized(n);
        excitationCutoffHz = hz;
        sendExcitationCutoff(hz);
    }
}

void OrvaneEngineImpl::SetExcitationCutoffNormalized(float n) noexcept {
    // The flag is kept, so a value set while following is remembered but not heard until follow
    // ends.
    ApplyExcitationCutoffFromAUState(updateWord(cutoffHostWord, [n](uint64_t w) { return withValue(w, n); }));
}

void OrvaneEngineImpl::SetExcitationCutoffFollow(bool follow) noexcept {
    // Switching follow off brings back the stored value: a word holding 0.5 returns the cutoff to
    // about 648 Hz.
    ApplyExcitationCutoffFromAUState(
        updateWord(cutoffHostWord, [follow](uint64_t w) { return withFollow(w, follow); }));
}

void OrvaneEngineImpl::SetExcitationResonance(float r) noexcept {
    if (std::isnan(r)) return;
    PushExcitationResonanceToDSP(r);
    // Same scheme as the cutoff, except that the resonance is stored unconverted.
    updateWord(resonanceHostWord, [r](uint64_t w) {
        return r < 0.0f ? withFollow(w, true) : withFollow(withValue(w, r), false);
    });
}

void OrvaneEngineImpl::ApplyExcitationResonanceFromAUState(uint64_t word) noexcept {
    float n;
    bool follow;
    UnpackExcitationAUState(word, n, follow);
    // Goes through the push function so that the field and both voices agree, with -1 standing for
    // follow.
    PushExcitationResonanceToDSP(follow ? -1.0f : n);
}

void OrvaneEngineImpl::SetExcitationResonanceNormalized(float n) noexcept {
    ApplyExcitationResonanceFromAUState(
        updateWord(resonanceHostWord, [n](uint64_t w) { return withValue(w, n); }));
}

void OrvaneEngineImpl::SetExcitationResonanceFollow(bool follow) noexcept {
    ApplyExcitationResonanceFromAUState(
        updateWord(resonanceHostWord, [follow](uint64_t w) { return withFollow(w, follow); }));
}

void OrvaneEngineImpl::SetExcitationMode(float x) noexcept {
    voiceA.SetExcitationMode(x);
    voiceB.SetExcitationMode(x);
}

void OrvaneEngineImpl::SetExcitationKeyTrack(float x) noexcept {
    voiceA.SetExcitationKeyTrack(x);
    voiceB.SetExcitationKeyTrack(x);
}

// ---- exciter chain ----

void OrvaneEngineImpl::SetExciterMode(int mode) noexcept {
    exciterMode = std::clamp(mode, 0, 9);
    // The value is stored even under parity, where only the request is skipped. Turning parity off
    // makes its own request, which then picks up whatever was changed meanwhile. The setters below
    // work the same way.
    if (!resonatorParity) requestApplyExciter();
}

void OrvaneEngineImpl::SetFriction(float x) noexcept {
    friction = Clamp(x, 0.0f, 1.0f);
    if (!resonatorParity) requestApplyExciter();
}

void OrvaneEngineImpl::SetImpactHardness(float x) noexcept {
    hardness = Clamp(x, 0.0f, 1.0f);
    if (!resonatorParity) requestApplyExciter();
}

void OrvaneEngineImpl::SetStructureEnvelope(float x) noexcept {
    structureEnvelope = Clamp(x, 0.0f, 1.0f);
    if (!resonatorParity) requestApplyExciter();
}

namespace {
// Kinds outside 3 to 10 leave the slot empty, which is 0.
int chainKind(int kind) noexcept { return (kind >= 3 && kind <= 10) ? kind : 0; }
} // namespace

void OrvaneEngineImpl::SetExciterSlotAKind(int kind) noexcept {
    slotAKind = chainKind(kind);
    if (!resonatorParity) requestApplyExciter();
}

void OrvaneEngineImpl::SetExciterSlotBKind(int kind) noexcept {
    slotBKind = chainKind(kind);
    if (!resonatorParity) requestApplyExciter();
}

void OrvaneEngineImpl::SetExciterSlotBFriction(float x) noexcept {
    slotBFriction = Clamp(x, 0.0f, 1.0f);
    if (!resonatorParity) requestApplyExciter();
}

void OrvaneEngineImpl::SetExciterSlotBHardness(float x) noexcept {
    slotBHardness = Clamp(x, 0.0f, 1.0f);
    if (!resonatorParity) requestApplyExciter();
}

void OrvaneEngineImpl::SetExciterMix(float x) noexcept {
    const float mix = Clamp(x, 0.0f, 1.0f);
    // Sent straight to both voices, so it takes effect without a chain request and under parity
    // too.
    voiceA.SetExciterMix(-1, mix);
    voiceB.SetExciterMix(-1, mix);
}

void OrvaneEngineImpl::SetExciterEnvelope(float attack, float decay, float sustain, float release) noexcept {
    // All four stages are kept because the voices take them together; the single-stage setters
    // below resend the other three from these fields.
    exciterAttack = attack;
    exciterDecay = decay;
    exciterSustain = sustain;
    exciterRelease = release;
    voiceA.SetExciterEnvelope(attack, decay, sustain, release);
    voiceB.SetExciterEnvelope(attack, decay, sustain, release);
}

void OrvaneEngineImpl::SetExciterAttack(float s) noexcept {
    SetExciterEnvelope(s, exciterDecay, exciterSustain, exciterRelease);
}
void OrvaneEngineImpl::SetExciterDecay(float s) noexcept {
    SetExciterEnvelope(exciterAttack, s, exciterSustain, exciterRelease);
}
void OrvaneEngineImpl::SetExciterSustain(float s) noexcept {
    SetExciterEnvelope(exciterAttack, exciterDecay, s, exciterRelease);
}
void OrvaneEngineImpl::SetExciterRelease(float s) noexcept {
    SetExciterEnvelope(exciterAttack, exciterDecay, exciterSustain, s);
}

void OrvaneEngineImpl::SetExciterOnsetDelay(float seconds) noexcept {
    voiceA.SetExciterOnsetDelay(seconds);
    voiceB.SetExciterOnsetDelay(seconds);
}

void OrvaneEngineImpl::SetExciterSpread(float seconds) noexcept {
    voiceA.SetExciterSpread(seconds);
    voiceB.SetExciterSpread(seconds);
}

// The same two knobs mean different things by kind: rate and step smoothing for 4, wave and pulse
// width for 3 and 5 to 9. Kinds 0 and 10 take neither.
void OrvaneEngineImpl::pushSlotShaping(int slot, int kind, float a, float b) noexcept {
    if (kind == 4) {
        voiceA.SetExciterRate(slot, a);
        voiceA.SetExciterStepSmoothing(slot, b);
    } else if (kind == 3) {
        voiceA.SetExciterWave(slot, a);
        // The lower half of the knob holds full width and the upper half narrows it: 0.75 gives
        // 0.625 and 1 gives 0.25.
        voiceA.SetExciterPulseWidth(slot, b <= 0.5f ? 1.0f : 1.0f - 1.5f * (b - 0.5f));
    } else if (kind >= 5 && kind <= 9) {
        voiceA.SetExciterWave(slot, a);
        voiceA.SetExciterPulseWidth(slot, b);
    }
}

// Works out voice A's whole exciter setup from the stored controls, so setters only need to store
// a value and request this. It writes every setting on each run, which clears what an earlier mode
// or parity left behind.
void OrvaneEngineImpl::applyExciter() noexcept {
    if (resonatorParity) {
        // Parity: the plain internal exciter, whatever the chain holds.
        voiceA.SetExciterMode(0);
        voiceA.SetInternalExciter(true);
        voiceA.SetExciterSlotKind(-1, 0, 0);
        voiceA.SetExciterSlotBKind(0);
        voiceA.SetFriction(0.0f);
        voiceA.SetExciterTimbre(0.0f);
        voiceA.SetImpactHardness(0.0f);
        voiceA.SetExciterParameter(0.0f);
        voiceA.SetStructureEnvelope(0.0f);
        return;
    }
    const int M = resonatorModel;
    const int m = exciterMode;
    // Modes 7 to 9 are chain kinds in their own right, but models from 6 up do not use the chain
    // and fall back to mode 0.
    const int e = (m >= 7 && M >= 6) ? 0 : m;
    // Modes 7, 8 and 9 force kinds 3, 4 and 10 into slot A. Lower modes use the chosen kind on
    // models below 6, and other cases leave the slot empty.
    int kA;
    if (e == 7)
        kA = 3;
    else if (e == 8)
        kA = 4;
    else if (e == 9)
        kA = 10;
    else if (M < 6 && e < 7)
        kA = slotAKind;
    else
        kA = 0;
    voiceA.SetExciterSlotKind(-1, 0, kA);
    // True when a chosen slot A kind replaces the mode's own exciter. Mode 2 on model 1 with kind
    // 5 is covered, so the voice gets mode 0 with its internal exciter off.
    const bool covered = kA != 0 && e < 7;
    // Uncovered mode 6 also arrives as mode 0 with the internal exciter off, but still receives
    // friction and hardness below.
    voiceA.SetExciterMode(covered ? 0 : ((e < 6 || (e >= 7 && e <= 9)) ? e : 0));
    voiceA.SetInternalExciter(!covered && e < 6);
    const int B = slotBKind;
    // Slot B sounds only beside an occupied slot A of a different kind; kind 4 in both leaves B
    // empty.
    const int kB = (kA == 0 || B == kA) ? 0 : B;
    voiceA.SetExciterSlotBKind(kB);
    // Stays at zero except for uncovered modes 1 to 6, so the knobs do not act both on the mode
    // and on a chain slot.
    float f = 0.0f, h = 0.0f;
    if (!covered && !(e == 0 || e == 7 || e == 8 || e == 9)) {
        f = friction;
        h = hardness;
    }
    voiceA.SetFriction(f);
    voiceA.SetExciterTimbre(f);
    voiceA.SetImpactHardness(h);
    voiceA.SetExciterParameter(h);
    // Takes the stored knobs, not the zeroed f and h, so a covering slot A still responds to
    // friction and hardness.
    pushSlotShaping(0, kA, friction, hardness);
    pushSlotShaping(1, kB, slotBFriction, slotBHardness);
    voiceA.SetStructureEnvelope(structureEnvelope);
}

} // namespace Orvane
