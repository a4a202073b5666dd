#pragma once
// String synth part: a divide-down string machine. Each strike plays a chord of band-limited square
// and saw oscillators at one, two and four times each note, with an attack/decay envelope per chord
// group, a registration set by the brightness and one of six effects (two formant filters, chorus,
// ensemble, two reverbs). The excitation input passes straight through to both outputs.
#include <array>
#include <cstddef>
#include <cstdint>

#include "dspkit/Svf.h"
#include "reson/ChordEnvelope.h"
#include "reson/Chorus.h"
#include "reson/DivideDownOscillator.h"
#include "reson/Ensemble.h"
#include "reson/Limiter.h"
#include "reson/NoteFilter.h"
#include "reson/Patch.h"
#include "reson/Reverb.h"
#include "reson/StrikeState.h"

namespace reson {

class EnsemblePart {
public:
    enum Effect : int32_t {
        kFormant = 0,
        kChorus = 1,
        kReverb = 2,
        kFormant2 = 3,
        kEnsemble = 4,
        kReverb2 = 5,
    };
    static constexpr int32_t kNumEffects = 6;
    static constexpr int32_t kMaxPolyphony = 4;
    static constexpr int32_t kNumVoices = 12;
    static constexpr int32_t kOscillatorsPerVoice = 3;
    static constexpr int32_t kNumChords = 11;

    // Envelope flags of a chord group for one block.
    enum GroupFlag : uint8_t { kRisingEdge = 1, kFallingEdge = 2, kGate = 4 };

    // memory: Reverb::kMemorySize samples shared with the resonator part; cleared here. May be null
    // (the effects that need memory are then skipped).
    void Init(uint16_t* memory) noexcept;

    // 1..4 chord groups. New groups start just above group 0's note.
    void SetPolyphony(int32_t polyphony) noexcept;
    // 0..5. Moving between the delay-based families (formants, chorus/ensemble, reverbs) wipes the
    // shared memory once, so no stale echo of one effect plays through another.
    void SetEffect(int32_t effect) noexcept;

    // The six component amplitudes for a registration 0..1, normalised to sum to gain.
    static void ComputeRegistration(float gain, float registration, float* amplitudes) noexcept;
    // Steps the four group envelopes with their flags; values get each group's level (drone included).
    void ProcessEnvelopes(float shape, const uint8_t* flags, float* values) noexcept;
    // Three band-pass formants of the vowel (0..1 across five vowels), panned across the outputs.
    void ProcessFormantFilter(float vowel, float shift, float resonance, float* out, float* aux,
                              std::size_t n) noexcept;

    void Process(const StrikeState& state, const Patch& patch, const float* in, float* out, float* aux,
                 std::size_t n) noexcept;

    int32_t polyphony() const noexcept { return polyphony_; }
    int32_t effect() const noexcept { return effect_; }
    int32_t activeGroup() const noexcept { return activeGroup_; }
    bool clearEffectsPending() const noexcept { return clearEffects_; }
    float groupTonic(int32_t group) const noexcept { return groups_[static_cast<std::size_t>(group)].tonic; }
    int32_t groupChord(int32_t group) const noexcept {
        return groups_[static_cast<std::size_t>(group)].chord;
    }
    // Level of each group in the last block, drone included.
    float groupLevel(int32_t group) const noexcept { return groupLevels_[static_cast<std::size_t>(group)]; }
    const NoteFilter& noteFilter() const noexcept { return noteFilter_; }

private:
    struct ChordGroup {
        float tonic = 69.0f;
        int32_t chord = 0;
        ChordEnvelope envelope{};
    };
    using Voice = std::array<DivideDownOscillator, kOscillatorsPerVoice>;

    void TrackNote(const StrikeState& state, uint8_t* flags) noexcept;
    void RenderChords(const StrikeState& state, const Patch& patch, float* out, float* aux,
                      std::size_t n) noexcept;
    void ApplyEffect(float position, float* out, float* aux, std::size_t n) noexcept;

    static constexpr std::size_t kMaxOscillators = kNumVoices * kOscillatorsPerVoice;
    // Samples the oscillators render together at most (the owner's steps are this long).
    static constexpr std::size_t kRenderStep = 24;

    std::array<Voice, kNumVoices> voices_{};
    std::array<std::array<float, kRenderStep>, kMaxOscillators> oscillatorOuts_{};
    std::array<ChordGroup, kMaxPolyphony> groups_{};
    std::array<float, kMaxPolyphony> groupLevels_{};
    std::array<dspkit::Svf, 3> formantFilters_{};
    Chorus chorus_{};
    Ensemble ensemble_{};
    Reverb reverb_{};
    bool hasMemory_ = false;
    Limiter limiter_{};
    int32_t activeGroup_ = 0;
    int32_t polyphony_ = 1;
    int32_t acquisitionDelay_ = 0;
    int32_t effect_ = kEnsemble;
    bool clearEffects_ = false;
    NoteFilter noteFilter_{};
};

} // namespace reson
