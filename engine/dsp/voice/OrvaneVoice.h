#pragma once
// Resonator voice: one playable resonator. It takes a block of excitation audio and notes and
// renders a stereo block through either the modal/string resonator part (models 0..5) or the
// string synth part (models 6..11), excited by the voice's own classic exciters, a struck/blown
// exciter, the part's internal exciter and a per-voice enveloped exciter bank.
//
// Threads: Render, NoteOn and NoteOff run on the audio thread. The setters may be called from a
// control thread while it renders: they store relaxed atomics read at the next 24-frame step, and
// anything that must change processor state (model, polyphony, chord table, ladder, the exciter
// bank's envelope, mix and timing) is handed over and applied at the start of the next Render.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "dspkit/Random.h"
#include "dspkit/Relaxed.h"
#include "exciters/ExciterFrontEndBank.h"
#include "reson/EnsemblePart.h"
#include "reson/Exciter.h"
#include "reson/Part.h"
#include "reson/Patch.h"
#include "reson/Reverb.h"
#include "reson/StrikeState.h"
#include "voice/ClassicExciters.h"
#include "voice/NoteEventQueue.h"

namespace Orvane {

class OrvaneVoice {
public:
    // Models 0..5 run the resonator part, 6..11 the string synth part with effect model - 6.
    static constexpr int kNumModels = 12;
    static constexpr int kFirstStringSynthModel = 6;
    // Exciter modes: 0 classic, 1..5 struck/blown exciter model mode - 1, 6 external, 7 morph,
    // 8 sample-and-hold, 9 external voice (6..9 are driven by the engine through the bank).
    static constexpr int kNumExciterModes = 10;
    static constexpr int kMaxPolyphony = 4;
    // Every part computes as if it ran at this rate; notes and filter frequencies are rescaled.
    static constexpr float kLibraryRate = 48000.0f;
    static constexpr std::size_t kStepSize = 24;

    OrvaneVoice() noexcept;
    OrvaneVoice(const OrvaneVoice&) = delete;
    OrvaneVoice& operator=(const OrvaneVoice&) = delete;

    // Prepares for a sample rate (zero, negative or non-finite rates run as 48 kHz).
    void Init(float sampleRate) noexcept;

    // Renders n frames. in may be null (silence). Does nothing when an output is null; with n = 0 it
    // only applies a pending model and polyphony. A model handed over while the voice sounds is
    // rebuilt after a 5 ms fade-out of the old one; notes wait for it meanwhile.
    //
    // The voice steps its controls, events and resonators on its own grid of 24-frame steps, whatever
    // n is: input is gathered until a step is complete, and the step's output is played while the
    // next step's input arrives. The output is therefore the same for any way of cutting the frames
    // into calls, and lags the input by exactly kLatencyFrames.
    void Render(const float* in, float* outLeft, float* outRight, std::size_t n) noexcept;
    static constexpr std::size_t kLatencyFrames = kStepSize;

    // True while the resonators rest: no input, no exciter and the output below -150 dBFS for a
    // while, so the steps skip the resonator part (its state is kept as it is).
    bool Resting() const noexcept { return quietSteps_ >= restAfterSteps_; }

    // velocity 0..127 (raised to at least 0.2 after scaling); note 0..127.
    void NoteOn(float note, int velocity) noexcept;
    void NoteOn(int note, int velocity) noexcept;
    void NoteOff(int note) noexcept;

    // Chords of the part's current chord table at its current polyphony.
    int NumChords() const noexcept;

    // The pitch the voice plays (MIDI note, fractional): its note with the frequency offset and the
    // transposition control's offset, before any change for the sample rate.
    float PlayedPitch() const noexcept { return note_ + frequencyOffset_ + FmOffset(); }

    float NextWhiteNoiseSample() noexcept { return classic_.NextWhiteNoiseSample(); }
    float NextNoiseSample(float coefficient) noexcept { return classic_.NextNoiseSample(coefficient); }

    // Setters: clamped plain stores that take effect at the next 24-frame step.
    void SetNote(float note) noexcept;
    void SetStructure(float value) noexcept;
    void SetBrightness(float value) noexcept;
    void SetDamping(float value) noexcept;
    void SetPosition(float value) noexcept;
    // Negative: automatic. Else 20..21000 Hz.
    void SetExcitationCutoffHz(float hz) noexcept;
    // Negative: automatic. Else at most 1.
    void SetExcitationResonance(float value) noexcept;
    void SetExcitationMode(float value) noexcept;
    void SetExcitationKeyTrack(float value) noexcept;
    // 0..11; taken at the start of the next Render. A later call replaces an earlier one.
    void SetModel(int model) noexcept;
    void SetLevel(float level) noexcept;
    // 4 or more -> 4, exactly 2 -> 2, anything else -> 1; taken at the start of the next Render.
    void SetPolyphony(int polyphony) noexcept;
    void SetChord(int chord) noexcept;
    // 1 extended, 2 voiced, any other value classic.
    void SetChordTable(int table) noexcept;
    // The voice keeps the pointer, not a copy: the caller keeps the rungs alive and unchanged.
    void SetTranspositionLadder(const float* rungs, int count) noexcept;
    // 0..1; transposes every resonator voice by fm * 96 - 48 semitones.
    void SetFM(float fm) noexcept;
    void SetFriction(float amount) noexcept { classic_.SetFriction(amount); }
    void SetImpactHardness(float hardness) noexcept { classic_.SetImpactHardness(hardness); }
    void SetStructureEnvelope(float amount) noexcept;
    void SetInternalExciter(bool enabled) noexcept { internalExciter_ = enabled; }
    void SetVelocityToBrightness(bool enabled) noexcept { velocityToBrightness_ = enabled; }
    // Semitones added to the note.
    void SetFrequencyOffset(float semitones) noexcept { frequencyOffset_ = semitones; }
    void SetExciterMode(int mode) noexcept;
    void SetExciterTimbre(float value) noexcept;
    void SetExciterParameter(float value) noexcept;

    // Exciter bank: voice 0..3 (negative: all), slot 0 = A, 1 = B (negative: both, where allowed).
    void SetExciterSlotKind(int voice, int slot, int kind) noexcept;
    void SetExciterSlotBKind(int kind) noexcept;
    void SetExciterWave(int slot, float value) noexcept;
    void SetExciterPulseWidth(int slot, float value) noexcept;
    void SetExciterRate(int slot, float value) noexcept;
    void SetExciterStepSmoothing(int slot, float value) noexcept;
    // Seconds, except sustain (0..1).
    void SetExciterEnvelope(float attack, float decay, float sustain, float release) noexcept;
    // Seconds, 0..2.
    void SetExciterOnsetDelay(float seconds) noexcept;
    // Seconds, 0..0.5: extra onset delay per step of a strum.
    void SetExciterSpread(float seconds) noexcept;
    void SetExciterMix(int voice, float mix) noexcept;

    // Read-outs for tests; out-of-range indices give the neutral value.
    bool ExciterEnvelopeIsIdle(int voice) const noexcept;
    int ExciterOnsetDelaySamples(int voice) const noexcept;
    // The note slot A of that bank voice is tuned to (library framing).
    float ExciterGatedNote(int voice) const noexcept;
    float ExciterSlotPhaseIncrement(int voice, int slot) const noexcept;
    bool ExciterHasExcitationPointer(int voice) const noexcept;
    int ExciterSlotKind(int voice, int slot) const noexcept;
    // which: 0 wave, 1 pulse width, 2 rate, 3 step smoothing.
    float ExciterSlotParam(int voice, int slot, int which) const noexcept;
    // The internal-exciter flag handed to the resonator part in the last step.
    bool ExciterLastInternalExciter() const noexcept { return lastInternalExciter_; }

private:
    // Takes a handed-over model: at once when the voice is silent, else after a short fade-out.
    void TakePendingModel(bool mayFade) noexcept;
    void ApplyModel(int32_t model) noexcept;
    // The model change's fade-out over one step's output; rebuilds once it has reached silence.
    void FadeForModelChange(float* outLeft, float* outRight, std::size_t n) noexcept;
    void ApplyPendingPolyphony() noexcept;
    // The part forgets its chord table and ladder when re-initialised; the voice owns them.
    void RestorePartSettings() noexcept;
    void ApplyPartSettingChanges() noexcept;
    void ReleaseBankVoicesFrom(int firstVoice) noexcept;

    void RenderStep(const float* in, float* outLeft, float* outRight, std::size_t n) noexcept;
    // Counts quiet steps; true when this step may skip the resonators.
    bool UpdateRest(bool inputSilent, bool noteOn) noexcept;
    void UpdatePatch() noexcept;
    bool TakeEvent() noexcept; // true on a note-on
    void RenderExciter(bool noteOn, std::size_t n) noexcept;
    reson::StrikeState MakeStrikeState(bool noteOn) const noexcept;
    // Starts the bank voice the part just struck, staggered by its place in the strum.
    void StartBankVoice() noexcept;
    float FmOffset() const noexcept { return fm_ * 96.0f - 48.0f; }

    float sampleRate_ = kLibraryRate;
    // 12 * log2(48000 / rate) and 48000 / rate: what turns host-rate notes and filter frequencies into
    // the library's framing.
    float transposition_ = 0.0f;
    float frequencyScale_ = 1.0f;
    int32_t strumWindowSamples_ = 2400; // 50 ms: notes closer than this stagger as one strum

    template <typename T> using Relaxed = dspkit::Relaxed<T>;

    Relaxed<float> note_{48.0f};
    Relaxed<float> level_{0.8f};
    float velocity_ = 1.0f;
    Relaxed<float> structureEnvelopeAmount_{0.0f};
    bool gate_ = false;
    int32_t currentNote_ = 48;

    ClassicExciters classic_{};
    float structureEnvelope_ = 0.0f;

    std::array<float, 4> smoothedControls_{0.5f, 0.5f, 0.5f, 0.5f};
    float smoothedCutoffHz_ = -1.0f;
    float smoothingCoefficient_ = 0.06f;

    NoteEventQueue events_{};
    std::array<bool, 128> heldNotes_{};
    int32_t heldCount_ = 0;
    int32_t previousHeldCount_ = 0;
    int32_t strumIndex_ = 0;
    int32_t samplesSinceNoteOn_ = 0;

    reson::Part part_{};
    reson::Patch patch_{};
    // Targets of the smoothed controls: structure, brightness, damping, position.
    Relaxed<float> targets_[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    Relaxed<float> excitationCutoffHz_{-1.0f};
    Relaxed<float> excitationResonance_{-1.0f};
    Relaxed<float> excitationMode_{-1.0f};
    Relaxed<float> excitationKeyTrack_{-1.0f};

    // The step being gathered (input) and the previous step being played (output).
    std::array<float, kStepSize> stepInput_{};
    std::array<float, kStepSize> stepLeft_{};
    std::array<float, kStepSize> stepRight_{};
    std::size_t stepFill_ = 0;
    // The voice's own random sequence (noise of strings, plucks, exciters), drawn from the shared
    // generator once per Init, so other processors' draws never change what the voice plays.
    uint32_t randomState_ = dspkit::Random::kInitialState;
    // Consecutive steps without input or exciter and with output below the rest level.
    int32_t quietSteps_ = 0;
    int32_t restAfterSteps_ = 200;
    bool exciterQuiet_ = true; // the struck/blown exciter's last step was exact silence

    std::array<float, kStepSize> inputBuffer_{};
    std::array<float, kStepSize> outBuffer_{};
    std::array<float, kStepSize> auxBuffer_{};
    std::array<float, kStepSize> exciterBuffer_{};
    // Shared by the two parts' reverbs; only one part runs at a time.
    std::array<uint16_t, reson::Reverb::kMemorySize> reverbBuffer_{};

    reson::EnsemblePart stringSynth_{};
    bool useStringSynth_ = false;
    Relaxed<int32_t> chord_{0};
    Relaxed<int32_t> chordTable_{0};
    Relaxed<const float*> ladderRungs_{nullptr};
    Relaxed<int32_t> ladderCount_{0};
    // What the part was last given, so a change is applied once on the audio thread.
    int32_t appliedChordTable_ = 0;
    const float* appliedLadderRungs_ = nullptr;
    int32_t appliedLadderCount_ = 0;
    Relaxed<float> fm_{0.0f};
    Relaxed<float> frequencyOffset_{0.0f};
    Relaxed<bool> internalExciter_{true};
    Relaxed<bool> velocityToBrightness_{false};
    Relaxed<int32_t> exciterMode_{0};
    reson::Exciter exciter_{};
    Relaxed<float> exciterTimbre_{0.5f};
    Relaxed<float> exciterParameter_{0.5f};

    // Exciter-bank controls waiting for the audio thread.
    Relaxed<float> pendingEnvelope_[4] = {0.002f, 0.1f, 1.0f, 0.01f};
    Relaxed<float> pendingMix_[kMaxPolyphony] = {};
    Relaxed<float> pendingOnsetDelay_{0.0f};
    Relaxed<float> pendingSpread_{0.0f};
    std::atomic<uint32_t> pendingBankChanges_{0};
    void ApplyPendingBankControls() noexcept;
    bool previousGate_ = false;
    bool lastInternalExciter_ = false;

    ExciterFrontEndBank bank_{};
    // Written by SetPolyphony, read again when the audio thread rebuilds for a new model.
    std::atomic<int32_t> requestedPolyphony_{1};
    std::atomic<int32_t> pendingPolyphony_{-1};
    std::atomic<int32_t> pendingModel_{-1};
    // A model change under a sounding voice: the old model fades out over modelFadeFrames_ and is
    // rebuilt when silent, so the change never cuts a ringing note with a step. Note events wait
    // for the new model meanwhile.
    int32_t modelAfterFade_ = -1;
    float modelFadeGain_ = 1.0f;
    float modelFadeFrames_ = 240.0f;
    bool lastStepAudible_ = false;
};

} // namespace Orvane
