#pragma once
// The particles stage's path to ground for zero frequency. Its players add up windowed pieces of
// the tape: a grain or a stretch window keeps part of a cycle of a low note, and windows that the
// grain clock or the stretch's correlator set in step with their neighbours add those parts into an
// offset that lasts as long as the notes they read (a few thousandths of full scale in the shipped
// sounds, from a resonator bus with none). A one-pole high-pass at 5 Hz on what the stage plays
// takes it out, well below the lowest notes. Silence stays silence: where a cell ends in +0 (a
// silent tape, the end of a fade, the gap after a grain) those samples leave as +0 and the path
// starts again from rest, rather than playing out the last thousandths of its state alone.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace Orvane {

struct ParticlesDcPath {
    static constexpr double kCornerHz = 5.0;

    float coefficient = 0.0f;
    float state[2] = {0.0f, 0.0f};

    void Prepare(double sampleRate) noexcept {
        const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
        coefficient = static_cast<float>(std::min(2.0 * 3.14159265358979323846 * kCornerHz / rate, 0.5));
        Reset();
    }
    void Reset() noexcept { state[0] = state[1] = 0.0f; }

    void Process(float* left, float* right, int32_t n) noexcept {
        float* channels[2] = {left, right};
        for (int c = 0; c < 2; ++c) {
            float* x = channels[c];
            float& s = state[c];
            int32_t sounding = n;
            while (sounding > 0 && std::bit_cast<uint32_t>(x[sounding - 1]) == 0u) --sounding;
            for (int32_t i = 0; i < sounding; ++i) {
                s += (x[i] - s) * coefficient;
                x[i] -= s;
            }
            if (sounding < n) s = 0.0f;
        }
    }
};

} // namespace Orvane
