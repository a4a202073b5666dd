#include "reson/EnsemblePart.h"
#include "dspkit/WideClones.h"

#include <algorithm>
#include <cstring>

#include "dspkit/Math.h"
#include "dspkit/Tables.h"
#include "dspkit/Tangent.h"
#include "reson/Rates.h"
#include "reson/StringSynthTables.h"

namespace reson {
namespace {

// Envelope rates are per block; a block is 24 samples, 2000 blocks a second.
constexpr float kBlocksPerSecond = 2000.0f;
// Blocks between a strike and the new group taking the played note and chord, so the note
// filter has settled on the new pitch first.
constexpr int32_t kAcquisitionDelay = 2;
// Oscillators at or above this frequency (cycles per sample) would alias; they are left out, and
// the square fades out over the octave-ish below.
constexpr float kHighestOscillator = 0.25f;
constexpr float kSquareFadeStart = 0.17f;
constexpr float kFormantPans[3] = {0.2f, 0.5f, 0.8f};

// The oscillator's job, or none where it would alias; the square fades out near the limit.
bool OscillatorJob(DivideDownOscillator& oscillator, float frequency, float squareAmplitude,
                   float sawAmplitude, DivideDownOscillator::SquareTone tone, float* out,
                   DivideDownOscillator::Job& job) noexcept {
    if (!(frequency < kHighestOscillator)) return false;
    if (frequency >= kSquareFadeStart) squareAmplitude *= 1.0f - (frequency - kSquareFadeStart) * 12.5f;
    job = {&oscillator, frequency, squareAmplitude, sawAmplitude, tone, out};
    return true;
}

} // namespace

void EnsemblePart::Init(uint16_t* memory) noexcept {
    for (Voice& voice : voices_)
        for (DivideDownOscillator& oscillator : voice) oscillator.Init();
    groups_.fill(ChordGroup{});
    groupLevels_.fill(0.0f);
    for (dspkit::Svf& filter : formantFilters_) filter.Init();

    hasMemory_ = memory != nullptr;
    int16_t* samples = reinterpret_cast<int16_t*>(memory);
    if (hasMemory_) std::fill(samples, samples + Reverb::kMemorySize, int16_t{0});
    chorus_.Init(samples);
    ensemble_.Init(samples);
    reverb_.Init(samples);
    limiter_.Init();

    activeGroup_ = 0;
    polyphony_ = 1;
    acquisitionDelay_ = 0;
    effect_ = kEnsemble;
    clearEffects_ = false;
    noteFilter_.Init(0.5f, 0.1f);
}

void EnsemblePart::SetPolyphony(int32_t polyphony) noexcept {
    const int32_t newPolyphony = std::clamp(polyphony, 1, kMaxPolyphony);
    for (int32_t i = polyphony_; i < newPolyphony; ++i)
        groups_[static_cast<std::size_t>(i)].tonic = groups_[0].tonic + 0.01f * static_cast<float>(i);
    polyphony_ = newPolyphony;
    if (activeGroup_ >= polyphony_) activeGroup_ = 0;
}

void EnsemblePart::SetEffect(int32_t effect) noexcept {
    const int32_t newEffect = std::clamp(effect, 0, kNumEffects - 1);
    // Effects e and e + 3 share their memory layout; only a change of family needs the wipe. A wipe
    // already pending stays pending.
    if (newEffect % 3 != effect_ % 3) clearEffects_ = true;
    effect_ = newEffect;
}

void EnsemblePart::ComputeRegistration(float gain, float registration, float* amplitudes) noexcept {
    const float x = dspkit::Clamp(registration, 0.0f, 1.0f) * 9.999f;
    const int32_t row = static_cast<int32_t>(x);
    const float fraction = x - static_cast<float>(row);
    float total = 0.0f;
    for (int32_t i = 0; i < kRegistrationComponents; ++i) {
        const float a = registrations[row][i];
        const float b = registrations[row + 1][i];
        amplitudes[i] = a + (b - a) * fraction;
        total += amplitudes[i];
    }
    const float scale = gain / total;
    for (int32_t i = 0; i < kRegistrationComponents; ++i) amplitudes[i] *= scale;
}

void EnsemblePart::ProcessEnvelopes(float shape, const uint8_t* flags, float* values) noexcept {
    const float attackSemitones = shape < 0.5f ? 0.0f : (shape - 0.5f) * 192.0f;
    const float attackRate = 1.0f / (0.005f * dspkit::SemitonesToRatio(attackSemitones) * kBlocksPerSecond);
    const float decayRate = 1.0f / (0.18f * dspkit::SemitonesToRatio(84.0f * shape) * kBlocksPerSecond);
    // At the top of the damping range the chords hold at full level: a drone.
    const float drone = shape < 0.98f ? 0.0f : std::min((shape - 0.98f) * 55.0f, 1.0f);
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        ChordEnvelope& envelope = groups_[g].envelope;
        envelope.Process((flags[g] & kRisingEdge) != 0, attackRate, decayRate);
        const float v = envelope.value();
        values[g] = v + (1.0f - v) * drone;
    }
}

DSPKIT_WIDE_CLONES void EnsemblePart::ProcessFormantFilter(float vowel, float shift, float resonance,
                                                           float* out, float* aux, std::size_t n) noexcept {
    const float u = dspkit::Clamp(vowel, 0.0f, 1.0f) * 3.999f;
    const int32_t k = static_cast<int32_t>(u);
    const float fraction = u - static_cast<float>(k);
    for (int32_t m = 0; m < kFormantsPerVowel; ++m) {
        const float hz = formants[k][m] + (formants[k + 1][m] - formants[k][m]) * fraction;
        formantFilters_[static_cast<std::size_t>(m)].SetGR(dspkit::TanFast(hz * shift / kFrameRate),
                                                           1.0f / resonance);
    }
    // The three band-passes take the same input and are independent of each other: one per vector
    // lane (the fourth lane idle), each lane doing dspkit::Svf's arithmetic, the sums in filter order.
    using Lanes = float __attribute__((vector_size(16)));
    Lanes g{}, r{}, h{}, s1{}, s2{}, leftPan{}, rightPan{};
    for (std::size_t m = 0; m < formantFilters_.size(); ++m) {
        const dspkit::Svf& f = formantFilters_[m];
        g[m] = f.g;
        r[m] = f.r;
        h[m] = f.h;
        s1[m] = f.s1;
        s2[m] = f.s2;
        leftPan[m] = kFormantPans[m];
        rightPan[m] = 1.0f - kFormantPans[m];
    }
    for (std::size_t i = 0; i < n; ++i) {
        const float x = out[i] + aux[i];
        const Lanes high = (Lanes{x, x, x, x} - r * s1 - g * s1 - s2) * h;
        const Lanes band = g * high + s1;
        const Lanes low = g * band + s2;
        s1 = g * high + band;
        s2 = g * band + low;
        const Lanes toLeft = band * leftPan * 0.5f;
        const Lanes toRight = band * rightPan * 0.5f;
        float left = 0.0f;
        float right = 0.0f;
        for (std::size_t m = 0; m < formantFilters_.size(); ++m) {
            left += toLeft[m];
            right += toRight[m];
        }
        out[i] = left;
        aux[i] = right;
    }
    for (std::size_t m = 0; m < formantFilters_.size(); ++m) {
        formantFilters_[m].s1 = s1[m];
        formantFilters_[m].s2 = s2[m];
    }
}

void EnsemblePart::TrackNote(const StrikeState& state, uint8_t* flags) noexcept {
    noteFilter_.Process(state.note, state.strum);
    ChordGroup& active = groups_[static_cast<std::size_t>(activeGroup_)];
    if (state.strum) {
        // The group being left keeps the pitch that had settled before this strike and is released.
        active.tonic = noteFilter_.LaggedStableNote();
        flags[activeGroup_] = kFallingEdge;
        activeGroup_ = (activeGroup_ + 1) % polyphony_;
        flags[activeGroup_] = kRisingEdge;
        acquisitionDelay_ = kAcquisitionDelay;
    } else if (acquisitionDelay_ > 0) {
        --acquisitionDelay_;
    } else {
        active.tonic = noteFilter_.filteredNote();
        active.chord = std::clamp(state.chord, 0, kNumChords - 1);
        flags[activeGroup_] |= kGate;
    }
}

DSPKIT_WIDE_CLONES void EnsemblePart::RenderChords(const StrikeState& state, const Patch& patch, float* out,
                                                   float* aux, std::size_t n) noexcept {
    using Tone = DivideDownOscillator::SquareTone;
    const int32_t chordSize = std::min(12 / polyphony_, 8);
    // Every sounding oscillator renders into a row of its own, all at once; the rows are then added
    // to the outputs in the oscillators' order, as one-by-one rendering would add them.
    std::array<DivideDownOscillator::Job, kMaxOscillators> jobs{};
    std::array<float*, kMaxOscillators> destinations{};
    std::size_t count = 0;
    auto add = [&](DivideDownOscillator& oscillator, float frequency, float square, float saw, Tone tone,
                   float* destination) {
        if (OscillatorJob(oscillator, frequency, square, saw, tone, oscillatorOuts_[count].data(),
                          jobs[count]))
            destinations[count++] = destination;
    };
    for (int32_t g = 0; g < polyphony_; ++g) {
        const ChordGroup& group = groups_[static_cast<std::size_t>(g)];
        float r[kRegistrationComponents];
        ComputeRegistration(groupLevels_[static_cast<std::size_t>(g)] * 0.25f, patch.brightness, r);
        const float* chord = chords[polyphony_ - 1][std::clamp(group.chord, 0, kNumChords - 1)];
        for (int32_t j = 0; j < chordSize; ++j) {
            const float interval = chord[j];
            // Notes far from the root are softened so wide voicings stay balanced.
            const float a = interval >= 0.0f && interval <= 17.0f ? 1.0f : 0.7f;
            const float f = NoteToFrequency(group.tonic + state.tonic + state.fm + interval);
            Voice& voice = voices_[static_cast<std::size_t>(g * chordSize + j)];
            float* destination = (g + j) % 2 == 1 ? out : aux;
            // With several groups the two lowest chord notes fold their top octave into the middle
            // one, which saves oscillators where the voices are crowded.
            const bool fold = polyphony_ > 1 && j < 2;
            add(voice[0], f, a * r[0], a * r[1], Tone::kDark, destination);
            add(voice[1], 2.0f * f, a * (r[2] + (fold ? r[4] : 0.0f)), a * (r[3] + (fold ? r[5] : 0.0f)),
                Tone::kBright, destination);
            if (!fold) add(voice[2], 4.0f * f, a * r[4], a * r[5], Tone::kBright, destination);
        }
    }
    if (n > kRenderStep) {
        // Longer than a row (not the voice's own steps): one by one, straight into the outputs.
        for (std::size_t k = 0; k < count; ++k) {
            const DivideDownOscillator::Job& job = jobs[k];
            job.oscillator->Render(job.frequency, job.squareAmplitude, job.sawAmplitude, job.tone,
                                   destinations[k], n);
        }
        return;
    }
    DivideDownOscillator::RenderMany(jobs.data(), count, n);
    // Four samples at a time, each output's running sums held in a register; every sample still adds
    // the rows in the oscillators' order. The rows of each output are listed first, in that order.
    std::array<const float*, kMaxOscillators> outRows{}, auxRows{};
    std::size_t outCount = 0, auxCount = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (destinations[k] == out) {
            outRows[outCount++] = oscillatorOuts_[k].data();
        } else {
            auxRows[auxCount++] = oscillatorOuts_[k].data();
        }
    }
    using Lanes = float __attribute__((vector_size(16)));
    const auto load = [](const float* p) {
        Lanes v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    std::size_t i = 0;
    // Eight samples at a time first: a pair of vectors, or one where the processor has the wider unit.
    using Eight = float __attribute__((vector_size(32)));
    for (; out != aux && i + 8 <= n; i += 8) {
        Eight sumOut, sumAux, row;
        std::memcpy(&sumOut, out + i, sizeof sumOut);
        for (std::size_t k = 0; k < outCount; ++k) {
            std::memcpy(&row, outRows[k] + i, sizeof row);
            sumOut += row;
        }
        std::memcpy(&sumAux, aux + i, sizeof sumAux);
        for (std::size_t k = 0; k < auxCount; ++k) {
            std::memcpy(&row, auxRows[k] + i, sizeof row);
            sumAux += row;
        }
        std::memcpy(out + i, &sumOut, sizeof sumOut);
        std::memcpy(aux + i, &sumAux, sizeof sumAux);
    }
    for (; out != aux && i + 4 <= n; i += 4) {
        Lanes sumOut = load(out + i);
        for (std::size_t k = 0; k < outCount; ++k) sumOut += load(outRows[k] + i);
        Lanes sumAux = load(aux + i);
        for (std::size_t k = 0; k < auxCount; ++k) sumAux += load(auxRows[k] + i);
        std::memcpy(out + i, &sumOut, sizeof sumOut);
        std::memcpy(aux + i, &sumAux, sizeof sumAux);
    }
    for (; i < n; ++i)
        for (std::size_t k = 0; k < count; ++k) destinations[k][i] += oscillatorOuts_[k][i];
}

void EnsemblePart::ApplyEffect(float position, float* out, float* aux, std::size_t n) noexcept {
    const float p = position;
    switch (effect_) {
        case kFormant:
            ProcessFormantFilter(p, 1.0f, 25.0f, out, aux, n);
            break;
        case kFormant2:
            ProcessFormantFilter(p, 1.1f, 10.0f, out, aux, n);
            break;
        case kChorus:
            chorus_.SetAmount(p);
            chorus_.SetDepth((0.5f * p + 0.15f) * 384.0f);
            chorus_.Process(out, aux, n);
            break;
        case kEnsemble:
            ensemble_.SetAmount(p * (2.0f - p));
            ensemble_.SetDepth((0.2f + 0.8f * p * p) * 128.0f);
            ensemble_.Process(out, aux, n);
            break;
        case kReverb:
        case kReverb2:
            if (!hasMemory_) break;
            reverb_.SetAmount(0.5f * p);
            reverb_.SetDiffusion(0.625f);
            reverb_.SetTime(effect_ == kReverb ? 0.5f + 0.49f * p : 0.3f + 0.6f * p);
            reverb_.SetInputGain(0.2f);
            reverb_.SetLowPass(effect_ == kReverb ? 0.3f : 0.6f);
            reverb_.Process(out, aux, n);
            break;
        default:
            break;
    }
}

void EnsemblePart::Process(const StrikeState& state, const Patch& patch, const float* in, float* out,
                           float* aux, std::size_t n) noexcept {
    uint8_t flags[kMaxPolyphony] = {0, 0, 0, 0};
    TrackNote(state, flags);
    ProcessEnvelopes(patch.damping, flags, groupLevels_.data());

    for (std::size_t i = 0; i < n; ++i) out[i] = aux[i] = in != nullptr ? in[i] : 0.0f;
    RenderChords(state, patch, out, aux, n);

    if (clearEffects_) {
        reverb_.Clear(); // zeroes the whole shared memory, which the chorus and ensemble also use
        clearEffects_ = false;
    }
    ApplyEffect(patch.position, out, aux, n);

    for (std::size_t i = 0; i < n; ++i) aux[i] = -aux[i];
    limiter_.Process(out, aux, n, 1.0f);
}

} // namespace reson
