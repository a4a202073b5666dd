#pragma once
// The exciter front ends of one resonator part: one per resonator voice, each with its own
// two-slot source and envelope. The resonator voice starts a front end on each note-on, releases
// them on note-offs and hands the per-voice buffers to the part, which adds each to the excitation
// of the matching resonator voice. Audio thread only; the setters are plain stores made between
// renders. Nothing allocates: every buffer is a member.
#include <array>
#include <cstddef>
#include <cstdint>

#include "exciters/ExciterEnvelope.h"
#include "exciters/ExciterFrontEnd.h"

namespace Orvane {

class ExciterFrontEndBank {
public:
    static constexpr int32_t kVoices = 4;
    static constexpr std::size_t kMaxBlock = ExciterFrontEnd::kMaxBlock;
    static constexpr float kMaxOnsetDelay = 2.0f; // seconds
    static constexpr float kMaxSpread = 0.5f;     // seconds

    ExciterFrontEndBank() noexcept;

    // Gives every slot and envelope the rate (48 kHz when not usable) and returns all voices to idle.
    void SetSampleRate(float sampleRate) noexcept;
    // Clamped and stored in all four envelopes; running envelopes continue from their level.
    void SetEnvelopeParams(const ExciterEnvelopeParams& params) noexcept;

    // Addressing: voice < 0 means all four, 0..3 one, anything else none; slot 0 is A, 1 is B.
    void SetMix(int32_t voice, float mix) noexcept;
    // Changing the kind of an empty voice that holds no note also resets it (a fresh chain starts
    // silent instead of inheriting a stale envelope). slot outside 0..1: nothing.
    void SetSlotKind(int32_t voice, int32_t slot, int32_t kind) noexcept;
    // Source controls for all four voices: slot < 0 both slots, 0 or 1 that slot, 2 or more nothing.
    // Values are clamped to 0..1; non-finite ones store 0 (pulse width: 1).
    void SetWave(int32_t slot, float value) noexcept;
    void SetPulseWidth(int32_t slot, float value) noexcept;
    void SetRate(int32_t slot, float value) noexcept;
    void SetStepSmoothing(int32_t slot, float value) noexcept;

    // Read by the resonator voice when it starts a front end (NaN counts as the maximum).
    void SetOnsetDelay(float seconds) noexcept;
    void SetSpread(float seconds) noexcept;
    float onsetDelay() const noexcept { return onsetDelay_; }
    float spread() const noexcept { return spread_; }
    // Onset of the strumStep-th note of a strum: the onset delay plus up to three spreads, 0..2 s.
    float StrumOnsetDelay(int32_t strumStep) const noexcept;

    // Starts front end `voice` for a note: slots tuned to `note` (48 kHz framing), envelope after
    // delaySeconds (clamped to 0..2 s), peak latch cleared; `gatedNote` is what NoteOff matches.
    void StartVoice(int32_t voice, int32_t gatedNote, float note, float velocity,
                    float delaySeconds) noexcept;
    // Releases every voice gated by `note` (a negative note matches none) and clears its gate.
    void NoteOff(int32_t note) noexcept;
    // Releases one voice (or all for voice < 0) and clears its gate.
    void ReleaseVoice(int32_t voice) noexcept;
    void ReleaseAll() noexcept { ReleaseVoice(-1); }
    // Every slot inactive, every envelope idle, no gates, no buffers.
    void ResetVoices() noexcept;

    // The resonator voice's input for the external-voice kind, for one render; clear with (nullptr, 0).
    void SetExternalSource(const float* samples, std::size_t count) noexcept;
    // Some slot of some voice plays the external voice.
    bool UsesExternalVoice() const noexcept;

    // Renders n (at most 24) samples for every voice that is sounding and has a source. Returns the
    // four per-voice pointers (null for silent voices), or null when no voice rendered.
    const float* const* Render(std::size_t n) noexcept;

    // Read-outs; out-of-range indices give the neutral value.
    bool EnvelopeIsIdle(int32_t voice) const noexcept;
    // True when Render would produce no excitation at all: no voice both sounds and has a source.
    bool Silent() const noexcept;
    int32_t OnsetDelaySamples(int32_t voice) const noexcept;
    int32_t GatedNote(int32_t voice) const noexcept;
    float SlotNote(int32_t voice) const noexcept; // the note slot A is tuned to
    float SlotPhaseIncrement(int32_t voice, int32_t slot) const noexcept;
    int32_t SlotKind(int32_t voice, int32_t slot) const noexcept;
    // which: 0 wave, 1 pulse width, 2 rate, 3 step smoothing.
    float SlotParam(int32_t voice, int32_t slot, int32_t which) const noexcept;
    bool HasExcitationPointer(int32_t voice) const noexcept;
    const ExciterFrontEnd& frontEnd(int32_t voice) const noexcept { return voices_[Index(voice)]; }
    const float* excitationBuffer(int32_t voice) const noexcept {
        return excitationBuffers_[Index(voice)].data();
    }

private:
    static bool ValidVoice(int32_t voice) noexcept { return voice >= 0 && voice < kVoices; }
    static bool ValidSlot(int32_t slot) noexcept { return slot == 0 || slot == 1; }
    static std::size_t Index(int32_t voice) noexcept { return static_cast<std::size_t>(voice) % kVoices; }
    template <typename Setter> void ForSlots(int32_t slot, Setter setter) noexcept;

    std::array<ExciterFrontEnd, kVoices> voices_{};
    std::array<std::array<float, kMaxBlock>, kVoices> excitationBuffers_{};
    std::array<const float*, kVoices> excitationPointers_{};
    float onsetDelay_ = 0.0f;
    float spread_ = 0.0f;
    std::array<int32_t, kVoices> gatedNote_{};
};

} // namespace Orvane
