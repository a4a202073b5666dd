#pragma once
// Resonator part: turns a block of excitation into stereo resonance with up to four voices of one
// model (modal bank, sympathetic strings free or chord-quantized, dispersive string dry or with
// reverb, FM voice). It picks the voice for each strike, tracks the played pitch, filters each
// voice's excitation, mixes the voices and limits the result.
#include <array>
#include <cstddef>
#include <cstdint>

#include "dspkit/CosineOscillator.h"
#include "dspkit/Svf.h"
#include "reson/ChordTables.h"
#include "reson/FMVoice.h"
#include "reson/Limiter.h"
#include "reson/NoteFilter.h"
#include "reson/Patch.h"
#include "reson/Plucker.h"
#include "reson/Resonator.h"
#include "reson/Reverb.h"
#include "reson/StrikeState.h"
#include "reson/String.h"

namespace reson {

class Part {
public:
    enum Model : int32_t {
        kModal = 0,
        kSympatheticStrings = 1,
        kString = 2,
        kFmVoice = 3,
        kSympatheticStringsQuantized = 4,
        kStringAndReverb = 5,
    };
    static constexpr int32_t kNumModels = 6;
    static constexpr int32_t kMaxPolyphony = kMaxPartPolyphony;
    static constexpr int32_t kNumStrings = kStringsPerPart;
    // Largest block one step renders; longer blocks are cut into steps of this size.
    static constexpr std::size_t kMaxBlockSize = 24;

    // reverbMemory: Reverb::kMemorySize samples shared with the string synth; may be null (no reverb).
    void Init(uint16_t* reverbMemory) noexcept;

    // 1..4. Voices added keep sounding near voice 0's note; nothing already ringing is rebuilt.
    void SetPolyphony(int32_t polyphony) noexcept;
    void SetModel(int32_t model) noexcept;
    // The next block rebuilds every voice (the owner asks for this on each model change it makes).
    void RequestFullReconfiguration() noexcept { fullReconfigure_ = dirty_ = true; }
    void SetBypass(bool bypass) noexcept { bypass_ = bypass; }
    // Voices step together in vector lanes: the sympathetic strings at every polyphony (four strings
    // to a vector), from two voices on the dispersive strings and FM voices (spare lanes idle) and the
    // modal voices' excitation filters (on by default; the output is the same either way, which tests
    // compare).
    void SetVoicesTogether(bool together) noexcept { voicesTogether_ = together; }
    // 1 extended, 2 voiced, anything else classic.
    void SetChordTable(int32_t table) noexcept { chordTable_ = table; }
    // The part keeps the pointer, not a copy; the caller keeps the rungs alive while it is set.
    void SetTranspositionLadder(const float* rungs, int32_t count) noexcept;

    int32_t num_chords_in_table() const noexcept { return num_chords_for(chordTable_, polyphony_); }
    static int32_t num_chords_for(int32_t table, int32_t polyphony) noexcept;

    // n samples of excitation in, n samples to each output. excitation is null or four pointers,
    // each null or n samples added to that voice's own excitation.
    void Process(const StrikeState& state, const Patch& patch, const float* in, float* out, float* aux,
                 std::size_t n, const float* const* excitation = nullptr) noexcept;

    // Steps of Process, public for the owner and for inspection.
    void ConfigureResonators() noexcept;
    // Notes of the `count` strings of a voice: free sympathetic strings (parameter < 2) placed by the
    // structure, or chord `parameter - 2` of the selected table, snapped to the ladder when one is set.
    void ComputeSympatheticStringsNotes(float tonic, float note, float parameter, float* notes,
                                        std::size_t count) const noexcept;
    // State-variable filter whose output morphs low-pass (mode 0) to band-pass (0.5) to high-pass (1).
    static void ProcessExcitationFilterMode(dspkit::Svf& filter, float mode, float* buffer,
                                            std::size_t n) noexcept;

    int32_t polyphony() const noexcept { return polyphony_; }
    int32_t model() const noexcept { return model_; }
    int32_t activeVoice() const noexcept { return activeVoice_; }
    int32_t chordTable() const noexcept { return chordTable_; }
    bool dirty() const noexcept { return dirty_; }
    float note(int32_t voice) const noexcept { return notes_[static_cast<std::size_t>(voice)]; }
    const NoteFilter& noteFilter() const noexcept { return noteFilter_; }
    const Resonator& resonator(int32_t voice) const noexcept {
        return resonators_[static_cast<std::size_t>(voice)];
    }
    const String& string(int32_t index) const noexcept { return strings_[static_cast<std::size_t>(index)]; }
    const dspkit::Svf& excitationFilter(int32_t voice) const noexcept {
        return excitationFilters_[static_cast<std::size_t>(voice)];
    }
    const Limiter& limiter() const noexcept { return limiter_; }

private:
    struct DcBlocker {
        float x = 0.0f;
        float y = 0.0f;
    };

    void ProcessStep(const StrikeState& state, const Patch& patch, const float* in, float* out, float* aux,
                     std::size_t n, const float* const* excitation, std::size_t offset) noexcept;
    void SelectVoice(bool strum) noexcept;
    // The voice's input buffer holding the part's input (active voice only) plus its own
    // excitation, if it has one.
    float* GatherVoiceInput(int32_t voice, const float* in, const float* own, std::size_t n) noexcept;
    // Sets the voice's excitation filter; returns its cutoff in cycles per sample.
    float ConfigureExcitationFilter(int32_t voice, const StrikeState& state, const Patch& patch,
                                    float frequency, bool ownExcitation) noexcept;
    void RenderModalVoice(int32_t voice, const StrikeState& state, const Patch& patch, float frequency,
                          float cutoff, std::size_t n, float mode) noexcept;
    // Every modal voice of a part of two or more: excitations filtered together, then each resonator.
    void RenderModalVoicesTogether(const StrikeState& state, const Patch& patch, const float* in, float* out,
                                   float* aux, std::size_t n, const float* const* excitation,
                                   std::size_t offset, float mode) noexcept;
    // Every single-string voice of a part of two or more: excitations filtered together, then each
    // voice's pluck, DC blocker and string in voice order (the plucks and dispersive strings draw
    // from the shared random sequence in the one-by-one order).
    void RenderStringVoicesTogether(const StrikeState& state, const Patch& patch, const float* in, float* out,
                                    float* aux, std::size_t n, const float* const* excitation,
                                    std::size_t offset, float mode) noexcept;
    // The single-string voices' plucks, DC blockers and dispersive strings in vector lanes, when
    // every string runs at the output rate; returns false (having done nothing) otherwise.
    bool RenderDispersiveStringsInLanes(
        const StrikeState& state, const Patch& patch, float* out, float* aux, std::size_t n,
        const std::array<float, kMaxPolyphony>& frequencies, const std::array<float, kMaxPolyphony>& cutoffs,
        const std::array<std::size_t, kMaxPolyphony>& stringCounts,
        const std::array<std::array<const float*, kNumStrings>, kMaxPolyphony>& stringInputs) noexcept;
    // Whether a single-string voice's string rests and its input (the excitation filtered so far,
    // before the pluck and the DC blocker) is sure to stay silent through the rest of this step.
    bool StringVoiceStaysSilent(int32_t voice, const StrikeState& state, const float* input,
                                std::size_t n) const noexcept;
    // The FM voices in vector lanes (FMVoice::ProcessFour), mixed as the one-by-one loop mixes them.
    void RenderFMVoicesTogether(const StrikeState& state, const Patch& patch, const float* in, float* out,
                                float* aux, std::size_t n, const float* const* excitation,
                                std::size_t offset) noexcept;
    void ConfigureFMVoice(int32_t voice, const StrikeState& state, const Patch& patch,
                          float frequency) noexcept;
    void RenderFMVoice(int32_t voice, const StrikeState& state, const Patch& patch, float frequency,
                       std::size_t n) noexcept;
    void RenderStringVoice(int32_t voice, const StrikeState& state, const Patch& patch, float frequency,
                           float cutoff, std::size_t n, float mode) noexcept;
    // A string voice's string targets (with the glide) and the gain of its excitation `input`.
    // Returns the voice's number of strings.
    std::size_t StringVoiceTargets(int32_t voice, const StrikeState& state, const Patch& patch,
                                   float frequency, std::size_t n, float* input, float* targets) noexcept;
    // Adds the voice's own pluck to `input` (with the internal exciter), triggering it on a strike.
    void PluckStringVoice(int32_t voice, const StrikeState& state, const Patch& patch, float frequency,
                          float cutoff, std::size_t n, float* input) noexcept;
    void BlockDc(int32_t voice, float* input, std::size_t n) noexcept;
    // The four voices' excitation filters and DC blockers on voiceInputs_, in vector lanes, each lane
    // as the one-voice code computes it. A lane whose flag is false keeps its filter and samples.
    void FilterFourExcitations(float mode, std::size_t n,
                               const std::array<bool, kMaxPolyphony>& lanes = {true, true, true,
                                                                               true}) noexcept;
    void BlockFourDcs(std::size_t n, const std::array<bool, kMaxPolyphony>& lanes) noexcept;
    // The low-pass of the voices' plucks on voicePlucks_, in lanes.
    void LowPassFourPlucks(std::size_t n, const std::array<bool, kMaxPolyphony>& lanes) noexcept;
    // Lanes of the voices the polyphony uses.
    std::array<bool, kMaxPolyphony> PlayingLanes() const noexcept;
    // Adds a voice's two pickups to the part's output as the one-by-one loop does: both sides as
    // they are for a single voice, else alternating sides with the pickups' difference.
    void MixVoice(int32_t voice, const float* voiceOut, const float* voiceAux, float* out, float* aux,
                  std::size_t n) const noexcept;
    // A string voice's excitation before its strings: string targets, gain, filter, pluck and DC
    // blocker applied to `input`. Returns the voice's number of strings.
    std::size_t PrepareStringVoice(int32_t voice, const StrikeState& state, const Patch& patch,
                                   float frequency, float cutoff, std::size_t n, float mode, float* input,
                                   float* targets) noexcept;
    // Gives string k of the voice its settings for this step; returns the input it plays.
    const float* ConfigureString(int32_t voice, std::size_t k, std::size_t stringCount,
                                 const StrikeState& state, const Patch& patch, const float* targets,
                                 const float* input, const float* sympatheticInput) noexcept;
    // The sympathetic-string voices with their strings stepped four at a time (every voice's first
    // string, then the strings it feeds); the same output as rendering the voices one by one.
    void RenderSympatheticVoicesTogether(const StrikeState& state, const Patch& patch, const float* in,
                                         float* out, float* aux, std::size_t n,
                                         const float* const* excitation, std::size_t offset,
                                         float mode) noexcept;
    void GlideStrings(int32_t voice, float structure, std::size_t stringCount, float* targets,
                      std::size_t n) noexcept;
    void ApplyReverb(const Patch& patch, float* out, float* aux, std::size_t n) noexcept;

    bool bypass_ = false;
    bool dirty_ = true;
    bool fullReconfigure_ = true;
    int32_t configuredVoices_ = 0;
    int32_t model_ = kModal;
    int32_t activeVoice_ = 0;
    int32_t stepCounter_ = 0;
    int32_t polyphony_ = 1;

    std::array<float, kNumStrings> glideFrequency_{};
    std::array<bool, kNumStrings> glideActive_{};
    std::array<float, kMaxPolyphony> previousStructure_{};

    std::array<Resonator, kMaxPolyphony> resonators_{};
    std::array<String, kNumStrings> strings_{};
    std::array<dspkit::CosineOscillator, kNumStrings> stringLfos_{};
    std::array<FMVoice, kMaxPolyphony> fmVoices_{};

    std::array<dspkit::Svf, kMaxPolyphony> excitationFilters_{};
    std::array<DcBlocker, kMaxPolyphony> dcBlockers_{};
    std::array<Plucker, kMaxPolyphony> pluckers_{};

    std::array<float, kMaxPolyphony> notes_{};
    NoteFilter noteFilter_{};

    std::array<float, kMaxBlockSize> resonatorInput_{};
    // Per-voice buffers of the four-at-a-time paths.
    bool voicesTogether_ = true;
    std::array<std::array<float, kMaxBlockSize>, kMaxPolyphony> voiceInputs_{};
    std::array<std::array<float, kMaxBlockSize>, kMaxPolyphony> voiceSympatheticInputs_{};
    std::array<std::array<float, kMaxBlockSize>, kMaxPolyphony> voiceOuts_{};
    std::array<std::array<float, kMaxBlockSize>, kMaxPolyphony> voicePlucks_{};
    std::array<std::array<float, kMaxBlockSize>, kMaxPolyphony> voiceAuxes_{};
    std::array<std::array<float, kNumStrings>, kMaxPolyphony> voiceTargets_{};
    std::array<std::array<float, kMaxBlockSize>, kMaxPolyphony> voiceDraws_{};
    std::array<float, kMaxBlockSize> sympatheticInput_{};
    std::array<float, kMaxBlockSize> noiseBurst_{};
    std::array<float, kMaxBlockSize> outBuffer_{};
    std::array<float, kMaxBlockSize> auxBuffer_{};
    // Lanes no voice uses: strings and an FM voice that are never set, fed silence and never heard.
    // At rest and fed silence the strings stay silent, so one of each serves every spare lane.
    String spareString_{};
    String spareDispersiveString_{};
    FMVoice spareFmVoice_{};
    std::array<float, kMaxBlockSize> silence_{};
    std::array<float, kMaxBlockSize> spareOut_{};
    std::array<float, kMaxBlockSize> spareAux_{};
    // Where the lanes of voices the polyphony leaves out write their samples.
    std::array<float, kMaxBlockSize> laneScratch_{};

    Reverb reverb_{};
    bool hasReverbMemory_ = false;
    Limiter limiter_{};

    const float* transpositionLadder_ = nullptr;
    int32_t ladderCount_ = 0;
    int32_t chordTable_ = 0;
};

} // namespace reson
