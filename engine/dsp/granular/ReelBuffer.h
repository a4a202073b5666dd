#pragma once
// The granular voice's source: a stereo circular recording of the engine's texture input. Each new
// sample overwrites the one recorded a loop earlier; the loop's ends are faded so the circle's
// seam is smooth, and the overwritten samples go into a seam shadow (see ReelReader).
//
// Sizes, lengths and counters exist from construction, but the ~58 MB of sample memory is made
// only by AllocateStorage(), when the engine first switches the granular voice in. Until then
// recording only advances the counters and the reel reads as silence.
#include <atomic>
#include <cstdint>

#include "granular/LiveSeamShadow.h"
#include "granular/ReelReader.h"

namespace Daradazadod {

class ReelBuffer {
public:
    // Sizes for `constructionRate` (at least 1): 150 s of capacity, loops of at most 120 s and a
    // 30 ms seam ring. Idle: not recording, loop length 0. Allocates no sample memory.
    explicit ReelBuffer(float constructionRate) noexcept;
    ~ReelBuffer();
    ReelBuffer(const ReelBuffer&) = delete;
    ReelBuffer& operator=(const ReelBuffer&) = delete;

    // Makes the zeroed sample memory (both channels and the seam ring). Control thread; may run
    // while the audio thread records, which sees the memory from its next sample on. Idempotent.
    // Returns false when the memory cannot be had; the reel then stays silent.
    bool AllocateStorage() noexcept;
    bool HasStorage() const noexcept { return storage_.load(std::memory_order_acquire) != nullptr; }

    // Sets the reel up for the engine's rate: 0.8 s loop, 5 ms boundary fades, a 30 ms seam
    // shadow, write index 0, recording on. Existing memory is silenced over the new loop. Not
    // while the audio thread uses the reel.
    void Configure(float sampleRateHz) noexcept;

    // Records one frame at the write index (audio thread). Non-finite input is stored as 0 and
    // stored samples never exceed +-4.
    void RecordSampleWithFeedback(float left, float right) noexcept;

    void SetRecording(bool on) noexcept { recording_.store(on, std::memory_order_relaxed); }
    bool IsRecording() const noexcept { return recording_.load(std::memory_order_relaxed); }
    // Share of the overwritten sample kept under the new one, 0..1 (0 after Configure).
    void SetFeedback(float amount) noexcept;

    // A view for reading during one block; valid until the next recorded sample (audio thread).
    ReelReader Reader() const noexcept;

    float SampleRate() const noexcept { return sampleRate_; }
    uint64_t CapacityFrames() const noexcept { return capacityFrames_; }
    uint64_t MaxLoopFrames() const noexcept { return maxLoopFrames_; }
    uint64_t LoopLength() const noexcept { return loopLength_; }
    uint64_t WriteIndex() const noexcept { return writeIndex_; }
    uint64_t BoundaryFadeLength() const noexcept { return boundaryFadeLength_; }
    const LiveSeamShadow& Shadow() const noexcept { return shadow_; }
    // True when every sample a reader can reach (the loop and the seam shadow) is exactly 0:
    // the last loop length plus shadow length of recorded frames stored silence (audio thread).
    bool Silent() const noexcept { return loopLength_ > 0 && silentRun_ >= loopLength_ + shadow_.length; }

private:
    float* Storage() const noexcept { return storage_.load(std::memory_order_acquire); }
    float FadeGain(uint64_t index) const noexcept;

    float sampleRate_;
    uint64_t capacityFrames_;
    uint64_t maxLoopFrames_;
    uint64_t loopLength_ = 0;
    uint64_t writeIndex_ = 0;
    uint64_t boundaryFadeLength_ = 0;
    float feedback_ = 0.0f;
    std::atomic<bool> recording_{false};
    LiveSeamShadow shadow_;
    uint64_t silentRun_ = 0;   // frames in a row recorded as silence into memory
    bool storageSeen_ = false; // the recorder has met the memory since it was zeroed
    // One block: left and right channels of capacityFrames_ each, then the two seam rings.
    std::atomic<float*> storage_{nullptr};
};

} // namespace Daradazadod
