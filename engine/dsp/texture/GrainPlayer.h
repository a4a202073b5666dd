#pragma once
// The granular head of the texture engine. It seeds short grains from the tape behind the write
// head (randomly, at a regular spacing, or only on the engine's beat triggers), gives each a size,
// pitch, pan and window shape, overlap-adds the live grains and scales the sum by a smoothed
// 1/sqrt(live grains - 1), so dense clouds keep roughly the loudness of sparse ones.
#include <array>
#include <cstdint>

#include "texture/AudioBuffer.h"
#include "texture/Grain.h"
#include "texture/Parameters.h"

namespace texture {

class GrainPlayer {
public:
    static constexpr int32_t kGrainPool = 64;
    static constexpr int32_t kMaxGrains = 32;
    // Grains started while more than this many are idle use Hermite reads, the rest linear ones.
    static constexpr int32_t kQualityThreshold = 24;
    static constexpr int32_t kMaxBlock = 32;

    // Every grain idle, smoothed state back to its start values, beat lock off. `channels` is 1 for
    // the mono tape formats and 2 otherwise.
    void Init(int32_t channels) noexcept;

    // Seeds only on triggers while set (the engine's grain-beats setting above 0).
    void SetBeatLocked(bool locked) noexcept { beatLocked_ = locked; }

    // On by default: over a tape that reads as silence everywhere the grains only move on (the
    // output is the same). Tests turn it off to compare.
    void SetSkipSilence(bool skip) noexcept { skipSilence_ = skip; }

    // Writes n interleaved stereo frames. `view` is the left view of the active tape pair, whose
    // write head already stands after this block's input; in stereo the right view follows it.
    // Blocks longer than 32 frames are rendered in 32-frame pieces.
    template <Resolution kResolution>
    void Play(const AudioBuffer<kResolution>* view, const Parameters& parameters, float* out,
              uint64_t n) noexcept;

    // Starts `grain`: `preDelay` output frames from now, reading a ring of `ringSize` samples
    // whose write head was at `startHead` at that frame.
    void ScheduleGrain(Grain& grain, const Parameters& parameters, int32_t preDelay, int32_t ringSize,
                       int32_t startHead, GrainQuality quality) noexcept;

    int32_t maxGrains() const noexcept { return maxGrains_; }
    int32_t channels() const noexcept { return channels_; }
    float liveGrains() const noexcept { return liveGrains_; }
    float gainNormalization() const noexcept { return gainNormalization_; }
    float grainSizeHint() const noexcept { return grainSizeHint_; }
    bool beatLocked() const noexcept { return beatLocked_; }
    const Grain& grain(int32_t index) const noexcept { return grains_[static_cast<std::size_t>(index)]; }

private:
    template <Resolution kResolution>
    void RenderGrains(const AudioBuffer<kResolution>* view, float* out, uint64_t n) noexcept;
    // Moves every grain and the gain smoothing on over n frames of a silent tape (nothing is heard).
    void AdvanceSilently(uint64_t n, float gain) noexcept;
    // Updates the smoothed count of live grains and returns the gain it asks for.
    float NormalizationTarget(const Parameters& parameters, int32_t idle) noexcept;
    // Smooths the gain toward `gain` frame by frame and applies it to out.
    void Normalize(float gain, float* out, uint64_t n) noexcept;

    int32_t maxGrains_ = kMaxGrains;
    int32_t qualityThreshold_ = kQualityThreshold;
    int32_t channels_ = 2;
    float liveGrains_ = 0.0f;
    float gainNormalization_ = 1.0f;
    float grainSizeHint_ = 1024.0f;
    float seedPhasor_ = 0.0f;
    bool beatLocked_ = false;
    bool skipSilence_ = true;
    std::array<Grain, kGrainPool> grains_{};
    std::array<int32_t, kGrainPool> freeList_{};
    std::array<float, kMaxBlock> envelope_{};
};

} // namespace texture
