#include "EffectInputStage.h"

#include <cmath>

namespace mirelume {

namespace {
// The sends are stored unclamped by the editor and by restored state; a non-finite one must not
// reach the samples.
float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }
} // namespace

void EffectInputStage::process(OrvaneEngine* engine, const InputConnections& connections,
                               double* const* inputs, const ExciterChoice& choice, float toParticlesSend,
                               float toResonatorSend, double sampleRate, int n,
                               const BlockBuffers& b) noexcept {
    const double *mono = nullptr, *left = nullptr, *right = nullptr;
    const InputMode mode = chooseInputMode(connections, inputs, mono, left, right);
    auto sample = [&](int i) -> float {
        return mode == InputMode::kMono ? static_cast<float>(mono[i])
                                        : 0.5f * (static_cast<float>(left[i]) + static_cast<float>(right[i]));
    };

    // Meter: the block's peak of the mono or mid signal, fast up, slow down.
    float peak = 0.0f;
    if (mode != InputMode::kNone)
        for (int i = 0; i < n; ++i) {
            const float x = std::fabs(sample(i));
            if (std::isfinite(x) && x > peak) peak = x;
        }
    if (n > 0 && sampleRate > 0.0) {
        float level = level_.load(std::memory_order_relaxed);
        const double tau = peak > level ? 0.012 : 0.045;
        const double coefficient = 1.0 - std::exp(-(static_cast<double>(n) / sampleRate) / tau);
        level = static_cast<float>(level + coefficient * (peak - level));
        level_.store(level, std::memory_order_relaxed);
    }

    // Exciter feed: the gate as in the application, at the to-resonator send.
    const float target =
        (inputDrivesExciter(choice) && connections.connected > 0) ? finiteOrZero(toResonatorSend) : 0.0f;
    float g = exciterGain_.load(std::memory_order_relaxed);
    const float* exciterIn = nullptr;
    if (n > 0 && (g > 0.0f || target > 0.0f)) {
        if (mode == InputMode::kNone) {
            g = 0.0f;
        } else {
            const float step = (target - g) / static_cast<float>(n);
            for (int i = 0; i < n; ++i) {
                g += step;
                b.exciter[i] = sample(i) * g;
            }
            exciterIn = b.exciter;
            g = target;
        }
        exciterGain_.store(g, std::memory_order_relaxed);
    }

    // Particles feed: both channels of a stereo input, the one channel on both sides of a mono one.
    const float p = connections.connected > 0 ? finiteOrZero(toParticlesSend) : 0.0f;
    float s = sendGain_.load(std::memory_order_relaxed);
    const float* fxLeft = nullptr;
    const float* fxRight = nullptr;
    if (mode != InputMode::kNone && n > 0 && (s > 0.0f || p > 0.0f)) {
        const float step = (p - s) / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            s += step;
            if (mode == InputMode::kMono) {
                b.effectLeft[i] = b.effectRight[i] = static_cast<float>(mono[i]) * s;
            } else {
                b.effectLeft[i] = static_cast<float>(left[i]) * s;
                b.effectRight[i] = static_cast<float>(right[i]) * s;
            }
        }
        fxLeft = b.effectLeft;
        fxRight = b.effectRight;
        sendGain_.store(p, std::memory_order_relaxed);
    }

    render(engine, exciterIn, fxLeft, fxRight, b.outLeft, b.outRight, n);
}

void EffectInputStage::render(OrvaneEngine* engine, const float* exciter, const float* effectLeft,
                              const float* effectRight, float* outLeft, float* outRight, int n) noexcept {
    orve_render_fx(engine, exciter, effectLeft, effectRight, outLeft, outRight, n);
}

} // namespace mirelume
