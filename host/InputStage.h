#pragma once
// The audio-input stage of one block and the render call: which input channels are read, the
// input meter, whether the input drives the exciter, the exciter and particles feeds with their
// one-block ramps, and the engine render. The application renders as an instrument whose input
// may excite the resonator; the effect edition replaces this stage with its own.

#include <atomic>

#include "orvane.h"

namespace mirelume {

enum class InputMode { kNone, kMono, kStereo };

// What the block knows about its inputs.
struct InputConnections {
    int connected = 0;          // connected input channels
    bool firstConnected = true; // the framework's flag for input channel 0
};

// The editor choices the gate reads (shadows) and the resonator model, for one block.
struct ExciterChoice {
    int exciterMode = 0;
    int slotAKind = 0;
    int slotBKind = 0;
    int resonatorModel = 0;
};

// Chooses the channel(s) to read; `mono` receives the channel of a mono input.
InputMode chooseInputMode(const InputConnections& connections, double* const* inputs, const double*& mono,
                          const double*& left, const double*& right) noexcept;
// Whether the audio input drives the exciter for these choices.
bool inputDrivesExciter(const ExciterChoice& choice) noexcept;

// Buffers of one block, each at least n frames long.
struct BlockBuffers {
    float* exciter;
    float* effectLeft;
    float* effectRight;
    float* outLeft;
    float* outRight;
};

class InputStage {
public:
    virtual ~InputStage() = default;

    // Steps the input meter and the feeds over n frames, then renders into the output buffers.
    virtual void process(OrvaneEngine* engine, const InputConnections& connections, double* const* inputs,
                         const ExciterChoice& choice, float toParticlesSend, float toResonatorSend,
                         double sampleRate, int n, const BlockBuffers& buffers) noexcept;

    // Back to silence: both feed gains and the meter at 0 (every reset).
    virtual void reset() noexcept;

    float inputLevel() const noexcept { return level_.load(std::memory_order_relaxed); }
    float exciterGain() const noexcept { return exciterGain_.load(std::memory_order_relaxed); }
    float sendGain() const noexcept { return sendGain_.load(std::memory_order_relaxed); }

protected:
    // The level the exciter feed ramps to while the input drives the exciter: full level for the
    // instrument; the effect edition feeds it at its to-resonator send.
    virtual float exciterFeedLevel(float toResonatorSend) const noexcept;

    // The render call with whatever inputs the stage decided to pass (null when none).
    virtual void render(OrvaneEngine* engine, const float* exciter, const float* effectLeft,
                        const float* effectRight, float* outLeft, float* outRight, int n) noexcept;

    // Written by the audio thread, read by the editor: atomic so neither side races.
    std::atomic<float> exciterGain_{0.0f};
    std::atomic<float> sendGain_{0.0f};
    std::atomic<float> level_{0.0f};
};

} // namespace mirelume
