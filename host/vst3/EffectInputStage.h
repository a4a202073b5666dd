#pragma once
// The effect edition's audio-input stage: the host's input feeds the exciter at the
// to-resonator send (instead of the application's full level) and the particles engine at the
// to-particles send, and the block renders in effect mode, where the through input also forms
// the dry signal.
//
// The resonator path lags its input by the engine's fixed grid, and the plug-in reports that lag
// to the host; the through input is delayed by the same number of frames so that a compensating
// host keeps the dry signal and the resonance in step with its other tracks.
#include <array>

#include "InputStage.h"

namespace mirelume {

class EffectInputStage : public InputStage {
public:
    static constexpr int kThroughDelayFrames = ORVE_RESONATOR_LATENCY_FRAMES;

    void process(OrvaneEngine* engine, const InputConnections& connections, double* const* inputs,
                 const ExciterChoice& choice, float toParticlesSend, float toResonatorSend, double sampleRate,
                 int n, const BlockBuffers& buffers) noexcept override;
    void reset() noexcept override;

protected:
    float exciterFeedLevel(float toResonatorSend) const noexcept override;
    void render(OrvaneEngine* engine, const float* exciter, const float* effectLeft, const float* effectRight,
                float* outLeft, float* outRight, int n) noexcept override;

private:
    // Delays the block's through feed in place in the stage's effect buffers. With no feed, the
    // frames still in the line are played out first (zeros behind them); null once it is empty.
    void delayThrough(const float*& left, const float*& right, int n) noexcept;

    const BlockBuffers* block_ = nullptr; // the buffers of the block being processed
    std::array<float, kThroughDelayFrames> lineLeft_{};
    std::array<float, kThroughDelayFrames> lineRight_{};
    int linePosition_ = 0;
    bool lineHoldsSound_ = false;
};

} // namespace mirelume
