/*
 * Prepares the grain voice, clamps its settings into atomics, runs the stereo filter stage and
 * hands grain state to other threads. Init sets the rate first, rebuilds what depends on it and
 * leaves the voice stopped, so StartRunning has to come after it. The setters store values that
 * Render loads later; those for cutoff and resonance also raise filterDirty_, which leaves the
 * retuning to the audio thread. PublishGrains copies grains_ into published_ at the end of a
 * block, and GetGrainSnapshots reads that copy instead of the live grains.
 */
#include "granular/GranularVoice.h"

#include "dspkit/SampleRate.h"

#include <algorithm>
#include <cmath>

#include "dspkit/Math.h"
#include "granular/PitchSnap.h"
#include "granular/ReelBuffer.h"
#include "granular/WindowTable.h"

namespace Daradazadod {

namespace {
float SafeSampleRate(float hz) noexcept { return static_cast<float>(dspkit::UsableSampleRate(hz)); }
} // namespace

GranularVoice::GranularVoice()
    : window_(WindowTable::Instance()), pitchVariations_(BuildPitchVariationCandidates(1, false)) {
    CreateFilterInstances();
    UpdateFilterParameters();
}

GranularVoice::~GranularVoice() = default;

void GranularVoice::Init(float sampleRateHz) {
    sampleRate_ = SafeSampleRate(sampleRateHz);
    running_ = false;
    ClearGrains();
    CreateFilterInstances();
    // Cleared before tuning, so a setter racing with preparation is applied by the next block.
    filterDirty_.store(false, std::memory_order_relaxed);
    // The filters made above are new; without this call they would miss the stored cutoff and
    // resonance until a setter raised the flag again.
    UpdateFilterParameters();
    gate_.Init(sampleRate_);
    currentPitchRatio_ = pitchRatio_.load();
}

void GranularVoice::StartRunning() noexcept {
    running_ = true;
    spawnCounter_ = spawnInterval_;
    gate_.Start();
    overlap_ = 3.0f;
    windowShape_ = 0.5f;
    grainBudget_ = kPreparedGrainBudget;
}

void GranularVoice::ClearGrains() noexcept {
    for (Grain& grain : grains_) grain = Grain{};
    for (PublishedGrain& copy : published_) copy.active = false;
    activeGrainCount_ = 0;
}

void GranularVoice::CreateFilterInstances() {
    filterLeft_ = CreateVoiceFilter(VoiceFilterBase::kTrapezoidalSvf, sampleRate_);
    filterRight_ = CreateVoiceFilter(VoiceFilterBase::kTrapezoidalSvf, sampleRate_);
}

void GranularVoice::UpdateFilterParameters() noexcept {
    if (!filterLeft_ || !filterRight_) return;
    // At 48000 Hz the ceiling is 11760 Hz, so the default 20000 Hz is tuned down to that, while
    // Render compares the stored 20000 with its bypass threshold.
    const float cutoff = dspkit::Clamp(cutoffHz_.load(), 20.0f, 0.245f * sampleRate_);
    const float resonance = dspkit::Clamp(resonance_.load(), 0.0f, 1.0f);
    filterLeft_->SetCutoff(cutoff);
    filterRight_->SetCutoff(cutoff);
    filterLeft_->SetResonance(resonance);
    filterRight_->SetResonance(resonance);
}

void GranularVoice::ProcessCurrentFilter(float& left, float& right) noexcept {
    if (!filterLeft_ || !filterRight_) return;
    float l = dspkit::Clamp(left, -8.0f, 8.0f);
    float r = dspkit::Clamp(right, -8.0f, 8.0f);
    filterLeft_->Process(&l, 1);
    filterRight_->Process(&r, 1);
    // A bad value in one channel mutes and resets both, so left and right restart together.
    if (!std::isfinite(l) || !std::isfinite(r)) {
        left = right = 0.0f;
        filterLeft_->Reset();
        filterRight_->Reset();
        UpdateFilterParameters();
        return;
    }
    l = std::tanh(l);
    r = std::tanh(r);
    left = std::fabs(l) < 1e-20f ? 0.0f : l;
    right = std::fabs(r) < 1e-20f ? 0.0f : r;
}

int GranularVoice::GetGrainSnapshots(GrainSnapshot* out, int maxCount) const noexcept {
    if (out == nullptr || maxCount <= 0 || reel_.load() == nullptr || publishedLoopLength_ == 0) return 0;
    const int slots = std::min(grainBudget_.load(), kGrainSlots);
    const float shape = windowShape_;
    const bool shaping = WindowShapingOn(shape);
    int count = 0;
    for (int slot = 0; slot < slots && count < maxCount; ++slot) {
        // Each field is loaded on its own, so a call that overlaps PublishGrains can combine
        // values of two blocks in one snapshot.
        const PublishedGrain& grain = published_[static_cast<std::size_t>(slot)];
        if (!grain.active) continue;
        const float phase = grain.phase;
        out[count++] = GrainSnapshot{
            grain.position, phase, GetEnvelopeForWindow(phase, 1.0f, shaping, shape), grain.pan, grain.rate,
            grain.size,     0};
    }
    return count;
}

void GranularVoice::PublishGrains(float loopLength, bool silentReel) noexcept {
    publishedLoopLength_ = static_cast<uint64_t>(loopLength);
    for (int slot = 0; slot < kGrainSlots; ++slot) {
        const Grain& grain = grains_[static_cast<std::size_t>(slot)];
        PublishedGrain& copy = published_[static_cast<std::size_t>(slot)];
        // A grain reading silence adds nothing to the sound, so a display has nothing to show.
        copy.active = grain.active && !silentReel;
        // Tests the grain, not the copy: over a silent reel the fields stay current and just the
        // flag hides the grain. The divisions rely on Render returning early for loops of 3
        // samples or fewer.
        if (!grain.active) continue;
        copy.position = grain.position / loopLength;
        copy.phase = grain.phase;
        copy.pan = grain.pan;
        copy.rate = grain.rate;
        copy.size = grain.lengthSamples / loopLength;
    }
}

void GranularVoice::SetPlaybackPosition(float position) noexcept {
    position_ = dspkit::Clamp(position, 0.0f, 1.0f);
}

void GranularVoice::SetGrainSizeSeconds(float seconds) noexcept {
    grainSizeSeconds_ = dspkit::Clamp(seconds, 0.001f, 3.0f);
}

void GranularVoice::SetDensityHz(float hz) noexcept {
    const float density = dspkit::Clamp(hz, 0.1f, 512.0f);
    densityHz_ = density;
    // 120 Hz at 48000 Hz gives 400 samples. Render derives its own interval from overlap and grain
    // size; this one is what StartRunning loads into spawnCounter_.
    spawnInterval_ = sampleRate_ / density;
}

void GranularVoice::SetSpread(float spread) noexcept { spread_ = dspkit::Clamp(spread, 0.0f, 1.0f); }

void GranularVoice::SetJitterSeconds(float seconds) noexcept {
    jitterSeconds_ = dspkit::Clamp(seconds, 0.0f, 0.5f);
}

void GranularVoice::SetPitchSemitones(float semitones) noexcept {
    const float snapped =
        PitchSnap::SnapSemitones(dspkit::Clamp(semitones, -24.0f, 24.0f), kPitchSnapMode, 0);
    // 12 semitones give 2, -12 give 0.5 and 0 gives 1.
    const float ratio = std::exp2(snapped / 12.0f);
    pitchRatio_ = ratio;
    currentPitchRatio_ = ratio;
}

void GranularVoice::SetOverlap(float overlap) noexcept { overlap_ = dspkit::Clamp(overlap, 1.0f, 8.0f); }

void GranularVoice::SetWindowShape(float shape) noexcept { windowShape_ = dspkit::Clamp(shape, 0.0f, 1.0f); }

void GranularVoice::SetReverseProbability(float probability) noexcept {
    reverseProbability_ = dspkit::Clamp(probability, 0.0f, 1.0f);
}

void GranularVoice::SetOctaveProbability(float probability) noexcept {
    const float p = dspkit::Clamp(probability, 0.0f, 1.0f);
    octaveProbability_ = p;
    // At the ends the pattern starts afresh; the audio thread owns the accumulator, so ask it.
    if (p <= 0.0001f || p >= 0.9999f) octaveResets_.fetch_add(1, std::memory_order_relaxed);
}

void GranularVoice::SetCutoffHz(float hz) noexcept {
    cutoffHz_ = dspkit::Clamp(hz, 20.0f, 20000.0f);
    // Raised after the store, so that when Render takes the flag it also sees the new cutoff; in
    // the other order it could retune to the old value and drop the change.
    filterDirty_.store(true, std::memory_order_release);
}

void GranularVoice::SetResonance(float resonance) noexcept {
    resonance_ = dspkit::Clamp(resonance, 0.0f, 1.0f);
    filterDirty_.store(true, std::memory_order_release);
}

// Lowering the budget pauses grains in the slots above it: Render skips them without ending them,
// and they resume if the budget rises again.
void GranularVoice::SetGrainBudget(int slots) noexcept { grainBudget_ = std::clamp(slots, 0, kGrainSlots); }

} // namespace Daradazadod
