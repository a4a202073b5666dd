#pragma once
// Read-only analysis of the particles output that feeds the "bloom" back into the
// resonators: band-limit (40 Hz .. 8 kHz), soft-saturate, and average per channel.
// Runs in double precision; a non-finite value resets the filters instead of latching.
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
    // Mean of the shaped output over n frames, per channel, each clamped to +-0.85.
    void Analyze(const float* left, const float* right, int32_t n, float& meanLeft,
                 float& meanRight) noexcept;

private:
    double shape(double x, int channel) noexcept;
};

} // namespace Orvane
