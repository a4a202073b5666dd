#pragma once
// The time-stretch head of the texture engine: waveform-similarity overlap-add (WSOLA). Two
// triangular windows alternate; each new window is placed where the sign correlation found the
// best match with the continuation of the previous one, and the windows read the tape at a pitch
// ratio of their own, so reading position and pitch are independent.
//
// Per 32-frame sub-block the engine calls LoadCorrelator, then RunSearchSlice (or the equivalent
// number of Correlator::EvaluateNextCandidate calls), then Play.
#include <cstdint>

#include "texture/AudioBuffer.h"
#include "texture/Correlator.h"
#include "texture/Parameters.h"
#include "texture/StretchWindow.h"

namespace texture {

class StretchPlayer {
public:
    static constexpr int32_t kMaxWindowSize = 4096;
    static constexpr int32_t kMinWindowSize = 128;
    static constexpr int32_t kInitialWindowSize = 2048;
    // Largest pitch change between two consecutive windows, in semitones.
    static constexpr float kMaxPitchSlew = 12.0f;

    // Binds the player to its correlator (whose bit memory the caller has zeroed and attached) and
    // resets it: both windows finished, 2048-sample windows, unity pitch, no search pending.
    void Init(Correlator* correlator, int32_t channels) noexcept;

    // Writes n interleaved stereo frames. `view` is the left view of the active tape pair; in
    // stereo the right view follows it. Non-finite position, size or pitch values are ignored (the
    // last finite value stays in force); finite position and size are clamped to 0..1.
    template <Resolution kResolution>
    void Play(const AudioBuffer<kResolution>* view, const Parameters& parameters, float* out,
              uint64_t n) noexcept;

    // Loads the sign bits of the next search into the correlator and starts it, once per
    // scheduled window.
    template <Resolution kResolution> void LoadCorrelator(const AudioBuffer<kResolution>* view) noexcept;

    // Spreads the search over the sub-blocks: scores (search size / 4) + 16 candidates.
    void RunSearchSlice() noexcept;

    // Sign bits of `count` samples from ring index `start`, one bit per `step` (16.16) samples, read
    // with linear interpolation; in stereo the sign of left + right. Packed most significant bit
    // first, at most `maxWords` words, the last word padded with zeros. Returns the number of bits
    // rounded up to a multiple of 32.
    template <Resolution kResolution>
    int32_t ReadSignBits(const AudioBuffer<kResolution>* view, int32_t step, int32_t start, int32_t count,
                         uint32_t* words, int32_t maxWords) const noexcept;

    // Places `window` at the best match found so far, then updates pitch and window size and
    // prepares the next search.
    template <Resolution kResolution>
    void ScheduleAlignedWindow(const AudioBuffer<kResolution>* view, Window& window) noexcept;

    const Window& window(int32_t index) const noexcept { return windows_[index & 1]; }
    int32_t windowSize() const noexcept { return windowSize_; }
    int32_t channels() const noexcept { return channels_; }
    float targetPitch() const noexcept { return targetPitch_; }
    float currentPitch() const noexcept { return currentPitch_; }
    float effectivePosition() const noexcept { return effectivePosition_; }
    float pitchRatio() const noexcept { return pitchRatio_; }
    bool correlatorLoaded() const noexcept { return correlatorLoaded_; }
    int32_t searchSource() const noexcept { return searchSource_; }
    int32_t searchTarget() const noexcept { return searchTarget_; }
    int32_t searchLimit() const noexcept { return searchLimit_; }
    const Correlator* correlator() const noexcept { return correlator_; }

private:
    Correlator* correlator_ = nullptr;
    Window windows_[2];
    int32_t windowSize_ = kInitialWindowSize;
    int32_t channels_ = 2;
    float targetPitch_ = 0.0f;  // semitones, as asked for
    float currentPitch_ = 0.0f; // semitones, slewed one window at a time
    float effectivePosition_ = 0.0f;
    float sizeParameter_ = 0.0f;
    float pitchRatio_ = 1.0f;
    bool correlatorLoaded_ = true;
    int32_t searchSource_ = 0;
    int32_t searchTarget_ = 0;
    float positionRamp_ = 0.0f;
    float positionRampStep_ = 0.5f;
    int32_t searchLimit_ = 0;
    float position_ = 0.0f; // last finite position parameter
};

} // namespace texture
