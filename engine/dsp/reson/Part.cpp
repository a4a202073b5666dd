/*
 * Renders blocks of sound for up to four voices under one chosen model: modal resonators, strings,
 * strings with reverb, or FM. Process cuts a block into steps; ProcessStep applies pending
 * changes, tracks the pitch, picks the struck voice, renders, and ends with reverb and limiter.
 * Voices render either one by one through shared buffers or together in four lanes through rows of
 * their own, and the lane routes keep the one-by-one order where voices draw from a shared random
 * sequence. Init comes first; a change of model or polyphony is carried out by the next step that
 * renders.
 */
#include "reson/Part.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "dspkit/FourSamples.h"
#include "dspkit/Math.h"
#include "dspkit/Tables.h"
#include "dspkit/Tangent.h"
#include "reson/PartTables.h"
#include "reson/Rates.h"

namespace reson {
namespace {

constexpr float kLowestCutoff = 20.0f / kFrameRate;
constexpr float kHighestCutoff = 0.499f;
constexpr float kHighestCutoffHz = 21000.0f;
// Voices without their own excitation keep their filter nearly shut so they only ring.
constexpr float kIdleVoiceCutoff = 10.0f / kFrameRate;
constexpr float kFifth = 7.01955f; // a just fifth in semitones
// The string LFOs advance once per step of kMaxBlockSize samples.
constexpr float kLfoStepsPerSecond = kFrameRate / static_cast<float>(Part::kMaxBlockSize);

// Sample-wise loops over the part's rows, four samples per vector (the plain loops are not
// vectorised at this optimisation level); every sample takes the same operations.
using Four = dspkit::Float4;
using dspkit::LoadFour;
using dspkit::StoreFour;

// side[i] += a[i] - b[i]
void AddDifference(float* side, const float* a, const float* b, std::size_t n) noexcept {
    // Whole groups of four take the vector loop and the rest the plain one: for n = 10 the first
    // covers samples 0 to 7, the second 8 and 9. No index reaches n, so rows need no padding. The
    // helpers below split their rows the same way.
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) StoreFour(side + i, LoadFour(side + i) + (LoadFour(a + i) - LoadFour(b + i)));
    for (; i < n; ++i) side[i] += a[i] - b[i];
}

// out[i] = (a[i] - b[i]) * scale
void ScaledDifference(float* out, const float* a, const float* b, float scale, std::size_t n) noexcept {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) StoreFour(out + i, (LoadFour(a + i) - LoadFour(b + i)) * scale);
    for (; i < n; ++i) out[i] = (a[i] - b[i]) * scale;
}

// x[i] += y[i]
void Add(float* x, const float* y, std::size_t n) noexcept {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) StoreFour(x + i, LoadFour(x + i) + LoadFour(y + i));
    for (; i < n; ++i) x[i] += y[i];
}

// x[i] = -x[i] (the sign bit flipped, NaN included)
void Negate(float* x, std::size_t n) noexcept {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) StoreFour(x + i, -LoadFour(x + i));
    for (; i < n; ++i) x[i] = -x[i];
}

// x[i] *= gain
void Scale(float* x, float gain, std::size_t n) noexcept {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) StoreFour(x + i, LoadFour(x + i) * gain);
    for (; i < n; ++i) x[i] *= gain;
}

// Pushes u towards 0 or 1 so the free strings linger on consonant intervals.
float Squash(float u) noexcept {
    const auto pow16 = [](float x) {
        x *= x;
        x *= x;
        x *= x;
        return x * x;
    };
    // The halves meet at 0.5 and are flat near the ends: u = 0.25 gives 0.5 * 0.5^16, about
    // 0.000008, and u = 0.75 the mirror image just below 1. Only values close to 0.5 land clearly
    // between two intervals.
    return u < 0.5f ? 0.5f * pow16(2.0f * u) : 1.0f - 0.5f * pow16(2.0f - 2.0f * u);
}

// Maps structure to a signed amount with a dead zone: 0.24 to 0.26 gives 0, structure 0 gives
// about -1 and structure 1 about 1. Each slope starts from 0 at its edge of the zone, so there is
// no jump.
float StringDispersion(float structure) noexcept {
    if (structure < 0.24f) return (structure - 0.24f) * 4.166f;
    if (structure > 0.26f) return (structure - 0.26f) * 1.35135f;
    return 0.0f;
}

} // namespace

// Leaves one voice and the modal model, with a full rebuild due in the first rendered step. A
// non-null reverbMemory must hold at least Reverb::kMemorySize elements and stay alive, as the
// reverb goes on using it; with null the reverb is skipped. The ladder and chord table are reset,
// so they have to be set after this call.
void Part::Init(uint16_t* reverbMemory) noexcept {
    bypass_ = false;
    dirty_ = true;
    fullReconfigure_ = true;
    configuredVoices_ = 0;
    model_ = kModal;
    activeVoice_ = 0;
    stepCounter_ = 0;
    polyphony_ = 1;

    // A negative frequency marks a string not placed yet, so GlideStrings puts it straight on its
    // target. A previous structure of -1 differs from any structure in 0..1, so the first one
    // counts as a change.
    glideFrequency_.fill(-1.0f);
    glideActive_.fill(false);
    previousStructure_.fill(-1.0f);

    for (auto& resonator : resonators_) resonator.Init();
    for (auto& string : strings_) string.Init(false);
    // Dividing by the steps per second gives cycles per step, which fits ConfigureString taking
    // one LFO value per string and step.
    for (std::size_t i = 0; i < stringLfos_.size(); ++i)
        stringLfos_[i].Init(kStringLfoFrequenciesHz[i] / kLfoStepsPerSecond);
    for (auto& voice : fmVoices_) voice.Init();
    for (auto& filter : excitationFilters_) filter.Init();
    dcBlockers_.fill(DcBlocker{});
    for (auto& plucker : pluckers_) plucker.Init();

    notes_.fill(0.0f);
    noteFilter_.Init(0.5f, 0.05f);

    resonatorInput_.fill(0.0f);
    sympatheticInput_.fill(0.0f);
    noiseBurst_.fill(0.0f);
    outBuffer_.fill(0.0f);
    auxBuffer_.fill(0.0f);
    spareString_.Init(false);
    spareDispersiveString_.Init(true);
    spareFmVoice_.Init();
    silence_.fill(0.0f);

    hasReverbMemory_ = reverbMemory != nullptr;
    if (hasReverbMemory_) std::fill(reverbMemory, reverbMemory + Reverb::kMemorySize, uint16_t{0});
    reverb_.Init(reverbMemory);
    limiter_.Init();

    transpositionLadder_ = nullptr;
    ladderCount_ = 0;
    chordTable_ = 0;
}

// Voices added by a rise start near the first voice's note: going from 1 to 4 puts voices 1, 2 and
// 3 at 0.05, 0.10 and 0.15 semitones above it. A fall leaves the notes alone, and
// ConfigureResonators brings back an active voice that is now out of range.
void Part::SetPolyphony(int32_t polyphony) noexcept {
    // Zero or negative voices would divide by zero when the strings are shared out.
    const int32_t newPolyphony = std::clamp(polyphony, 1, kMaxPolyphony);
    for (int32_t i = polyphony_; i < newPolyphony; ++i)
        notes_[static_cast<std::size_t>(i)] = notes_[0] + 0.05f * static_cast<float>(i);
    polyphony_ = newPolyphony;
    dirty_ = true;
}

// The clamp matters because model_ indexes kModelGains. Setting the model already in use returns
// before the dirty mark, so repeated calls do not cut off running plucks.
void Part::SetModel(int32_t model) noexcept {
    const int32_t newModel = std::clamp(model, 0, kNumModels - 1);
    if (newModel == model_) return;
    model_ = newModel;
    dirty_ = true;
}

// Only the pointer is kept, so the rungs must stay alive until another ladder or Init replaces
// them. Null, or a count of zero or less, turns snapping off.
void Part::SetTranspositionLadder(const float* rungs, int32_t count) noexcept {
    transpositionLadder_ = rungs;
    ladderCount_ = rungs != nullptr ? std::max(count, 0) : 0;
}

int32_t Part::num_chords_for(int32_t table, int32_t polyphony) noexcept {
    return ChordSetFor(table, polyphony).count;
}

// Runs at the head of every rendered step but works only when something changed, so a voice is
// never rebuilt in the middle of a step. Whatever it restarts loses its state; the rest keeps
// ringing.
void Part::ConfigureResonators() noexcept {
    if (!dirty_) return;
    // A full rebuild starts every voice afresh; otherwise only voices not started since the last full
    // rebuild are, so a rise in polyphony leaves the ringing voices alone.
    const int32_t firstVoice = fullReconfigure_ ? 0 : configuredVoices_;

    switch (model_) {
        case kModal: {
            // An even number of modes, four fewer than an even share of 64: 60, 28, 16, 12.
            const int32_t resolution = (64 / polyphony_) / 2 * 2 - 4;
            // Voices beyond the current polyphony are restarted too. After a full rebuild with one
            // voice, a rise to three restarts voices 1 to 3 and leaves voice 0 ringing.
            for (int32_t i = firstVoice; i < kMaxPolyphony; ++i)
                resonators_[static_cast<std::size_t>(i)].Init();
            for (auto& resonator : resonators_) resonator.SetResolution(resolution);
            break;
        }
        case kSympatheticStrings:
        case kString:
        case kSympatheticStringsQuantized:
        case kStringAndReverb:
            if (fullReconfigure_) {
                const bool dispersion = model_ == kString || model_ == kStringAndReverb;
                for (auto& string : strings_) string.Init(dispersion);
                for (std::size_t i = 0; i < stringLfos_.size(); ++i)
                    stringLfos_[i].Init(kStringLfoFrequenciesHz[i] / kLfoStepsPerSecond);
                glideFrequency_.fill(-1.0f);
                glideActive_.fill(false);
                previousStructure_.fill(-1.0f);
            }
            for (int32_t i = 0; i < polyphony_; ++i) pluckers_[static_cast<std::size_t>(i)].Init();
            break;
        case kFmVoice:
            for (int32_t i = firstVoice; i < kMaxPolyphony; ++i)
                fmVoices_[static_cast<std::size_t>(i)].Init();
            break;
        default:
            break;
    }

    // The active voice indexes notes_ in this same step, so it has to be in range before
    // SelectVoice runs.
    if (activeVoice_ >= polyphony_) activeVoice_ = 0;
    // Going from three voices to two keeps the mark at three, so a return to three finds voices 0
    // to 2 already started and does not cut them off.
    configuredVoices_ = fullReconfigure_ ? polyphony_ : std::max(configuredVoices_, polyphony_);
    dirty_ = false;
    fullReconfigure_ = false;
}

// Writes notes in semitones by one of two schemes: a parameter of 2 or more picks a chord row, a
// smaller one places free strings along a list of intervals. Both tonic and note arrive with the
// modulation already added, so a bend moves every string alike.
void Part::ComputeSympatheticStringsNotes(float tonic, float note, float parameter, float* notes,
                                          std::size_t count) const noexcept {
    if (parameter >= 2.0f) {
        const ChordSet& chords = ChordSetFor(chordTable_, polyphony_);
        // Clamped as a float first: a huge chord number must not overflow the integer conversion.
        const float lastChord = static_cast<float>(chords.count - 1);
        const int32_t chord = static_cast<int32_t>(dspkit::Clamp(parameter - 2.0f, 0.0f, lastChord));
        const float* row = chords.Row(chord);
        const std::size_t width = std::min(count, static_cast<std::size_t>(chords.width));
        for (std::size_t k = 0; k < width; ++k) {
            const float offset = row[k];
            if (transpositionLadder_ == nullptr || ladderCount_ == 0) {
                notes[k] = offset + note;
                continue;
            }
            // The ladder snaps the whole-semitone part of the chord note and keeps its detune.
            const float whole = dspkit::RoundHalfAway(offset);
            // The nearest rung wins by plain distance, the earlier one on a tie. Nothing is folded
            // into octaves, so an offset beyond the ladder snaps to its end rung. With rungs 0, 2
            // and 4, an offset of 3.05 has the whole part 3, stays on rung 2 and gives note +
            // 2.05.
            float rung = transpositionLadder_[0];
            for (int32_t r = 1; r < ladderCount_; ++r) {
                const float candidate = transpositionLadder_[r];
                if (std::fabs(candidate - whole) < std::fabs(rung - whole)) rung = candidate;
            }
            notes[k] = offset - whole + rung + note;
        }
        return;
    }

    // Free strings: the structure walks up a ladder of consonant intervals, the spare strings double
    // the placed ones slightly detuned.
    const float references[9] = {tonic,         note - 12.0f, note - kFifth,         note,
                                 note + kFifth, note + 12.0f, note + 12.0f + kFifth, note + 24.0f,
                                 note + 24.0f};
    if (count == 0) return;
    // Eight strings give 8 - 3 = 5 placed and 3 doubles; one or two strings are all placed. The
    // guard above is needed because count is unsigned and count - 1 would wrap at zero.
    const std::size_t placed = count - (count - 1) / 2;
    notes[0] = note;
    float q = parameter;
    // Each turn moves q a fifth of the way to 1, so the strings climb in ever smaller steps. With
    // parameter 0.5, q runs 0.5, 0.6, 0.68 and y runs 3.5, 4.2, 4.76: the first string lands
    // midway between the note and its fifth, the second is pulled onto the fifth, the third onto
    // the octave.
    for (std::size_t k = 1; k < placed; ++k) {
        // Held inside the reference list for any parameter; the owner's 0..1 structure never
        // reaches the ends.
        const float y = dspkit::Clamp(q * 7.0f, 0.0f, 7.99f);
        q += (1.0f - q) * 0.2f;
        const int32_t i = static_cast<int32_t>(y);
        const float u = Squash(y - static_cast<float>(i));
        notes[k] = references[i] + (references[i + 1] - references[i]) * u;
    }
    // The doubles start again from string 0: with eight strings, 5, 6 and 7 repeat 0, 1 and 2.
    for (std::size_t k = 0; k + placed < count; ++k)
        notes[k + placed] = notes[k] + kSympatheticDetunes[k % 4];
}

// Filters in place, sweeping from low-pass at mode 0 through band-pass at 0.5 to high-pass at 1.
// ConfigureExcitationFilter must have set the coefficients for this step; the filter's state runs
// on between steps. A NaN mode fails the comparison below and takes the low-pass.
void Part::ProcessExcitationFilterMode(dspkit::Svf& filter, float mode, float* buffer,
                                       std::size_t n) noexcept {
    // Most voices of a part get no excitation most of the time: a filter at rest fed silence
    // stays at rest and outputs silence, so there is nothing to compute.
    if (filter.AtRest() && std::all_of(buffer, buffer + n, [](float x) { return x == 0.0f; })) return;
    if (!(mode > 0.0f)) {
        filter.ProcessLowPass(buffer, n);
        return;
    }
    const float m = std::min(mode, 1.0f);
    // At most two neighbouring responses are mixed and the gains add up to 1: mode 0.25 gives half
    // low and half band, mode 0.75 half band and half high.
    const float lowGain = std::max(0.0f, 1.0f - 2.0f * m);
    const float bandGain = 1.0f - 2.0f * std::fabs(m - 0.5f);
    const float highGain = std::max(0.0f, 2.0f * m - 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const dspkit::Svf::Outputs y = filter.Tick(buffer[i]);
        buffer[i] = y.low * lowGain + y.band * bandGain + y.high * highGain;
    }
}

// in, excitation and any entry of excitation may be null. Excitation rows are handed on whole
// together with the offset, while the other pointers are advanced here, so each row must cover all
// n samples. With n = 0 nothing happens and a strike is not taken.
void Part::Process(const StrikeState& state, const Patch& patch, const float* in, float* out, float* aux,
                   std::size_t n, const float* const* excitation) noexcept {
    // The owner passes at most kMaxBlockSize samples; a longer block is rendered in steps so the
    // fixed buffers are never overrun, with the strike in the first step only.
    StrikeState stepState = state;
    for (std::size_t offset = 0; offset < n; offset += kMaxBlockSize) {
        const std::size_t count = std::min(kMaxBlockSize, n - offset);
        ProcessStep(stepState, patch, in != nullptr ? in + offset : nullptr, out + offset, aux + offset,
                    count, excitation, offset);
        stepState.strum = false;
    }
}

// Must follow noteFilter_.Process: on a strike that call returns before it writes its history, so
// the lagged note read here still belongs to the voice being left. ProcessStep then gives the
// struck pitch to the voice chosen here.
void Part::SelectVoice(bool strum) noexcept {
    if (!strum) return;
    // The voice being left keeps the pitch that had settled before this strike.
    notes_[static_cast<std::size_t>(activeVoice_)] = noteFilter_.LaggedStableNote();
    // Three voices follow a fixed order of eight entries, whose position is kept from strike to
    // strike. Two or four voices go round in turn, and a single voice stays at 0.
    if (polyphony_ > 1 && polyphony_ % 2 == 1) {
        activeVoice_ = kOddPolyphonyOrder[stepCounter_];
        stepCounter_ = (stepCounter_ + 1) % 8;
    } else {
        activeVoice_ = (activeVoice_ + 1) % polyphony_;
    }
}

// Builds a voice's excitation in its own row and returns the row. Only the active voice hears the
// common input; the others start from silence, and each adds its own excitation on top. own must
// already point at this step's samples. The row is overwritten, so this comes before any scaling
// or filtering.
float* Part::GatherVoiceInput(int32_t voice, const float* in, const float* own, std::size_t n) noexcept {
    float* input = voiceInputs_[static_cast<std::size_t>(voice)].data();
    if (voice == activeVoice_ && in != nullptr) {
        std::copy(in, in + n, input);
    } else {
        std::fill(input, input + n, 0.0f);
    }
    if (own != nullptr)
        for (std::size_t i = 0; i < n; ++i) input[i] += own[i];
    return input;
}

// Sets the voice's filter and returns its cutoff in cycles per sample, which callers reuse for the
// strike impulse and the pluck. A negative cutoff or resonance in the patch asks for the automatic
// value, and a negative key tracking means full tracking.
float Part::ConfigureExcitationFilter(int32_t voice, const StrikeState& state, const Patch& patch,
                                      float frequency, bool ownExcitation) noexcept {
    const bool explicitCutoff = patch.excitationCutoffHz >= 0.0f;
    float c;
    if (explicitCutoff) {
        c = patch.excitationCutoffHz < 20.0f
                ? kLowestCutoff
                : std::min(patch.excitationCutoffHz, kHighestCutoffHz) / kFrameRate;
        const float keyTrack =
            patch.excitationKeyTrack >= 0.0f ? std::min(patch.excitationKeyTrack, 1.0f) : 1.0f;
        // At twice kA4, a keyTrack of 1 doubles the cutoff and 0.5 raises it by about 1.41.
        // Tracking can push it past either limit, hence the clamp afterwards.
        if (keyTrack > 0.0f && frequency > 0.0f) c *= std::pow(frequency / kA4, keyTrack);
        c = std::clamp(c, kLowestCutoff, kHighestCutoff);
    } else {
        // Brightness 0.5 becomes b = 0.75. With the internal exciter that is 24 semitones above
        // the note, four times its frequency; otherwise it is 27 semitones below 0.4, about 0.084,
        // whatever the note.
        const float b = patch.brightness * (2.0f - patch.brightness);
        const float automatic = state.internal_exciter
                                    ? frequency * dspkit::SemitonesToRatio((b - 0.5f) * 96.0f)
                                    : 0.4f * dspkit::SemitonesToRatio((b - 1.0f) * 108.0f);
        c = std::min(automatic, kHighestCutoff);
    }

    float q;
    if (patch.excitationResonance >= 0.0f) {
        // Resonance runs exponentially from q = 0.5 at 0 to about 20 at 1, as e^3.6889 is about
        // 40. No branch gives a q below 0.5, so the 1 / q further down stays finite.
        q = 0.5f * std::exp(std::min(patch.excitationResonance, 1.0f) * 3.6889f);
    } else {
        q = state.internal_exciter ? 1.5f : 0.8f;
    }

    // This comes after both branches so that it overrides an explicit cutoff too, and the value
    // returned is the one in force. An idle voice with its own excitation keeps the normal filter.
    if (voice != activeVoice_ && !ownExcitation) c = kIdleVoiceCutoff;
    const float g = explicitCutoff ? dspkit::TanAccurate(c) : dspkit::TanFast(c);
    excitationFilters_[static_cast<std::size_t>(voice)].SetGR(g, 1.0f / q);
    return c;
}

// Takes at most kMaxBlockSize samples, the size of the fixed buffers. The order matters: rebuild,
// note filter, voice choice, which reads the filter's history, and only then the new pitch,
// written to the voice just chosen. The reverb works on the mix of all voices, and the limiter
// comes last so that it also covers the reverb.
void Part::ProcessStep(const StrikeState& state, const Patch& patch, const float* in, float* out, float* aux,
                       std::size_t n, const float* const* excitation, std::size_t offset) noexcept {
    if (bypass_) {
        // Bypass returns before the rebuild and the note filter, so pending changes wait and the
        // pitch tracking stands still until it ends.
        for (std::size_t i = 0; i < n; ++i) out[i] = aux[i] = in != nullptr ? in[i] : 0.0f;
        return;
    }

    ConfigureResonators();
    noteFilter_.Process(state.note, state.strum);
    SelectVoice(state.strum);
    notes_[static_cast<std::size_t>(activeVoice_)] = noteFilter_.filteredNote();
    // The voices add into these rows, so they start from zero. They are wiped before the input is
    // read, so in and the excitation rows must not overlap out or aux.
    std::fill(out, out + n, 0.0f);
    std::fill(aux, aux + n, 0.0f);

    const float mode = patch.excitationMode > 0.0f ? std::min(patch.excitationMode, 1.0f) : 0.0f;
    // Sympathetic strings take the lanes even with one voice, because that voice alone brings
    // several strings. In the other models a voice has just one string, FM voice or excitation
    // filter to offer.
    const bool stringsTogether =
        voicesTogether_ && (model_ == kSympatheticStrings || model_ == kSympatheticStringsQuantized);
    const bool modalTogether = voicesTogether_ && polyphony_ > 1 && model_ == kModal;
    // A single dispersive string or FM voice is cheaper alone than in a vector of mostly spare lanes.
    const bool stringVoicesTogether =
        voicesTogether_ && polyphony_ > 1 && (model_ == kString || model_ == kStringAndReverb);
    const bool fmTogether = voicesTogether_ && polyphony_ > 1 && model_ == kFmVoice;
    // Each condition names different models, so at most one of the four routes runs, and the
    // one-by-one loop is then skipped.
    const bool together = stringsTogether || modalTogether || stringVoicesTogether || fmTogether;
    if (fmTogether) RenderFMVoicesTogether(state, patch, in, out, aux, n, excitation, offset);
    if (stringsTogether)
        RenderSympatheticVoicesTogether(state, patch, in, out, aux, n, excitation, offset, mode);
    if (modalTogether) RenderModalVoicesTogether(state, patch, in, out, aux, n, excitation, offset, mode);
    if (stringVoicesTogether)
        RenderStringVoicesTogether(state, patch, in, out, aux, n, excitation, offset, mode);
    for (int32_t voice = 0; voice < (together ? 0 : polyphony_); ++voice) {
        const std::size_t v = static_cast<std::size_t>(voice);
        const float frequency = NoteToFrequency(notes_[v] + state.tonic + state.fm);
        const float* own =
            excitation != nullptr && excitation[v] != nullptr ? excitation[v] + offset : nullptr;

        const float cutoff = ConfigureExcitationFilter(voice, state, patch, frequency, own != nullptr);

        if (voice == activeVoice_ && in != nullptr) {
            std::copy(in, in + n, resonatorInput_.begin());
        } else {
            std::fill(resonatorInput_.begin(), resonatorInput_.begin() + static_cast<std::ptrdiff_t>(n),
                      0.0f);
        }
        if (own != nullptr)
            for (std::size_t i = 0; i < n; ++i) resonatorInput_[i] += own[i];

        switch (model_) {
            case kModal:
                RenderModalVoice(voice, state, patch, frequency, cutoff, n, mode);
                break;
            case kFmVoice:
                RenderFMVoice(voice, state, patch, frequency, n);
                break;
            default:
                RenderStringVoice(voice, state, patch, frequency, cutoff, n, mode);
                break;
        }

        MixVoice(voice, outBuffer_.data(), auxBuffer_.data(), out, aux, n);
    }

    if (model_ == kStringAndReverb) ApplyReverb(patch, out, aux, n);
    limiter_.Process(out, aux, n, kModelGains[model_]);
}

std::array<bool, Part::kMaxPolyphony> Part::PlayingLanes() const noexcept {
    std::array<bool, kMaxPolyphony> lanes{};
    for (int32_t voice = 0; voice < kMaxPolyphony; ++voice)
        lanes[static_cast<std::size_t>(voice)] = voice < polyphony_;
    return lanes;
}

// Adds the voice to the mix. A single voice puts one pickup on each output; with more, voices 0
// and 2 go to out and 1 and 3 to aux.
void Part::MixVoice(int32_t voice, const float* voiceOut, const float* voiceAux, float* out, float* aux,
                    std::size_t n) const noexcept {
    if (polyphony_ == 1) {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] += voiceOut[i];
            aux[i] += voiceAux[i];
        }
        return;
    }
    // Voices alternate between the sides, each as its two pickups' difference.
    float* side = voice % 2 == 0 ? out : aux;
    AddDifference(side, voiceOut, voiceAux, n);
}

// Position first blends the sides: 1 keeps them, 0.5 makes both their average, 0 swaps them. Both
// samples are read before either is written, since each result needs both. The blend and the sign
// flip of aux take place even when there is no reverb memory.
void Part::ApplyReverb(const Patch& patch, float* out, float* aux, std::size_t n) noexcept {
    const float p = patch.position;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Four l = LoadFour(out + i);
        const Four r = LoadFour(aux + i);
        StoreFour(out + i, p * l + (1.0f - p) * r);
        StoreFour(aux + i, p * r + (1.0f - p) * l);
    }
    for (; i < n; ++i) {
        const float l = out[i];
        const float r = aux[i];
        out[i] = p * l + (1.0f - p) * r;
        aux[i] = p * r + (1.0f - p) * l;
    }
    if (hasReverbMemory_) {
        reverb_.SetAmount(0.1f + 0.5f * patch.damping);
        reverb_.SetDiffusion(0.625f);
        reverb_.SetTime(0.35f + 0.63f * patch.damping);
        reverb_.SetInputGain(0.2f);
        reverb_.SetLowPass(0.3f + 0.6f * patch.brightness);
        reverb_.Process(out, aux, n);
    }
    Negate(aux, n);
}

void Part::RenderModalVoice(int32_t voice, const StrikeState& state, const Patch& patch, float frequency,
                            float cutoff, std::size_t n, float mode) noexcept {
    const std::size_t v = static_cast<std::size_t>(voice);
    if (state.internal_exciter && voice == activeVoice_ && state.strum && n > 0) {
        // An impulse whose height makes up for the narrow excitation filter.
        resonatorInput_[0] += 0.25f * dspkit::SemitonesToRatio(cutoff * cutoff * 24.0f) / cutoff;
    }
    ProcessExcitationFilterMode(excitationFilters_[v], mode, resonatorInput_.data(), n);

    Resonator& resonator = resonators_[v];
    resonator.SetFrequency(frequency);
    resonator.SetStructure(patch.structure);
    resonator.SetBrightness(patch.brightness * patch.brightness);
    resonator.SetPosition(patch.position);
    resonator.SetDamping(patch.damping);
    resonator.Process(resonatorInput_.data(), outBuffer_.data(), auxBuffer_.data(), n);
}

// Works in three passes: every voice's excitation into its own row, the filters in lanes, then the
// resonators one after another. The rows are needed because the filters want all inputs at once.
// It is entered only with two or more voices, so the mix has no single-voice case.
void Part::RenderModalVoicesTogether(const StrikeState& state, const Patch& patch, const float* in,
                                     float* out, float* aux, std::size_t n, const float* const* excitation,
                                     std::size_t offset, float mode) noexcept {
    // Each voice's excitation as the one-voice path builds it (RenderModalVoice), in its own buffer.
    std::array<float, kMaxPolyphony> frequencies{};
    // Starts as false, so lanes without a voice stay marked as having nothing to filter.
    std::array<bool, kMaxPolyphony> filtered{};
    for (int32_t voice = 0; voice < polyphony_; ++voice) {
        const std::size_t v = static_cast<std::size_t>(voice);
        frequencies[v] = NoteToFrequency(notes_[v] + state.tonic + state.fm);
        const float* own =
            excitation != nullptr && excitation[v] != nullptr ? excitation[v] + offset : nullptr;
        const float cutoff = ConfigureExcitationFilter(voice, state, patch, frequencies[v], own != nullptr);
        float* input = GatherVoiceInput(voice, in, own, n);
        if (state.internal_exciter && voice == activeVoice_ && state.strum && n > 0)
            input[0] += 0.25f * dspkit::SemitonesToRatio(cutoff * cutoff * 24.0f) / cutoff;
        // As ProcessExcitationFilterMode: a filter at rest fed silence is left alone.
        filtered[v] = !(excitationFilters_[v].AtRest() &&
                        std::all_of(input, input + n, [](float x) { return x == 0.0f; }));
    }
    FilterFourExcitations(mode, n, filtered);

    for (int32_t voice = 0; voice < polyphony_; ++voice) {
        const std::size_t v = static_cast<std::size_t>(voice);
        Resonator& resonator = resonators_[v];
        resonator.SetFrequency(frequencies[v]);
        resonator.SetStructure(patch.structure);
        resonator.SetBrightness(patch.brightness * patch.brightness);
        resonator.SetPosition(patch.position);
        resonator.SetDamping(patch.damping);
        resonator.Process(voiceInputs_[v].data(), outBuffer_.data(), auxBuffer_.data(), n);
        // Voices alternate between the sides, each as its two pickups' difference.
        float* side = voice % 2 == 0 ? out : aux;
        AddDifference(side, outBuffer_.data(), auxBuffer_.data(), n);
    }
}

// Renders the models with one string per voice. Once inputs, targets and filters are done it tries
// the four-lane route; if that declines, the last loop plucks, blocks DC and runs the strings
// voice by voice. The route declines only before it has triggered or drawn anything, so the loop
// takes over from an unchanged state.
void Part::RenderStringVoicesTogether(const StrikeState& state, const Patch& patch, const float* in,
                                      float* out, float* aux, std::size_t n, const float* const* excitation,
                                      std::size_t offset, float mode) noexcept {
    std::array<float, kMaxPolyphony> frequencies{};
    std::array<float, kMaxPolyphony> cutoffs{};
    std::array<std::size_t, kMaxPolyphony> stringCounts{};
    std::array<bool, kMaxPolyphony> filtered{};
    for (int32_t voice = 0; voice < polyphony_; ++voice) {
        const std::size_t v = static_cast<std::size_t>(voice);
        frequencies[v] = NoteToFrequency(notes_[v] + state.tonic + state.fm);
        const float* own =
            excitation != nullptr && excitation[v] != nullptr ? excitation[v] + offset : nullptr;
        cutoffs[v] = ConfigureExcitationFilter(voice, state, patch, frequencies[v], own != nullptr);
        float* input = GatherVoiceInput(voice, in, own, n);
        stringCounts[v] =
            StringVoiceTargets(voice, state, patch, frequencies[v], n, input, voiceTargets_[v].data());
        // As ProcessExcitationFilterMode: a filter at rest fed silence is left alone.
        filtered[v] = !(excitationFilters_[v].AtRest() &&
                        std::all_of(input, input + n, [](float x) { return x == 0.0f; }));
    }
    FilterFourExcitations(mode, n, filtered);

    // Every string's settings first: each string and its LFO are its own, untouched by the other
    // voices' plucks and strings, so this is the order-free part of the one-by-one loop.
    std::array<std::array<const float*, kNumStrings>, kMaxPolyphony> stringInputs{};
    for (int32_t voice = 0; voice < polyphony_; ++voice) {
        const std::size_t v = static_cast<std::size_t>(voice);
        // Done once for both routes below: each ConfigureString call advances the string's LFO, so
        // calling it again in the fallback loop would move the LFO twice in one step.
        for (std::size_t k = 0; k < stringCounts[v]; ++k)
            stringInputs[v][k] =
                ConfigureString(voice, k, stringCounts[v], state, patch, voiceTargets_[v].data(),
                                voiceInputs_[v].data(), sympatheticInput_.data());
    }
    if (RenderDispersiveStringsInLanes(state, patch, out, aux, n, frequencies, cutoffs, stringCounts,
                                       stringInputs))
        return;

    for (int32_t voice = 0; voice < polyphony_; ++voice) {
        const std::size_t v = static_cast<std::size_t>(voice);
        float* input = voiceInputs_[v].data();
        // A voice's burst and its string's draws come before those of the next voice; this is the
        // random order that the lane route reproduces.
        PluckStringVoice(voice, state, patch, frequencies[v], cutoffs[v], n, input);
        BlockDc(voice, input, n);
        std::fill(outBuffer_.begin(), outBuffer_.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
        std::fill(auxBuffer_.begin(), auxBuffer_.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
        const std::size_t stringCount = stringCounts[v];
        for (std::size_t k = 0; k < stringCount; ++k) {
            strings_[v + k * static_cast<std::size_t>(polyphony_)].Process(
                stringInputs[v][k], outBuffer_.data(), auxBuffer_.data(), n);
            if (k == 0) {
                const float scale = 0.2f / static_cast<float>(stringCount);
                for (std::size_t i = 0; i < n; ++i)
                    sympatheticInput_[i] = (outBuffer_[i] - auxBuffer_[i]) * scale;
            }
        }
        MixVoice(voice, outBuffer_.data(), auxBuffer_.data(), out, aux, n);
    }
}

// Returns true once all voices are rendered and mixed, false when the caller has to do it. Both
// false returns stand ahead of the first change to pluckers, strings or rows and have to stay
// there, or the caller's loop would trigger and draw a second time.
bool Part::RenderDispersiveStringsInLanes(
    const StrikeState& state, const Patch& patch, float* out, float* aux, std::size_t n,
    const std::array<float, kMaxPolyphony>& frequencies, const std::array<float, kMaxPolyphony>& cutoffs,
    const std::array<std::size_t, kMaxPolyphony>& stringCounts,
    const std::array<std::array<const float*, kNumStrings>, kMaxPolyphony>& stringInputs) noexcept {
    const std::size_t voices = static_cast<std::size_t>(polyphony_);
    // Spare lanes run a string that is never set, fed silence, into buffers nobody reads.
    String* strings[kMaxPolyphony] = {&spareDispersiveString_, &spareDispersiveString_,
                                      &spareDispersiveString_, &spareDispersiveString_};
    const float* inputs[kMaxPolyphony] = {silence_.data(), silence_.data(), silence_.data(), silence_.data()};
    const float* draws[kMaxPolyphony] = {silence_.data(), silence_.data(), silence_.data(), silence_.data()};
    float* outs[kMaxPolyphony] = {spareOut_.data(), spareOut_.data(), spareOut_.data(), spareOut_.data()};
    float* auxes[kMaxPolyphony] = {spareAux_.data(), spareAux_.data(), spareAux_.data(), spareAux_.data()};
    // A voice whose string rests and stays silent this step keeps time by itself (at whatever rate
    // its loop runs) and leaves its lane to a spare.
    std::array<bool, kMaxPolyphony> resting{};
    bool anySounding = false;
    // A sounding voice puts its string and rows into its lane; a resting one leaves the spare set
    // there. With four voices of which 0 and 2 sound, lanes 1 and 3 run spares.
    for (std::size_t v = 0; v < voices; ++v) {
        if (stringCounts[v] != 1) return false;
        resting[v] = StringVoiceStaysSilent(static_cast<int32_t>(v), state, stringInputs[v][0], n);
        if (resting[v]) continue;
        anySounding = true;
        strings[v] = &strings_[v];
        inputs[v] = stringInputs[v][0];
        draws[v] = voiceDraws_[v].data();
        outs[v] = voiceOuts_[v].data();
        auxes[v] = voiceAuxes_[v].data();
    }
    const String* const probe[kMaxPolyphony] = {strings[0], strings[1], strings[2], strings[3]};
    if (!String::DispersiveFourTogether(probe)) return false;

    // The shared random sequence in the one-by-one order: each voice's pluck burst, then the values
    // its string takes (n at the output rate; a resting string draws its own as it keeps time).
    for (int32_t voice = 0; voice < polyphony_; ++voice) {
        const std::size_t v = static_cast<std::size_t>(voice);
        if (state.internal_exciter) {
            if (voice == activeVoice_ && state.strum)
                pluckers_[v].Trigger(frequencies[v], cutoffs[v] * 8.0f, patch.position);
            pluckers_[v].Excite(voicePlucks_[v].data(), n);
        }
        if (resting[v]) {
            strings_[v].Rest(n);
        } else {
            String::DrawDispersionNoise(voiceDraws_[v].data(), n);
        }
    }
    const std::array<bool, kMaxPolyphony> lanes = PlayingLanes();
    if (state.internal_exciter) {
        LowPassFourPlucks(n, lanes);
        // The rows that inputs points to are changed in place, here and in the DC blocker below,
        // so the strings hear the finished excitation.
        for (std::size_t v = 0; v < voices; ++v) Add(voiceInputs_[v].data(), voicePlucks_[v].data(), n);
    }
    BlockFourDcs(n, lanes);

    for (std::size_t v = 0; v < voices; ++v) {
        // Resting voices' rows are cleared as well, since the mix at the end reads the rows of
        // every playing voice.
        std::fill(voiceOuts_[v].begin(), voiceOuts_[v].begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
        std::fill(voiceAuxes_[v].begin(), voiceAuxes_[v].begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
    }
    // A resting string adds zeros to rows that hold no negative zero: nothing to add.
    if (anySounding) String::ProcessFourDispersive(strings, inputs, draws, outs, auxes, n);

    // What the one-by-one loop leaves behind: the last voice's pickups in the shared buffers.
    const std::size_t last = voices - 1;
    std::copy(voiceOuts_[last].begin(), voiceOuts_[last].begin() + static_cast<std::ptrdiff_t>(n),
              outBuffer_.begin());
    std::copy(voiceAuxes_[last].begin(), voiceAuxes_[last].begin() + static_cast<std::ptrdiff_t>(n),
              auxBuffer_.begin());
    ScaledDifference(sympatheticInput_.data(), voiceOuts_[last].data(), voiceAuxes_[last].data(), 0.2f, n);
    for (int32_t voice = 0; voice < polyphony_; ++voice) {
        const std::size_t v = static_cast<std::size_t>(voice);
        MixVoice(voice, voiceOuts_[v].data(), voiceAuxes_[v].data(), out, aux, n);
    }
    return true;
}

bool Part::StringVoiceStaysSilent(int32_t voice, const StrikeState& state, const float* input,
                                  std::size_t n) const noexcept {
    // The string's input is its excitation (already filtered) plus the pluck's low-passed burst, both
    // through the DC blocker: silence in, resting filters, and a pluck never triggered give silence.
    const std::size_t v = static_cast<std::size_t>(voice);
    if (!strings_[v].Resting()) return false;
    const DcBlocker& dc = dcBlockers_[v];
    // The bits are compared rather than the values, so a stored -0.0 counts as not at rest
    // although it equals zero.
    if (std::bit_cast<uint32_t>(dc.x) != 0 || std::bit_cast<uint32_t>(dc.y) != 0) return false;
    // A strike on the active voice is tested separately because Trigger is called only after this
    // check, while the plucker may still be quiet.
    if (state.internal_exciter && (!pluckers_[v].quiet() || (voice == activeVoice_ && state.strum)))
        return false;
    return String::Silent(input, n);
}

// One ProcessFour call runs all voices, so each needs its own input and output rows. With three
// voices the fourth lane takes the spare voice.
void Part::RenderFMVoicesTogether(const StrikeState& state, const Patch& patch, const float* in, float* out,
                                  float* aux, std::size_t n, const float* const* excitation,
                                  std::size_t offset) noexcept {
    // Spare lanes run a voice that is never set, fed silence, into buffers nobody reads.
    FMVoice* voices[kMaxPolyphony] = {&spareFmVoice_, &spareFmVoice_, &spareFmVoice_, &spareFmVoice_};
    const float* inputs[kMaxPolyphony] = {silence_.data(), silence_.data(), silence_.data(), silence_.data()};
    float* outs[kMaxPolyphony] = {spareOut_.data(), spareOut_.data(), spareOut_.data(), spareOut_.data()};
    float* auxes[kMaxPolyphony] = {spareAux_.data(), spareAux_.data(), spareAux_.data(), spareAux_.data()};
    for (int32_t voice = 0; voice < polyphony_; ++voice) {
        const std::size_t v = static_cast<std::size_t>(voice);
        const float frequency = NoteToFrequency(notes_[v] + state.tonic + state.fm);
        const float* own =
            excitation != nullptr && excitation[v] != nullptr ? excitation[v] + offset : nullptr;
        // The FM voices take their input unfiltered and the cutoff returned here is dropped. The
        // filter is still set, as in the one-by-one route, so its coefficients are the same after
        // either.
        ConfigureExcitationFilter(voice, state, patch, frequency, own != nullptr);
        float* input = GatherVoiceInput(voice, in, own, n);
        ConfigureFMVoice(voice, state, patch, frequency);
        voices[v] = &fmVoices_[v];
        inputs[v] = input;
        outs[v] = voiceOuts_[v].data();
        auxes[v] = voiceAuxes_[v].data();
    }
    FMVoice::ProcessFour(voices, inputs, outs, auxes, n);

    // What the one-by-one loop leaves behind: the last voice's output in the shared buffers.
    const std::size_t last = static_cast<std::size_t>(polyphony_ - 1);
    std::copy(inputs[last], inputs[last] + n, resonatorInput_.begin());
    std::copy(outs[last], outs[last] + n, outBuffer_.begin());
    std::copy(auxes[last], auxes[last] + n, auxBuffer_.begin());
    for (int32_t voice = 0; voice < polyphony_; ++voice) {
        const std::size_t v = static_cast<std::size_t>(voice);
        MixVoice(voice, voiceOuts_[v].data(), voiceAuxes_[v].data(), out, aux, n);
    }
}

// Patch fields change meaning here: structure sets the ratio and position the self-feedback, while
// the voice's own position is held at 0. A strike starts the envelope only with the internal
// exciter and only in the active voice, and it has to come before the voice is processed.
void Part::ConfigureFMVoice(int32_t voice, const StrikeState& state, const Patch& patch,
                            float frequency) noexcept {
    FMVoice& fm = fmVoices_[static_cast<std::size_t>(voice)];
    if (state.internal_exciter && voice == activeVoice_ && state.strum) fm.TriggerInternalEnvelope();
    fm.SetFrequency(frequency);
    fm.SetRatio(patch.structure);
    fm.SetBrightness(patch.brightness);
    fm.SetDamping(patch.damping);
    fm.SetFeedback(patch.position);
    fm.SetPosition(0.0f);
}

void Part::RenderFMVoice(int32_t voice, const StrikeState& state, const Patch& patch, float frequency,
                         std::size_t n) noexcept {
    ConfigureFMVoice(voice, state, patch, frequency);
    fmVoices_[static_cast<std::size_t>(voice)].Process(resonatorInput_.data(), outBuffer_.data(),
                                                       auxBuffer_.data(), n);
}

// Replaces each target by the place the string has reached in this step and remembers it for the
// next. A slide starts only when structure changes; with structure steady and no slide under way,
// new targets are taken at once, so a newly played note is not smeared.
void Part::GlideStrings(int32_t voice, float structure, std::size_t stringCount, float* targets,
                        std::size_t n) noexcept {
    const std::size_t v = static_cast<std::size_t>(voice);
    if (structure != previousStructure_[v]) {
        for (std::size_t k = 0; k < stringCount; ++k)
            glideActive_[v + k * static_cast<std::size_t>(polyphony_)] = true;
        previousStructure_[v] = structure;
    }
    // The first string keeps the played note; the others slide between placements in period steps
    // of at most 0.3 samples per sample.
    const float maxStep = 0.3f * static_cast<float>(n);
    for (std::size_t k = 1; k < stringCount; ++k) {
        const std::size_t j = v + k * static_cast<std::size_t>(polyphony_);
        float& current = glideFrequency_[j];
        if (current <= 0.0f || !glideActive_[j]) {
            current = targets[k];
            glideActive_[j] = false;
        } else {
            // With n = 20 the limit is 6 samples of period. A string at 0.01 cycles per sample has
            // period 100; bound for 0.005, period 200, it first goes to 106, about 0.00943, and
            // lands exactly on the target in the 17th step.
            const float period = 1.0f / current;
            const float difference = 1.0f / targets[k] - period;
            if (std::fabs(difference) <= maxStep) {
                current = targets[k];
                glideActive_[j] = false;
            } else {
                current = 1.0f / (period + (difference > 0.0f ? maxStep : -maxStep));
            }
        }
        targets[k] = current;
    }
}

// Writes the string frequencies to targets, which needs room for kNumStrings, and returns how many
// there are. Call it once per voice and step: it also moves gliding strings on and scales the
// active voice's input in place.
std::size_t Part::StringVoiceTargets(int32_t voice, const StrikeState& state, const Patch& patch,
                                     float frequency, std::size_t n, float* input, float* targets) noexcept {
    const std::size_t v = static_cast<std::size_t>(voice);
    const bool sympathetic = model_ == kSympatheticStrings || model_ == kSympatheticStringsQuantized;

    std::size_t stringCount = 1;
    if (sympathetic) {
        // Integer division, so strings left over by an uneven share are not run. SetPolyphony
        // keeps the divisor at 1 or more.
        stringCount = static_cast<std::size_t>(kNumStrings / polyphony_);
        // A structure in 0..1 picks the free strings, while the added 2 selects the chord rows:
        // chord 3 arrives as 5 and becomes row 3 again.
        const float parameter =
            model_ == kSympatheticStrings ? patch.structure : 2.0f + static_cast<float>(state.chord);
        float notes[kNumStrings];
        ComputeSympatheticStringsNotes(state.tonic + state.fm, state.tonic + notes_[v] + state.fm, parameter,
                                       notes, stringCount);
        for (std::size_t k = 0; k < stringCount; ++k) targets[k] = NoteToFrequency(notes[k]);
    } else {
        targets[0] = frequency;
    }
    if (model_ == kSympatheticStrings) GlideStrings(voice, patch.structure, stringCount, targets, n);

    if (voice == activeVoice_) {
        // One string gives a gain of 0.707 and eight give 0.25, which offsets the larger number of
        // strings driven by the same input. The voice's own excitation is already in the row and
        // is scaled with it.
        const float gain = 1.0f / std::sqrt(2.0f * static_cast<float>(stringCount));
        Scale(input, gain, n);
    }
    return stringCount;
}

// Adds the voice's noise burst to input. The plucker runs in every step, struck or not, since a
// burst may outlast the step it began in. Without the internal exciter it is not run at all.
void Part::PluckStringVoice(int32_t voice, const StrikeState& state, const Patch& patch, float frequency,
                            float cutoff, std::size_t n, float* input) noexcept {
    if (!state.internal_exciter) return;
    Plucker& plucker = pluckers_[static_cast<std::size_t>(voice)];
    if (voice == activeVoice_ && state.strum) plucker.Trigger(frequency, cutoff * 8.0f, patch.position);
    plucker.Process(noiseBurst_.data(), n);
    for (std::size_t i = 0; i < n; ++i) input[i] += noiseBurst_[i];
}

void Part::BlockDc(int32_t voice, float* input, std::size_t n) noexcept {
    DcBlocker& dc = dcBlockers_[static_cast<std::size_t>(voice)];
    for (std::size_t i = 0; i < n; ++i) {
        const float x = input[i];
        // The output is the change of the input plus a share of the last output: a steady 1 gives
        // 1, then kDcBlockerPole, then its square, fading to 0. dc.x still holds the previous
        // input here, so it may only be updated afterwards.
        dc.y = x - dc.x + kDcBlockerPole * dc.y;
        dc.x = x;
        input[i] = dc.y;
    }
}

// Fixes the order for one voice: targets and gain, excitation filter, pluck, DC blocker. The pluck
// joins after the filter, so the filter does not shape the burst, and the blocker comes last so
// that it covers both sources.
std::size_t Part::PrepareStringVoice(int32_t voice, const StrikeState& state, const Patch& patch,
                                     float frequency, float cutoff, std::size_t n, float mode, float* input,
                                     float* targets) noexcept {
    const std::size_t stringCount = StringVoiceTargets(voice, state, patch, frequency, n, input, targets);
    ProcessExcitationFilterMode(excitationFilters_[static_cast<std::size_t>(voice)], mode, input, n);
    PluckStringVoice(voice, state, patch, frequency, cutoff, n, input);
    BlockDc(voice, input, n);
    return stringCount;
}

// Sets string k of a voice and returns the buffer it must be fed. Strings are interleaved: with
// two voices, voice 1 has strings 1, 3, 5 and so on. Only the pointer is passed back, so
// sympatheticInput may still be unfilled now but must hold string 0's signal before a later string
// runs.
const float* Part::ConfigureString(int32_t voice, std::size_t k, std::size_t stringCount,
                                   const StrikeState& state, const Patch& patch, const float* targets,
                                   const float* input, const float* sympatheticInput) noexcept {
    const std::size_t j = static_cast<std::size_t>(voice) + k * static_cast<std::size_t>(polyphony_);
    const float lfo = stringLfos_[j].Next();
    const float baseDamping =
        model_ == kStringAndReverb ? patch.damping * (2.0f - patch.damping) : patch.damping;
    float brightness = patch.brightness;
    float damping = baseDamping;
    float position = patch.position;
    float glide = 1.0f;
    const float* stringInput = input;
    if (state.internal_exciter && k > 0) {
        // Sympathetic strings: brighter, longer, swaying pickups, fed by string 0 only, and
        // sliding to new notes when dark.
        brightness *= 2.0f - brightness;
        // The two passes take brightness 0.5 to 0.75 and then 0.9375. The glide uses this raised
        // value: (0.9375 - 1) * 36 is -2.25 semitones, a factor of about 0.88, while full
        // brightness gives 1.
        brightness *= 2.0f - brightness;
        damping = 0.7f + 0.27f * patch.damping;
        // The sway shrinks towards the ends: 0.45 at most around position 0.5, 0.18 around 0.2 and
        // none at 0 or 1. An LFO within -1..1 thus cannot push the pickup out of 0..1.
        position = patch.position + lfo * 0.9f * (0.5f - std::fabs(0.5f - patch.position));
        glide = dspkit::SemitonesToRatio((brightness - 1.0f) * 36.0f);
        stringInput = sympatheticInput;
    }
    String& string = strings_[j];
    string.SetDispersion(StringDispersion(patch.structure));
    string.SetFrequency(targets[k], glide);
    string.SetBrightness(brightness);
    string.SetPosition(position);
    // Higher strings move evenly towards 0.95: with damping 0.7 and eight strings, string 4 gets
    // 0.7 + 0.5 * 0.25 = 0.825. String 0 keeps its own value, and a damping above 0.95 is drawn
    // down instead of up.
    string.SetDamping(damping +
                      (static_cast<float>(k) / static_cast<float>(stringCount)) * (0.95f - damping));
    return stringInput;
}

// The strings add to the shared pickup buffers, so these are cleared first and hold the sum of the
// voice's strings at the end, ready for MixVoice.
void Part::RenderStringVoice(int32_t voice, const StrikeState& state, const Patch& patch, float frequency,
                             float cutoff, std::size_t n, float mode) noexcept {
    float targets[kNumStrings];
    const std::size_t stringCount =
        PrepareStringVoice(voice, state, patch, frequency, cutoff, n, mode, resonatorInput_.data(), targets);

    std::fill(outBuffer_.begin(), outBuffer_.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
    std::fill(auxBuffer_.begin(), auxBuffer_.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
    for (std::size_t k = 0; k < stringCount; ++k) {
        const float* input = ConfigureString(voice, k, stringCount, state, patch, targets,
                                             resonatorInput_.data(), sympatheticInput_.data());
        strings_[static_cast<std::size_t>(voice) + k * static_cast<std::size_t>(polyphony_)].Process(
            input, outBuffer_.data(), auxBuffer_.data(), n);
        // String 0's signal has to be taken before string 1 adds to the buffers. Dividing by the
        // count keeps the total feed to the other strings from growing with their number.
        if (k == 0) {
            const float scale = 0.2f / static_cast<float>(stringCount);
            for (std::size_t i = 0; i < n; ++i)
                sympatheticInput_[i] = (outBuffer_[i] - auxBuffer_[i]) * scale;
        }
    }
}

namespace {

// Collects strings to step four at a time; a lone string steps by itself, spare lanes step a string
// that is never set, fed silence, into buffers nobody reads.
class StringLanes {
public:
    StringLanes(String& spare, const float* silence, float* spareOut, float* spareAux) noexcept
        : spare_(spare), silence_(silence), spareOut_(spareOut), spareAux_(spareAux) {}

    // The string may run at once, with a later Add or only in Run, so its input and rows must stay
    // valid, and the rows unread, until then. Strings gathered for one run must share the same n.
    // The fourth one starts the run, so the arrays are never overfilled.
    void Add(String& string, const float* in, float* out, float* aux, std::size_t n) noexcept {
        // A string that has only ever been fed silence and is fed silence again only keeps time:
        // it leaves the lanes to the strings that sound, whatever rate its loop runs at.
        // Its zeros are not added: the part's rows start at positive zero and only take sums, so
        // they never hold a negative zero that adding one would turn.
        if (string.Resting() && String::Silent(in, n)) {
            string.Rest(n);
            return;
        }
        strings_[count_] = &string;
        in_[count_] = in;
        out_[count_] = out;
        aux_[count_] = aux;
        if (++count_ == 4) Run(n);
    }
    // Empties the lanes: with none collected it does nothing, one string goes alone, two or three
    // are filled up with spares, four go as they are. It must be called after the last Add, or the
    // remainder would stay unrendered.
    void Run(std::size_t n) noexcept {
        if (count_ == 1) {
            strings_[0]->Process(in_[0], out_[0], aux_[0], n);
        } else if (count_ > 1) {
            for (std::size_t l = count_; l < 4; ++l) {
                strings_[l] = &spare_;
                in_[l] = silence_;
                out_[l] = spareOut_;
                aux_[l] = spareAux_;
            }
            String::ProcessFour(strings_, in_, out_, aux_, n);
        }
        count_ = 0;
    }

private:
    String& spare_;
    const float* silence_;
    float* spareOut_;
    float* spareAux_;
    String* strings_[4] = {};
    const float* in_[4] = {};
    float* out_[4] = {};
    float* aux_[4] = {};
    std::size_t count_ = 0;
};

} // namespace

// Goes through the strings by their number first and by voice second, so lanes fill up across
// voices. Since the voices' strings are interleaved, each voice keeps its own pickup rows and its
// own feed from string 0 instead of the shared buffers.
void Part::RenderSympatheticVoicesTogether(const StrikeState& state, const Patch& patch, const float* in,
                                           float* out, float* aux, std::size_t n,
                                           const float* const* excitation, std::size_t offset,
                                           float mode) noexcept {
    // Each voice's excitation first, in voice order as one voice at a time would take them (the
    // plucks draw from the shared random sequence; these plain strings draw nothing).
    const std::size_t voices = static_cast<std::size_t>(polyphony_);
    // Each voice reports the same count, kNumStrings / polyphony_, so the last one returned serves
    // for all.
    std::size_t stringCount = 0;
    float cutoffs[kMaxPolyphony];
    float frequencies[kMaxPolyphony];
    for (int32_t voice = 0; voice < polyphony_; ++voice) {
        const std::size_t v = static_cast<std::size_t>(voice);
        const float frequency = NoteToFrequency(notes_[v] + state.tonic + state.fm);
        const float* own =
            excitation != nullptr && excitation[v] != nullptr ? excitation[v] + offset : nullptr;
        const float cutoff = ConfigureExcitationFilter(voice, state, patch, frequency, own != nullptr);
        float* input = GatherVoiceInput(voice, in, own, n);
        stringCount = StringVoiceTargets(voice, state, patch, frequency, n, input, voiceTargets_[v].data());
        cutoffs[v] = cutoff;
        frequencies[v] = frequency;
        std::fill(voiceOuts_[v].begin(), voiceOuts_[v].begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
        std::fill(voiceAuxes_[v].begin(), voiceAuxes_[v].begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
    }

    // The excitation filters together, the plucks' bursts in voice order (they draw from the shared
    // random sequence) and their low-passes together, the DC blockers together.
    const std::array<bool, kMaxPolyphony> lanes = PlayingLanes();
    FilterFourExcitations(mode, n, lanes);
    if (state.internal_exciter) {
        for (int32_t voice = 0; voice < polyphony_; ++voice) {
            const std::size_t v = static_cast<std::size_t>(voice);
            if (voice == activeVoice_ && state.strum)
                pluckers_[v].Trigger(frequencies[v], cutoffs[v] * 8.0f, patch.position);
            pluckers_[v].Excite(voicePlucks_[v].data(), n);
        }
        LowPassFourPlucks(n, lanes);
        for (std::size_t v = 0; v < voices; ++v) Add(voiceInputs_[v].data(), voicePlucks_[v].data(), n);
    }
    BlockFourDcs(n, lanes);

    // Every voice's first string, which feeds the voice's other strings; then all those, four at a
    // time. Each voice's strings add to its pickups in string order, as one at a time.
    StringLanes group(spareString_, silence_.data(), spareOut_.data(), spareAux_.data());
    for (std::size_t k = 0; k < stringCount; ++k) {
        for (int32_t voice = 0; voice < polyphony_; ++voice) {
            const std::size_t v = static_cast<std::size_t>(voice);
            const float* input = ConfigureString(voice, k, stringCount, state, patch, voiceTargets_[v].data(),
                                                 voiceInputs_[v].data(), voiceSympatheticInputs_[v].data());
            group.Add(strings_[v + k * voices], input, voiceOuts_[v].data(), voiceAuxes_[v].data(), n);
        }
        if (k == 0) {
            // The rows are read next, so every first string must be rendered by now. With three
            // sounding voices the group still holds three and runs with a spare; with four, Add
            // has already run it and this does nothing.
            group.Run(n);
            const float scale = 0.2f / static_cast<float>(stringCount);
            for (std::size_t v = 0; v < voices; ++v)
                ScaledDifference(voiceSympatheticInputs_[v].data(), voiceOuts_[v].data(),
                                 voiceAuxes_[v].data(), scale, n);
        }
    }
    // Renders the strings still waiting when their number does not fill the last group; the mix
    // below needs all rows finished.
    group.Run(n);

    for (int32_t voice = 0; voice < polyphony_; ++voice) {
        const std::size_t v = static_cast<std::size_t>(voice);
        MixVoice(voice, voiceOuts_[v].data(), voiceAuxes_[v].data(), out, aux, n);
    }
}

} // namespace reson
