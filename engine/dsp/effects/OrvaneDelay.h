#pragma once
// Tempo-synced stereo echo: two 8.3-second lines read with four-point cubic interpolation, a
// tanh-bounded feedback path (an approximate tanh, within 1e-6) with a one-knob tone filter, optional
// ping-pong and an equal-power mix. A change of delay time either glides like tape (the echoes bend in pitch)
// or crossfades in 10 ms.
#include <atomic>
#include <cstdint>
#include <vector>

#include "dspkit/LargeBlocks.h"

class OrvaneDelay {
public:
    // The engine's stored delay settings, handed over once per block. They may be out of range:
    // the per-block update clamps them.
    struct BlockSettings {
        float mix = 0.0f;
        float feedback = 0.5f;
        float timePosition = 0.5f; // 0..1, a free time or a sync row
        float tone = 0.0f;         // -1 low-pass .. 0 off .. +1 high-pass, inside the feedback only
        bool sync = false;
        bool pingPong = false;
        float tempoBpm = 120.0f;
    };

    static constexpr int32_t kTimeChangeTape = 0;
    static constexpr int32_t kTimeChangeFade = 1;

    OrvaneDelay() = default;
    OrvaneDelay(const OrvaneDelay&) = delete;
    OrvaneDelay& operator=(const OrvaneDelay&) = delete;

    // (Re)allocates and clears both lines and resets the read state. Not for the audio thread.
    void init(double sampleRate);

    // Clamps the settings, recomputes the tone filter and the delay time. Returns whether the block
    // should be processed: a mix at or below 0.0001 (or NaN) leaves the block and the lines untouched.
    bool updateBlock(const BlockSettings& settings) noexcept;

    // Processes one block in place. Does nothing before init or for frames < 1.
    void process(float* left, float* right, int32_t frames) noexcept;

    // 0 tape, 1 fade; other values are ignored. Safe from any thread: the change, which also cancels
    // a running crossfade, takes effect at the next updateBlock.
    void setTimeChangeMode(int32_t mode) noexcept;

    static bool isAudible(float mix) noexcept { return mix > 0.0001f; }

    // On by default: silent input into silent lines skips the reads and writes (the output is the
    // same). Tests turn it off to compare.
    void setSkipSilence(bool skip) noexcept { skipSilence_ = skip; }
    bool linesSilent() const noexcept { return silentRun_ >= lineLength_ && lineLength_ > 0; }

    // Read-outs for telemetry and tests.
    float timeMs() const noexcept { return timeMs_; }
    float currentDelaySamples() const noexcept { return currentDelaySamples_; }
    float targetDelaySamples() const noexcept { return targetDelaySamples_; }
    float mix() const noexcept { return mix_; }
    float feedback() const noexcept { return feedback_; }
    int32_t toneMode() const noexcept { return toneMode_; }
    float toneCoef() const noexcept { return toneCoef_; }
    int32_t timeChangeMode() const noexcept { return timeChangeMode_; }
    bool fading() const noexcept { return fading_; }
    int32_t lineLength() const noexcept { return lineLength_; }

private:
    static constexpr int32_t kNoPendingMode = -1;

    void setTone(float tone) noexcept;
    float delayTimeMs(const BlockSettings& settings) const noexcept;
    float msToSamples(float ms) const noexcept;
    float read(const float* line, int32_t writeIndex, float delay) const noexcept;
    void write(float* line, int32_t index, float value) const noexcept;
    int32_t safeChunk() const noexcept;
    bool SilentBlock(const float* left, const float* right, int32_t frames) const noexcept;

    double sampleRate_ = 48000.0;
    // Each line is stored with one guard sample before it (a copy of its last sample) and two
    // after it (copies of its first two), so the four-point read never wraps inside itself.
    // Over a megabyte each: huge-page blocks make the first clear cheap.
    std::vector<float, dspkit::LargeBlockAllocator<float>> bufferL_;
    std::vector<float, dspkit::LargeBlockAllocator<float>> bufferR_;
    int32_t lineLength_ = 0;
    // Frames in a row (up to the line length) that wrote exact zeros into both lines.
    int32_t silentRun_ = 0;
    bool skipSilence_ = true;
    int32_t writeIndex_ = 0;
    float currentDelaySamples_ = 0.0f;
    float targetDelaySamples_ = 0.0f;
    float timeMs_ = 500.0f;
    float feedback_ = 0.0f;
    float mix_ = 0.0f;
    float tone_ = 0.0f;
    bool pingPong_ = false;
    bool primed_ = false;
    int32_t toneMode_ = 0;
    float toneCoef_ = 0.0f;
    float toneState_[2] = {0.0f, 0.0f};
    int32_t timeChangeMode_ = kTimeChangeFade;
    float fadeFromSamples_ = 0.0f;
    float fadeToSamples_ = 0.0f;
    int32_t fadeCounter_ = 0;
    bool fading_ = false;
    // A mode change from another thread waits here until the audio thread's next update.
    std::atomic<int32_t> pendingTimeChangeMode_{kNoPendingMode};
};
