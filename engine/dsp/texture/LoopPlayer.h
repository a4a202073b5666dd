#pragma once
// The looping-delay head of the texture engine. While the tape records it is a delay line whose
// delay follows the head position (gliding like a tape, or crossfading between the old and the new
// delay); while the tape is frozen it loops a segment of the frozen tape at a pitch of its own,
// with a short crossfade at the loop seam.
//
// Positions and lengths are in samples, measured backwards from the write head: a larger offset
// reaches further into the past.
#include <atomic>
#include <cstdint>

#include "texture/AudioBuffer.h"
#include "texture/Parameters.h"

namespace texture {

class LoopPlayer {
public:
    // Samples between the head and the oldest usable end of the ring, so reads never cross the
    // write head.
    static constexpr int32_t kGuardSamples = 64;
    // Length of a delay-change crossfade, in output frames (independent of the sample rate).
    static constexpr int32_t kJumpFadeFrames = 480;
    // Per-sample glide coefficient of the tape behaviour: about 91 % of a step after 1 s at 48 kHz.
    static constexpr float kGlideCoefficient = 0.00005f;

    // Audio thread (or before processing starts). The next recording block jumps straight to its
    // target delay.
    void Init(int32_t channels, bool fadeOnJump) noexcept;

    // Any thread: true makes delay changes crossfade, false makes them glide. Taken over by the
    // audio thread at the start of the next block, which also drops a crossfade in progress.
    void SetFadeOnJump(bool fade) noexcept { fadeOnJumpRequest_.store(fade, std::memory_order_relaxed); }

    // Writes n interleaved stereo frames read from the tape. `view` is the left view of the active
    // pair; in stereo the right view follows it. In the recording mode the tape must already hold
    // this block's input. Non-finite position, size or pitch values are ignored (the last finite
    // value stays in force); finite ones are clamped: position and size to 0..1.
    template <Resolution kResolution>
    void Play(const AudioBuffer<kResolution>* view, const Parameters& parameters, float* out,
              uint64_t n) noexcept;

    float phase() const noexcept { return phase_; }
    float currentDelay() const noexcept { return currentDelay_; }
    float loopPoint() const noexcept { return loopPoint_; }
    float loopDuration() const noexcept { return loopDuration_; }
    float tailStart() const noexcept { return tailStart_; }
    float tailDuration() const noexcept { return tailDuration_; }
    int32_t channels() const noexcept { return channels_; }
    bool fadeOnJump() const noexcept { return fadeOnJump_; }
    bool crossfading() const noexcept { return crossfading_; }
    float fadeFrom() const noexcept { return fadeFrom_; }
    float fadeTo() const noexcept { return fadeTo_; }
    int32_t fadeCount() const noexcept { return fadeCount_; }

private:
    struct Frame {
        float left;
        float right;
    };

    void TakeParameters(const Parameters& parameters) noexcept;
    void ClampToRing(float longestDelay) noexcept;
    void StartJumpFade(float from, float to) noexcept;

    template <Resolution kResolution>
    Frame Read(const AudioBuffer<kResolution>* view, int64_t position) const noexcept;
    template <Resolution kResolution>
    void PlayRecording(const AudioBuffer<kResolution>* view, float longestDelay, float* out,
                       uint64_t n) noexcept;
    template <Resolution kResolution>
    void PlayFrozen(const AudioBuffer<kResolution>* view, float longestDelay, float* out,
                    uint64_t n) noexcept;

    float phase_ = 0.0f;
    float currentDelay_ = 0.0f;
    float loopPoint_ = 0.0f;
    float loopDuration_ = 0.0f;
    float tailStart_ = 0.0f;
    float tailDuration_ = 1.0f;
    float loopReset_ = 0.0f;
    int32_t channels_ = 2;
    bool snapDelay_ = true;
    bool fadeOnJump_ = false;
    bool crossfading_ = false;
    float fadeFrom_ = 0.0f;
    float fadeTo_ = 0.0f;
    int32_t fadeCount_ = 0;

    // The last finite parameters, so that a NaN from upstream never reaches a read position.
    float position_ = 0.0f;
    float size_ = 0.0f;
    float pitch_ = 0.0f;

    std::atomic<bool> fadeOnJumpRequest_{false};
};

} // namespace texture
