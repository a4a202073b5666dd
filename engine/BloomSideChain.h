#pragma once
// Read-only analysis of the particles output that feeds the "bloom" back into the
// resonators: band-limit (40 Hz .. 8 kHz), soft-saturate, and average per channel.
// Runs in double precision, both channels side by side; a non-finite value resets the filters
// instead of latching. While the bloom amount is 0 nothing reads the result, so the analysis
// rests and starts again from silent filters when the bloom is turned up.
#include <cstdint>

namespace Orvane {

struct BloomSideChain {
    struct Filter {
        double a1 = 0.0, a2 = 0.0, a3 = 0.0;
        void Design(double cutoffHz, double rate) noexcept;
    };
    struct State {
        double ic1 = 0.0, ic2 = 0.0;
    };

    double rate = 48000.0;
    bool enabled = false;
    double drive = 0.4;
    double lowCornerHz = 8000.0;
    double highCornerHz = 40.0;
    Filter lowPass, highPass;
    double lowPassGain = 1.0;
    double highPassK = 1.0;
    State lowState[2], highState[2];

    void Prepare(double sampleRate) noexcept;
    void ResetState() noexcept;
    // Mean of the shaped output over n frames, per channel, each clamped to +-0.85. With an amount
    // of 0 the means are 0 and the filters rest.
    void Analyze(const float* left, const float* right, int32_t n, float amount, float& meanLeft,
                 float& meanRight) noexcept;

    // The same analysis over a span that arrives in pieces: Accumulate adds each piece's shaped
    // samples to the running sums, and Mean turns the sums of `frames` frames into the two means
    // (0 with an amount of 0). Analyze is Accumulate and Mean over one piece.
    void Accumulate(const float* left, const float* right, int32_t n, double& sumLeft,
                    double& sumRight) noexcept;
    static void Mean(double sumLeft, double sumRight, int32_t frames, float amount, float& meanLeft,
                     float& meanRight) noexcept;

    // The feedback's means are taken over a window of whole spans (the engine's control cells)
    // that covers at least one period of the high-pass corner, and held until the next window
    // ends. Over a shorter span the "mean" of a low string follows its waveform, and the feedback
    // then keeps the string ringing for good at any bloom amount. PrepareWindow sizes the window
    // for spans of `spanFrames` at the prepared rate; EndSpan counts one span whose samples went
    // through Accumulate into the sums, and when that completes the window it sets the means (0
    // with an amount of 0), clears the sums and returns true; RestartWindow begins a new window.
    void PrepareWindow(int32_t spanFrames) noexcept;
    bool EndSpan(float amount, double& sumLeft, double& sumRight, float& meanLeft, float& meanRight) noexcept;
    void RestartWindow() noexcept { spansInWindow_ = 0; }
    int32_t WindowSpans() const noexcept { return windowSpans_; }

    // The saturation: tanh within 1e-9 over the range that survives the +-0.85 clamp (a rational
    // from tanh's continued fraction); beyond it, a value that clamps to the same +-0.85.
    static double Saturate(double x) noexcept;

private:
    double shape(double x, int channel) noexcept;

    int32_t spanFrames_ = 64;
    int32_t windowSpans_ = 1;
    int32_t spansInWindow_ = 0;
    void analyzeFrames(const float* left, const float* right, int32_t n, double& sumL, double& sumR) noexcept;
};

} // namespace Orvane
