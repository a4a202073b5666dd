#pragma once
// A live granulator: many short, overlapping, windowed grains read from the live reel a little
// behind the point being recorded, each with its own pitch, direction, octave-down variation,
// start jitter and stereo place, summed through a resonant low-pass and a soft clipper.
//
// Threads: Render runs on the audio thread. Setters may run on the editor thread at any time;
// every value they write is a relaxed atomic that Render picks up at its next block (size,
// overlap, budget, window, filter) or at the next grain start (position, pitch, jitter, spread,
// reverse, octave), so grains already sounding never change. The filters are touched only on the
// audio thread: the cutoff and resonance setters just flag the change. Init, SetReel,
// StartRunning and CreateFilterInstances belong to the engine's preparation, never concurrent
// with Render. GetGrainSnapshots may run on any thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "dspkit/Relaxed.h"
#include "granular/ADSREnvelope.h"
#include "granular/Grain.h"
#include "granular/GrainRandom.h"
#include "granular/PitchVariation.h"
#include "granular/VoiceFilterBase.h"

namespace Daradazadod {

class ReelBuffer;
class ReelReader;
class WindowTable;

class GranularVoice {
public:
    static constexpr int kGrainSlots = 64;
    static constexpr int32_t kMaxFrames = 8192;
    static constexpr int kPreparedGrainBudget = 48;
    static constexpr int kPitchSnapMode = 4;

    // Telemetry copy of one grain.
    struct GrainSnapshot {
        float position;   // read position / reel length, 0..1
        float phase;      // 0..1
        float amplitude;  // window value x grain amplitude (edge fade not included)
        float pan;        // -1..1
        float pitchRatio; // signed playback rate
        float size;       // grain length / reel length
        int32_t head;     // always 0
    };

    // 48 kHz, grains idle, not running, filters made and tuned. Allocates.
    GranularVoice();
    ~GranularVoice();
    GranularVoice(const GranularVoice&) = delete;
    GranularVoice& operator=(const GranularVoice&) = delete;

    // --- Preparation (control thread, not while rendering) ---
    // New rate (non-finite or below 1 Hz counts as 48000); drops every grain, stops running,
    // remakes both filters, idles the gate and copies the stored pitch ratio to new grains.
    void Init(float sampleRateHz);
    // The engine's reel (not owned); null renders silence.
    void SetReel(ReelBuffer* reel) noexcept { reel_ = reel; }
    // Starts the voice after preparation: running, first spawn one interval away, the gate's 10 ms
    // fade-in armed, overlap 3, plain Hann window, 48 grain slots.
    void StartRunning() noexcept;
    // Replaces both filters by fresh ones for the current rate. Allocates.
    void CreateFilterInstances();
    // Applies the stored cutoff (20 Hz .. 0.245 x rate) and resonance (0..1) to both filters.
    // Audio thread, or while not rendering.
    void UpdateFilterParameters() noexcept;

    // --- Audio thread ---
    // Writes min(frames, 8192) frames to each output (never adds); frames past 8192 are untouched.
    void Render(float* left, float* right, int32_t frames) noexcept;
    // One stereo sample through the two filters; a non-finite result silences the sample and
    // resets and re-tunes both filters.
    void ProcessCurrentFilter(float& left, float& right) noexcept;

    // --- Any thread ---
    // One snapshot per active grain in slot order, at most maxCount; returns the count. Grains over
    // a reel that holds only silence sound nothing and are not shown: then the count is 0.
    int GetGrainSnapshots(GrainSnapshot* out, int maxCount) const noexcept;

    // --- Texture setters (any thread; out-of-range and non-finite values are clamped) ---
    void SetPlaybackPosition(float position) noexcept;      // 0..1 of the reel
    void SetGrainSizeSeconds(float seconds) noexcept;       // 0.001..3
    void SetDensityHz(float hz) noexcept;                   // 0.1..512; also the spawn interval
    void SetSpread(float spread) noexcept;                  // 0..1
    void SetJitterSeconds(float seconds) noexcept;          // 0..0.5
    void SetPitchSemitones(float semitones) noexcept;       // -24..24, snapped to whole semitones
    void ResetPitchRatio() noexcept { pitchRatio_ = 1.0f; } // stored ratio only (texture mode)
    void SetOverlap(float overlap) noexcept;                // 1..8
    void SetWindowShape(float shape) noexcept;              // 0..1, 0.5 = plain Hann
    void SetReverseProbability(float probability) noexcept;
    void SetOctaveProbability(float probability) noexcept; // 0..1; 0 or 1 restarts the pattern
    void SetCutoffHz(float hz) noexcept;                   // 20..20000
    void SetResonance(float resonance) noexcept;           // 0..1
    void SetGrainBudget(int slots) noexcept;               // 0..64
    // On by default: over a silent reel the grains only move on (the output is the same). Tests
    // turn it off to compare.
    void SetSkipSilence(bool skip) noexcept { skipSilence_ = skip; }
    void SetFreeze(bool freeze) noexcept { freeze_ = freeze; } // texture mode 3

    float SampleRate() const noexcept { return sampleRate_; }
    float Position() const noexcept { return position_; }
    float PitchRatio() const noexcept { return pitchRatio_; }
    float CurrentPitchRatio() const noexcept { return currentPitchRatio_; }
    float GrainSizeSeconds() const noexcept { return grainSizeSeconds_; }
    float DensityHz() const noexcept { return densityHz_; }
    float SpawnIntervalSamples() const noexcept { return spawnInterval_; }
    float Spread() const noexcept { return spread_; }
    float JitterSeconds() const noexcept { return jitterSeconds_; }
    float Overlap() const noexcept { return overlap_; }
    float WindowShape() const noexcept { return windowShape_; }
    float ReverseProbability() const noexcept { return reverseProbability_; }
    float OctaveProbability() const noexcept { return octaveProbability_; }
    float CutoffHz() const noexcept { return cutoffHz_; }
    float Resonance() const noexcept { return resonance_; }
    int GrainBudget() const noexcept { return grainBudget_; }
    bool Freeze() const noexcept { return freeze_; }
    bool Running() const noexcept { return running_; }
    uint32_t ActiveGrainCount() const noexcept { return activeGrainCount_; }
    // Audio-thread state, for tests and the audio thread itself.
    float FilterMix() const noexcept { return filterMix_; }
    float SpawnCounter() const noexcept { return spawnCounter_; }

private:
    // What Render reads once per block.
    struct BlockSettings {
        float sampleRate;
        float loopLength; // reel samples
        float reelRate;
        float grainSeconds;
        float overlap;
        float spawnInterval;
        float windowShape;
        bool windowShaping;
        int maxGrains;
    };

    // The telemetry copy of one grain slot, written at the end of each block.
    struct PublishedGrain {
        dspkit::Relaxed<bool> active{false};
        dspkit::Relaxed<float> position{0.0f}; // / loop length
        dspkit::Relaxed<float> phase{0.0f};
        dspkit::Relaxed<float> pan{0.0f};
        dspkit::Relaxed<float> rate{0.0f};
        dspkit::Relaxed<float> size{0.0f}; // / loop length
    };

    void SpawnGrain(const BlockSettings& block) noexcept;
    int FindSlot(int maxGrains) const noexcept;
    float OctaveVariationFactor() noexcept;
    // Adds one grain's sample to the sums; returns false when the grain has ended. Over a silent
    // reel (every reachable sample 0) the grain would add exact zeros, so it only moves on.
    bool RenderGrain(Grain& grain, const ReelReader& reader, const BlockSettings& block, float& sumLeft,
                     float& sumRight, bool silentReel) noexcept;
    void RenderSilence(float* left, float* right, int32_t n, uint64_t loopLength) noexcept;
    void PublishGrains(float loopLength, bool silentReel) noexcept;
    void ClearGrains() noexcept;

    const WindowTable& window_;

    // Set by preparation.
    dspkit::Relaxed<float> sampleRate_{48000.0f};
    dspkit::Relaxed<ReelBuffer*> reel_{nullptr};
    dspkit::Relaxed<bool> running_{false};
    bool skipSilence_ = true;

    // Texture settings (written by setters on any thread).
    dspkit::Relaxed<float> position_{0.0f};
    dspkit::Relaxed<float> pitchRatio_{1.0f};
    dspkit::Relaxed<float> currentPitchRatio_{1.0f};
    dspkit::Relaxed<float> grainSizeSeconds_{0.12f};
    dspkit::Relaxed<float> overlap_{3.0f};
    dspkit::Relaxed<float> densityHz_{120.0f};
    dspkit::Relaxed<float> spawnInterval_{400.0f};
    dspkit::Relaxed<float> jitterSeconds_{0.02f};
    dspkit::Relaxed<float> spread_{0.85f};
    dspkit::Relaxed<float> reverseProbability_{0.0f};
    dspkit::Relaxed<float> octaveProbability_{0.0f};
    dspkit::Relaxed<float> windowShape_{0.5f};
    dspkit::Relaxed<float> cutoffHz_{20000.0f};
    dspkit::Relaxed<float> resonance_{0.0f};
    dspkit::Relaxed<int> grainBudget_{kGrainSlots};
    dspkit::Relaxed<bool> freeze_{false};
    // Raised (release) after a cutoff or resonance store; the audio thread takes it (acquire).
    std::atomic<bool> filterDirty_{false};
    // Bumped by the octave setter at its ends; the audio thread clears its accumulator on a change.
    std::atomic<uint32_t> octaveResets_{0};

    // Audio-thread state.
    float spawnCounter_ = 0.0f;
    float filterMix_ = 0.0f;
    float octaveAccumulator_ = 0.0f;
    uint32_t octaveResetsSeen_ = 0;
    std::array<Grain, kGrainSlots> grains_{};
    ADSREnvelope gate_;
    GrainRandom random_;
    PitchVariationCandidates pitchVariations_;
    std::unique_ptr<VoiceFilterBase> filterLeft_;
    std::unique_ptr<VoiceFilterBase> filterRight_;

    // Telemetry.
    dspkit::Relaxed<uint32_t> activeGrainCount_{0};
    dspkit::Relaxed<uint64_t> publishedLoopLength_{0};
    std::array<PublishedGrain, kGrainSlots> published_;
};

} // namespace Daradazadod
