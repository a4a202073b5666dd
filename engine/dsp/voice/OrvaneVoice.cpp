#include "voice/OrvaneVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "dspkit/FourSamples.h"
#include "dspkit/Math.h"
#include "dspkit/SampleChecks.h"
#include "exciters/SampleRate.h"

namespace Orvane {
namespace {

// Upper bound of the four timbre controls: keeps the parts' table lookups inside their tables.
constexpr float kMaxControl = 0.9995f;
constexpr float kOffThreshold = 0.0001f;
constexpr float kMinVelocity = 0.2f;
// The counter of samples since a note-on stops here, far beyond any strum window.
constexpr int32_t kMaxSamplesSinceNoteOn = 268435455;
// A strum's onset delays repeat after this many note-ons whatever the polyphony (lcm of 1..4), so
// the index can wrap there without changing anything.
constexpr int32_t kStrumIndexPeriod = 12;
// The struck/blown exciter is quiet next to the resonators' expected input level.
constexpr float kExciterGain = 48.0f;
// The string synth part has eleven chords at every polyphony.
constexpr int32_t kStringSynthMaxChord = 10;
// -150 dBFS: below this, and with nothing exciting them, the resonators are left to rest.
constexpr float kRestLevel = 3.1622777e-8f;
// How long the output must stay below the rest level before the resonators stop being run.
constexpr float kRestAfterSeconds = 0.1f;
// A model change under a sounding voice fades the old model out over this long before rebuilding.
constexpr float kModelFadeSeconds = 0.005f;

// Sample-wise work four samples per vector (the plain loops are not vectorised at this optimisation
// level); every sample takes the same operations.
using Four = dspkit::Float4;
using dspkit::LoadFour;
using dspkit::StoreFour;
using FourMask = int32_t __attribute__((vector_size(16)));

// Every sample compares equal to zero (either sign).
bool AllZero(const float* x, std::size_t n) noexcept {
    std::size_t i = 0;
    FourMask nonzero{};
    for (; i + 4 <= n; i += 4) nonzero |= LoadFour(x + i) != Four{};
    if ((nonzero[0] | nonzero[1] | nonzero[2] | nonzero[3]) != 0) return false;
    for (; i < n; ++i)
        if (x[i] != 0.0f) return false;
    return true;
}

// x[i] *= gain
void Scale(float* x, float gain, std::size_t n) noexcept {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) StoreFour(x + i, LoadFour(x + i) * gain);
    for (; i < n; ++i) x[i] *= gain;
}

// out[i] += x[i] * gain
void AddScaled(float* out, const float* x, float gain, std::size_t n) noexcept {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) StoreFour(out + i, LoadFour(out + i) + LoadFour(x + i) * gain);
    for (; i < n; ++i) out[i] += x[i] * gain;
}

bool AllBelow(const float* x, std::size_t n, float level) noexcept {
    for (std::size_t i = 0; i < n; ++i)
        if (!(std::fabs(x[i]) < level)) return false;
    return true;
}

float ClampControl(float x) noexcept { return dspkit::Clamp(x, 0.0f, kMaxControl); }

// Negative means automatic (-1); anything else is held at most at `upper`.
float AutomaticOr(float x, float upper) noexcept { return x < 0.0f ? -1.0f : dspkit::Clamp(x, 0.0f, upper); }

} // namespace

OrvaneVoice::OrvaneVoice() noexcept {
    // A voice rendered before the engine prepares it still runs on initialised parts.
    Init(kLibraryRate);
}

void OrvaneVoice::Init(float sampleRate) noexcept {
    sampleRate_ = static_cast<float>(UsableSampleRate(sampleRate));
    transposition_ = 12.0f * std::log2(kLibraryRate / sampleRate_);
    frequencyScale_ = kLibraryRate / sampleRate_;
    strumWindowSamples_ = static_cast<int32_t>(sampleRate_ * 0.05f);
    restAfterSteps_ =
        static_cast<int32_t>(sampleRate_ * kRestAfterSeconds / static_cast<float>(kStepSize)) + 1;
    quietSteps_ = 0;
    exciterQuiet_ = true;
    modelFadeFrames_ = std::max(1.0f, std::round(sampleRate_ * kModelFadeSeconds));
    modelAfterFade_ = -1;
    modelFadeGain_ = 1.0f;
    lastStepAudible_ = false;
    stepInput_.fill(0.0f);
    stepLeft_.fill(0.0f);
    stepRight_.fill(0.0f);
    stepFill_ = 0;
    randomState_ = dspkit::Random::GetWord();
    reverbBuffer_.fill(0);
    // One step every 24 frames with an 8 ms time constant.
    smoothingCoefficient_ =
        1.0f - std::exp(-static_cast<float>(kStepSize) / std::max(1.0f, sampleRate_ * 0.008f));
    for (std::size_t i = 0; i < smoothedControls_.size(); ++i) smoothedControls_[i] = targets_[i];
    smoothedCutoffHz_ = -1.0f;

    part_.Init(reverbBuffer_.data());
    part_.SetPolyphony(1);
    part_.SetModel(0);
    part_.RequestFullReconfiguration();
    RestorePartSettings();
    bank_.SetSampleRate(sampleRate_);
    stringSynth_.Init(reverbBuffer_.data());
    stringSynth_.SetPolyphony(1);
    stringSynth_.SetEffect(reson::EnsemblePart::kEnsemble);

    gate_ = false;
    events_.Clear();
    heldNotes_.fill(false);
    heldCount_ = previousHeldCount_ = 0;
    strumIndex_ = 0;
    samplesSinceNoteOn_ = 0;
    currentNote_ = static_cast<int32_t>(note_);
    classic_.Reset();
    structureEnvelope_ = 0.0f;

    patch_.structure = targets_[0];
    patch_.brightness = targets_[1];
    patch_.damping = targets_[2];
    patch_.position = targets_[3];
    patch_.excitationCutoffHz = excitationCutoffHz_;
    patch_.excitationResonance = excitationResonance_;
    patch_.excitationMode = excitationMode_;
    patch_.excitationKeyTrack = excitationKeyTrack_;
    useStringSynth_ = false;
    exciter_.Init();
    exciterMode_ = 0;
    previousGate_ = false;
}

void OrvaneVoice::RestorePartSettings() noexcept {
    appliedChordTable_ = chordTable_;
    appliedLadderRungs_ = ladderRungs_;
    appliedLadderCount_ = appliedLadderRungs_ != nullptr ? ladderCount_.load() : 0;
    part_.SetChordTable(appliedChordTable_);
    part_.SetTranspositionLadder(appliedLadderRungs_, appliedLadderCount_);
}

void OrvaneVoice::ApplyPartSettingChanges() noexcept {
    const int32_t table = chordTable_;
    const float* rungs = ladderRungs_;
    const int32_t count = rungs != nullptr ? ladderCount_.load() : 0;
    if (table != appliedChordTable_ || rungs != appliedLadderRungs_ || count != appliedLadderCount_)
        RestorePartSettings();
}

namespace {
constexpr uint32_t kEnvelopeChanged = 1u;
constexpr uint32_t kOnsetDelayChanged = 2u;
constexpr uint32_t kSpreadChanged = 4u;
constexpr uint32_t kMixChanged = 8u; // one bit per bank voice from here
} // namespace

void OrvaneVoice::ApplyPendingBankControls() noexcept {
    // Plain loads before the locked exchanges here: nearly every block finds nothing pending.
    if (pendingBankChanges_.load(std::memory_order_acquire) == 0) return;
    const uint32_t changes = pendingBankChanges_.exchange(0, std::memory_order_acq_rel);
    if (changes == 0) return;
    if (changes & kEnvelopeChanged)
        bank_.SetEnvelopeParams(ExciterEnvelopeParams{pendingEnvelope_[0], pendingEnvelope_[1],
                                                      pendingEnvelope_[2], pendingEnvelope_[3]});
    if (changes & kOnsetDelayChanged) bank_.SetOnsetDelay(pendingOnsetDelay_);
    if (changes & kSpreadChanged) bank_.SetSpread(pendingSpread_);
    for (int v = 0; v < kMaxPolyphony; ++v)
        if (changes & (kMixChanged << v)) bank_.SetMix(v, pendingMix_[v]);
}

// ---------------------------------------------------------------------------------------------
// Rendering

void OrvaneVoice::Render(const float* in, float* outLeft, float* outRight, std::size_t n) noexcept {
    if (outLeft == nullptr || outRight == nullptr) return;
    const dspkit::Random::ScopedStream random(randomState_);
    TakePendingModel(n > 0);
    if (modelAfterFade_ < 0) ApplyPendingPolyphony();
    ApplyPartSettingChanges();
    ApplyPendingBankControls();
    std::size_t done = 0;
    while (done < n) {
        const std::size_t count = std::min(kStepSize - stepFill_, n - done);
        if (in != nullptr)
            std::copy_n(in + done, count, stepInput_.data() + stepFill_);
        else
            std::fill_n(stepInput_.data() + stepFill_, count, 0.0f);
        std::copy_n(stepLeft_.data() + stepFill_, count, outLeft + done);
        std::copy_n(stepRight_.data() + stepFill_, count, outRight + done);
        stepFill_ += count;
        done += count;
        if (stepFill_ == kStepSize) {
            RenderStep(stepInput_.data(), stepLeft_.data(), stepRight_.data(), kStepSize);
            stepFill_ = 0;
        }
    }
}

void OrvaneVoice::TakePendingModel(bool mayFade) noexcept {
    if (pendingModel_.load(std::memory_order_acquire) < 0) return;
    const int32_t model = pendingModel_.exchange(-1, std::memory_order_acq_rel);
    if (model < 0) return;
    // A rebuild silences the resonators at once: under a sounding voice that would be a step. An
    // empty render has no frames to fade over and applies the model as it is.
    if (mayFade && (lastStepAudible_ || modelAfterFade_ >= 0)) {
        modelAfterFade_ = model;
        return;
    }
    modelAfterFade_ = -1;
    modelFadeGain_ = 1.0f;
    ApplyModel(model);
}

void OrvaneVoice::FadeForModelChange(float* outLeft, float* outRight, std::size_t n) noexcept {
    // A raised-cosine fade, so the gain's own slope is gentle at both ends.
    const float step = 1.0f / modelFadeFrames_;
    for (std::size_t i = 0; i < n; ++i) {
        modelFadeGain_ = std::max(0.0f, modelFadeGain_ - step);
        const float g = 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * modelFadeGain_);
        outLeft[i] *= g;
        outRight[i] *= g;
    }
}

void OrvaneVoice::ApplyModel(int32_t model) noexcept {
    part_.Init(reverbBuffer_.data());
    RestorePartSettings();
    stringSynth_.Init(reverbBuffer_.data());
    bank_.ResetVoices();
    strumIndex_ = 0;
    const int32_t polyphony = std::min(requestedPolyphony_.load(std::memory_order_relaxed), kMaxPolyphony);
    if (model < kFirstStringSynthModel) {
        useStringSynth_ = false;
        part_.SetModel(model);
        // Even the same model is rebuilt from scratch, so a model change always starts clean.
        part_.RequestFullReconfiguration();
        part_.SetPolyphony(polyphony);
        ReleaseBankVoicesFrom(polyphony);
    } else {
        useStringSynth_ = true;
        stringSynth_.SetEffect(model - kFirstStringSynthModel);
        stringSynth_.SetPolyphony(polyphony);
        // The string synth plays its own chords; only bank voice 0 stays in use.
        ReleaseBankVoicesFrom(1);
    }
}

void OrvaneVoice::ApplyPendingPolyphony() noexcept {
    if (pendingPolyphony_.load(std::memory_order_acquire) < 0) return;
    const int32_t requested = pendingPolyphony_.exchange(-1, std::memory_order_acq_rel);
    if (requested < 0) return;
    const int32_t polyphony = std::min(requested, kMaxPolyphony);
    if (useStringSynth_) {
        stringSynth_.SetPolyphony(polyphony);
        ReleaseBankVoicesFrom(1);
    } else {
        // Only the added resonator voices start fresh; ringing ones keep sounding.
        part_.SetPolyphony(polyphony);
        ReleaseBankVoicesFrom(polyphony);
    }
}

void OrvaneVoice::ReleaseBankVoicesFrom(int firstVoice) noexcept {
    for (int voice = std::max(firstVoice, 0); voice < kMaxPolyphony; ++voice) bank_.ReleaseVoice(voice);
}

void OrvaneVoice::RenderStep(const float* in, float* outLeft, float* outRight, std::size_t n) noexcept {
    if (modelAfterFade_ >= 0 && modelFadeGain_ <= 0.0f) {
        ApplyModel(modelAfterFade_);
        modelAfterFade_ = -1;
        modelFadeGain_ = 1.0f;
        ApplyPendingPolyphony();
    }
    const bool fadingOut = modelAfterFade_ >= 0;
    if (samplesSinceNoteOn_ <= kMaxSamplesSinceNoteOn) samplesSinceNoteOn_ += static_cast<int32_t>(n);

    // Non-finite input is cleaned here already, so the exciters added below are not lost with it.
    const int32_t count = static_cast<int32_t>(n);
    if (in != nullptr) {
        dspkit::SanitizeSpan(in, inputBuffer_.data(), count);
    } else {
        std::fill_n(inputBuffer_.begin(), n, 0.0f);
    }
    outBuffer_.fill(0.0f);
    auxBuffer_.fill(0.0f);

    UpdatePatch();
    // Notes wait for the new model while the old one fades out.
    const bool noteOn = !fadingOut && TakeEvent();
    if (velocityToBrightness_)
        patch_.brightness = ClampControl(patch_.brightness + (velocity_ - 0.6f) * 0.5f);
    RenderExciter(noteOn, n);

    if (previousHeldCount_ > 0 && heldCount_ == 0) bank_.ReleaseAll();
    previousHeldCount_ = heldCount_;
    previousGate_ = gate_;

    const reson::StrikeState state = MakeStrikeState(noteOn);
    lastInternalExciter_ = state.internal_exciter;

    if (velocity_ < 0.999f) Scale(inputBuffer_.data(), velocity_, n);
    dspkit::SanitizeSpan(inputBuffer_.data(), inputBuffer_.data(), count);

    if (UpdateRest(AllZero(inputBuffer_.data(), n), noteOn)) {
        // Nothing excites the resonators and what they still hold is inaudible: rest.
        std::fill_n(outLeft, n, 0.0f);
        std::fill_n(outRight, n, 0.0f);
        lastStepAudible_ = false;
        if (fadingOut) modelFadeGain_ = 0.0f;
        return;
    }

    if (useStringSynth_) {
        reson::StrikeState synthState = state;
        synthState.chord = std::clamp(synthState.chord, 0, kStringSynthMaxChord);
        stringSynth_.Process(synthState, patch_, inputBuffer_.data(), outBuffer_.data(), auxBuffer_.data(),
                             n);
    } else {
        bank_.SetExternalSource(inputBuffer_.data(), n);
        const float* const* excitation = bank_.Render(n);
        bank_.SetExternalSource(nullptr, 0);
        // An external-voice slot carries the input through its envelope; the raw input would
        // otherwise reach the resonators a second time, unshaped.
        if (bank_.UsesExternalVoice()) std::fill(inputBuffer_.begin(), inputBuffer_.end(), 0.0f);
        part_.Process(state, patch_, inputBuffer_.data(), outBuffer_.data(), auxBuffer_.data(), n,
                      excitation);
        if (noteOn) StartBankVoice();
    }

    for (std::size_t i = 0; i < n; ++i) {
        outLeft[i] = dspkit::Sanitize(outBuffer_[i] * level_);
        outRight[i] = dspkit::Sanitize(auxBuffer_[i] * level_);
    }
    lastStepAudible_ =
        !AllBelow(outBuffer_.data(), n, kRestLevel) || !AllBelow(auxBuffer_.data(), n, kRestLevel);
    if (lastStepAudible_) quietSteps_ = 0;
    if (fadingOut) FadeForModelChange(outLeft, outRight, n);
}

bool OrvaneVoice::UpdateRest(bool inputSilent, bool noteOn) noexcept {
    // The bank excites while any voice with a source is open; a note-on always wakes the resonators.
    if (noteOn || !inputSilent || !bank_.Silent()) {
        quietSteps_ = 0;
        return false;
    }
    if (quietSteps_ < restAfterSteps_) {
        // Counted here, reset by the output check when the step turns out audible.
        ++quietSteps_;
        return false;
    }
    return true;
}

void OrvaneVoice::UpdatePatch() noexcept {
    for (std::size_t k = 0; k < smoothedControls_.size(); ++k)
        smoothedControls_[k] += smoothingCoefficient_ * (targets_[k] - smoothedControls_[k]);

    if (const float cutoff = excitationCutoffHz_; cutoff >= 0.0f) {
        const float from = smoothedCutoffHz_ < 0.0f ? cutoff : smoothedCutoffHz_;
        smoothedCutoffHz_ = from + smoothingCoefficient_ * (cutoff - from);
        patch_.excitationCutoffHz = smoothedCutoffHz_ * frequencyScale_;
    } else {
        smoothedCutoffHz_ = -1.0f;
        patch_.excitationCutoffHz = -1.0f;
    }
    patch_.excitationResonance = excitationResonance_;
    patch_.excitationMode = excitationMode_;
    patch_.excitationKeyTrack = excitationKeyTrack_;

    // A hard impact briefly brightens and damps the patch; the structure envelope pushes the
    // structure toward its top after each strike.
    const float structure = ClampControl(smoothedControls_[0]);
    const float hardness = classic_.impactHardness();
    const float impact = hardness * classic_.impactEnvelope();
    patch_.structure = ClampControl(structure + (kMaxControl - structure) * (hardness * 0.2f + 0.18f) *
                                                    structureEnvelopeAmount_ * structureEnvelope_);
    patch_.brightness = ClampControl(smoothedControls_[1] + impact * 0.24f);
    patch_.damping = ClampControl(smoothedControls_[2] + impact * 0.05f);
    patch_.position = ClampControl(smoothedControls_[3]);
    structureEnvelope_ *= gate_ ? 0.988f : 0.98f;
}

bool OrvaneVoice::TakeEvent() noexcept {
    NoteEvent event;
    if (!events_.Pop(event)) return false;
    if (event.isOff) {
        bank_.NoteOff(event.offNote);
        return false;
    }
    note_ = event.note;
    velocity_ = event.velocity;
    return true;
}

void OrvaneVoice::RenderExciter(bool noteOn, std::size_t n) noexcept {
    float* input = inputBuffer_.data();
    if (exciterMode_ == 0) {
        classic_.RenderFriction(internalExciter_, gate_, patch_.brightness, patch_.position, input, n);
        classic_.RenderImpact(input, n);
        return;
    }
    classic_.Silence();
    if (exciterMode_ > 5) return;

    exciter_.SetModel(exciterMode_ - 1);
    exciter_.SetTimbre(exciterTimbre_ * 0.7f + 0.3f);
    exciter_.SetParameter(exciterParameter_);
    exciter_.SetSignature(0.0f);
    uint8_t flags = 0;
    if (gate_)
        flags |= reson::Exciter::kGate;
    else if (previousGate_)
        flags |= reson::Exciter::kFallingEdge;
    if (noteOn) flags |= reson::Exciter::kRisingEdge;
    // A released exciter whose output has died to exact silence has nothing left to add.
    if (flags == 0 && exciterQuiet_ && Resting()) return;
    exciter_.Process(flags, exciterBuffer_.data(), n);
    exciterQuiet_ = AllZero(exciterBuffer_.data(), n);
    AddScaled(input, exciterBuffer_.data(), kExciterGain, n);
}

reson::StrikeState OrvaneVoice::MakeStrikeState(bool noteOn) const noexcept {
    reson::StrikeState state;
    state.tonic = 0.0f;
    const float note = transposition_ + note_ + frequencyOffset_;
    state.note = std::isfinite(note) ? dspkit::Clamp(note, -59.0f, 197.0f) : 0.0f;
    state.fm = FmOffset();
    const int32_t chords = part_.num_chords_in_table();
    state.chord = chords < 2 ? 0 : std::clamp(chord_.load(), 0, chords - 1);
    state.strum = noteOn;
    state.internal_note = true;
    // A sounding bow replaces the part's own strike.
    const bool frictionSounding = exciterMode_ == 0 && classic_.FrictionEnabled(internalExciter_) &&
                                  (gate_ || classic_.FrictionStillDecaying() || noteOn);
    state.internal_exciter =
        (exciterMode_ == 0 || exciterMode_ == 6) && internalExciter_ && !frictionSounding;
    state.internal_strum = state.internal_exciter;
    return state;
}

void OrvaneVoice::StartBankVoice() noexcept {
    // Notes further apart than the strum window start a new strum.
    if (samplesSinceNoteOn_ > strumWindowSamples_) strumIndex_ = 0;
    samplesSinceNoteOn_ = 0;
    const int32_t voice = part_.activeVoice();
    if (voice >= 0 && voice < kMaxPolyphony) {
        // The bank's slots play in the library's framing, at the pitch the resonator voice plays.
        const float slotNote = part_.note(voice) + FmOffset();
        const float delay = bank_.StrumOnsetDelay(strumIndex_ % std::max(part_.polyphony(), 1));
        bank_.StartVoice(voice, static_cast<int32_t>(dspkit::RoundHalfAway(note_)), slotNote, velocity_,
                         delay);
    }
    strumIndex_ = (strumIndex_ + 1) % kStrumIndexPeriod;
}

// ---------------------------------------------------------------------------------------------
// Notes

void OrvaneVoice::NoteOn(float note, int velocity) noexcept {
    const float v = std::max(dspkit::Clamp(static_cast<float>(velocity) / 127.0f, 0.0f, 1.0f), kMinVelocity);
    const float clampedNote = dspkit::Clamp(note, 0.0f, 127.0f);
    NoteEvent event;
    event.note = clampedNote;
    event.velocity = v;
    events_.Push(event); // a full queue drops the event; the rest of the note still happens

    note_ = clampedNote;
    velocity_ = v;
    currentNote_ = static_cast<int32_t>(dspkit::RoundHalfAway(clampedNote));
    gate_ = true;
    if (!heldNotes_[static_cast<std::size_t>(currentNote_)]) {
        heldNotes_[static_cast<std::size_t>(currentNote_)] = true;
        ++heldCount_;
    }
    classic_.Strike(v, internalExciter_);
    if (structureEnvelopeAmount_ > kOffThreshold)
        structureEnvelope_ = std::max(structureEnvelope_, 0.75f * v + 0.25f);
}

void OrvaneVoice::NoteOn(int note, int velocity) noexcept {
    NoteOn(static_cast<float>(note), velocity);
    currentNote_ = note;
}

void OrvaneVoice::NoteOff(int note) noexcept {
    if (note == currentNote_) {
        gate_ = false;
        classic_.StopFriction();
    }
    const std::size_t key = static_cast<std::size_t>(std::clamp(note, 0, 127));
    if (!heldNotes_[key]) return;
    heldNotes_[key] = false;
    heldCount_ = std::max(heldCount_ - 1, 0);
    NoteEvent event;
    event.isOff = true;
    event.offNote = note;
    events_.Push(event);
}

// The table as last set, at the polyphony the part runs with now.
int OrvaneVoice::NumChords() const noexcept {
    return reson::Part::num_chords_for(chordTable_, part_.polyphony());
}

// ---------------------------------------------------------------------------------------------
// Setters

void OrvaneVoice::SetNote(float note) noexcept { note_ = dspkit::Clamp(note, 0.0f, 127.0f); }
void OrvaneVoice::SetStructure(float value) noexcept { targets_[0] = ClampControl(value); }
void OrvaneVoice::SetBrightness(float value) noexcept { targets_[1] = ClampControl(value); }
void OrvaneVoice::SetDamping(float value) noexcept { targets_[2] = ClampControl(value); }
void OrvaneVoice::SetPosition(float value) noexcept { targets_[3] = ClampControl(value); }

void OrvaneVoice::SetExcitationCutoffHz(float hz) noexcept {
    excitationCutoffHz_ = hz < 0.0f ? -1.0f : dspkit::Clamp(hz, 20.0f, 21000.0f);
}
void OrvaneVoice::SetExcitationResonance(float value) noexcept {
    excitationResonance_ = AutomaticOr(value, 1.0f);
}
void OrvaneVoice::SetExcitationMode(float value) noexcept { excitationMode_ = AutomaticOr(value, 1.0f); }
void OrvaneVoice::SetExcitationKeyTrack(float value) noexcept {
    excitationKeyTrack_ = AutomaticOr(value, 1.0f);
}

void OrvaneVoice::SetModel(int model) noexcept {
    pendingModel_.store(std::clamp(model, 0, kNumModels - 1), std::memory_order_release);
}

void OrvaneVoice::SetLevel(float level) noexcept { level_ = dspkit::Clamp(level, 0.0f, 1.0f); }

void OrvaneVoice::SetPolyphony(int polyphony) noexcept {
    // The resonators share their strings and modes evenly, so only 1, 2 and 4 voices are offered.
    const int32_t voices = polyphony >= 4 ? 4 : (polyphony == 2 ? 2 : 1);
    requestedPolyphony_.store(voices, std::memory_order_relaxed);
    pendingPolyphony_.store(voices, std::memory_order_release);
}

void OrvaneVoice::SetChord(int chord) noexcept {
    const int32_t chords =
        reson::Part::num_chords_for(chordTable_, requestedPolyphony_.load(std::memory_order_relaxed));
    chord_ = chords < 2 ? 0 : std::clamp(chord, 0, chords - 1);
}

void OrvaneVoice::SetChordTable(int table) noexcept { chordTable_ = table; }

void OrvaneVoice::SetTranspositionLadder(const float* rungs, int count) noexcept {
    ladderCount_ = rungs != nullptr ? std::max(count, 0) : 0;
    ladderRungs_ = rungs;
}

void OrvaneVoice::SetFM(float fm) noexcept { fm_ = dspkit::Clamp(fm, 0.0f, 1.0f); }

void OrvaneVoice::SetStructureEnvelope(float amount) noexcept {
    structureEnvelopeAmount_ = dspkit::Clamp(amount, 0.0f, 1.0f);
    if (structureEnvelopeAmount_ <= kOffThreshold) structureEnvelope_ = 0.0f;
}

void OrvaneVoice::SetExciterMode(int mode) noexcept {
    exciterMode_ = std::clamp(mode, 0, kNumExciterModes - 1);
}
void OrvaneVoice::SetExciterTimbre(float value) noexcept {
    exciterTimbre_ = dspkit::Clamp(value, 0.0f, 1.0f);
}
void OrvaneVoice::SetExciterParameter(float value) noexcept {
    exciterParameter_ = dspkit::Clamp(value, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Exciter bank

void OrvaneVoice::SetExciterSlotKind(int voice, int slot, int kind) noexcept {
    bank_.SetSlotKind(voice, slot, kind);
}
void OrvaneVoice::SetExciterSlotBKind(int kind) noexcept { bank_.SetSlotKind(-1, 1, kind); }
void OrvaneVoice::SetExciterWave(int slot, float value) noexcept { bank_.SetWave(slot, value); }
void OrvaneVoice::SetExciterPulseWidth(int slot, float value) noexcept { bank_.SetPulseWidth(slot, value); }
void OrvaneVoice::SetExciterRate(int slot, float value) noexcept { bank_.SetRate(slot, value); }
void OrvaneVoice::SetExciterStepSmoothing(int slot, float value) noexcept {
    bank_.SetStepSmoothing(slot, value);
}

void OrvaneVoice::SetExciterEnvelope(float attack, float decay, float sustain, float release) noexcept {
    pendingEnvelope_[0] = attack;
    pendingEnvelope_[1] = decay;
    pendingEnvelope_[2] = sustain;
    pendingEnvelope_[3] = release;
    pendingBankChanges_.fetch_or(kEnvelopeChanged, std::memory_order_acq_rel);
}

void OrvaneVoice::SetExciterOnsetDelay(float seconds) noexcept {
    pendingOnsetDelay_ = seconds;
    pendingBankChanges_.fetch_or(kOnsetDelayChanged, std::memory_order_acq_rel);
}

void OrvaneVoice::SetExciterSpread(float seconds) noexcept {
    pendingSpread_ = seconds;
    pendingBankChanges_.fetch_or(kSpreadChanged, std::memory_order_acq_rel);
}

void OrvaneVoice::SetExciterMix(int voice, float mix) noexcept {
    uint32_t bits = 0;
    for (int v = 0; v < kMaxPolyphony; ++v) {
        if (voice >= 0 && voice != v) continue;
        pendingMix_[v] = mix;
        bits |= kMixChanged << v;
    }
    pendingBankChanges_.fetch_or(bits, std::memory_order_acq_rel);
}

bool OrvaneVoice::ExciterEnvelopeIsIdle(int voice) const noexcept { return bank_.EnvelopeIsIdle(voice); }
int OrvaneVoice::ExciterOnsetDelaySamples(int voice) const noexcept { return bank_.OnsetDelaySamples(voice); }
float OrvaneVoice::ExciterGatedNote(int voice) const noexcept { return bank_.SlotNote(voice); }
float OrvaneVoice::ExciterSlotPhaseIncrement(int voice, int slot) const noexcept {
    return bank_.SlotPhaseIncrement(voice, slot);
}
bool OrvaneVoice::ExciterHasExcitationPointer(int voice) const noexcept {
    return bank_.HasExcitationPointer(voice);
}
int OrvaneVoice::ExciterSlotKind(int voice, int slot) const noexcept { return bank_.SlotKind(voice, slot); }
float OrvaneVoice::ExciterSlotParam(int voice, int slot, int which) const noexcept {
    return bank_.SlotParam(voice, slot, which);
}

} // namespace Orvane
