#include "InputStage.h"

#include <cmath>

namespace mirelume {

namespace {
// Sends are stored unclamped by the editor and by restored state; a non-finite one must not
// reach the samples.
float finiteOrZero(float v) noexcept { return std::isfinite(v) ? v : 0.0f; }
} // namespace

InputMode chooseInputMode(const InputConnections& connections, double* const* inputs, const double*& mono,
                          const double*& left, const double*& right) noexcept {
    mono = left = right = nullptr;
    const double* in0 = inputs ? inputs[0] : nullptr;
    const double* in1 = inputs ? inputs[1] : nullptr;
    if (connections.connected <= 0) return InputMode::kNone;
    if (connections.connected == 1) {
        mono = connections.firstConnected ? in0 : in1;
        return mono ? InputMode::kMono : InputMode::kNone;
    }
    if (in0 && in1) {
        left = in0;
        right = in1;
        return InputMode::kStereo;
    }
    mono = in0 ? in0 : in1;
    return mono ? InputMode::kMono : InputMode::kNone;
}

bool inputDrivesExciter(const ExciterChoice& choice) noexcept {
    const int m = choice.exciterMode;
    const int r = choice.resonatorModel;
    // The string and ensemble models (6 and up) have no morph, sample-and-hold or voice modes:
    // those count as classic there.
    const int e = (r >= 6 && m >= 7) ? 0 : m;
    int k = 0;
    if (e == 7)
        k = 3;
    else if (e == 8)
        k = 4;
    else if (e == 9)
        k = 10;
    else if (e < 7 && r < 6)
        k = choice.slotAKind;
    return k == 10 || (e == 6 && k == 0) || (choice.slotBKind == 10 && k != 0);
}

void InputStage::reset() noexcept {
    exciterGain_.store(0.0f, std::memory_order_relaxed);
    sendGain_.store(0.0f, std::memory_order_relaxed);
    level_.store(0.0f, std::memory_order_relaxed);
}

void InputStage::process(OrvaneEngine* engine, const InputConnections& connections, double* const* inputs,
                         const ExciterChoice& choice, float toParticlesSend, float toResonatorSend,
                         double sampleRate, int n, const BlockBuffers& b) noexcept {
    const double *mono = nullptr, *left = nullptr, *right = nullptr;
    const InputMode mode = chooseInputMode(connections, inputs, mono, left, right);
    auto sample = [&](int i) -> float {
        return mode == InputMode::kMono ? static_cast<float>(mono[i])
                                        : 0.5f * (static_cast<float>(left[i]) + static_cast<float>(right[i]));
    };

    // Input meter: a fast attack and a slower release on the block's peak. A non-finite sample
    // counts as silence, so one bad sample cannot leave the meter at NaN for good.
    float peak = 0.0f;
    if (mode != InputMode::kNone)
        for (int i = 0; i < n; ++i) {
            const float x = std::fabs(sample(i));
            if (std::isfinite(x) && x > peak) peak = x;
        }
    if (n > 0 && sampleRate > 0.0) {
        float level = level_.load(std::memory_order_relaxed);
        const double tau = peak > level ? 0.012 : 0.045;
        const double coefficient = 1.0 - std::exp(-static_cast<double>(n) / (sampleRate * tau));
        level = static_cast<float>(level + coefficient * (peak - level));
        level_.store(level, std::memory_order_relaxed);
    }

    // Exciter feed: ramps over one block towards its level while the input drives the exciter.
    const float target = (inputDrivesExciter(choice) && connections.connected > 0)
                             ? finiteOrZero(exciterFeedLevel(toResonatorSend))
                             : 0.0f;
    float g = exciterGain_.load(std::memory_order_relaxed);
    const float* exciterIn = nullptr;
    if (g > 0.0f || target > 0.0f) {
        if (mode == InputMode::kNone || n <= 0) {
            g = 0.0f;
        } else {
            const float step = (target - g) / static_cast<float>(n);
            for (int i = 0; i < n; ++i) {
                g += step;
                b.exciter[i] = g * sample(i);
            }
            exciterIn = b.exciter;
            g = target;
        }
        exciterGain_.store(g, std::memory_order_relaxed);
    }

    // Particles feed: the same ramp towards the to-particles send, in stereo when the input is.
    const float p = connections.connected > 0 ? finiteOrZero(toParticlesSend) : 0.0f;
    float s = sendGain_.load(std::memory_order_relaxed);
    const float* fxLeft = nullptr;
    const float* fxRight = nullptr;
    if (mode != InputMode::kNone && n > 0 && (s > 0.0f || p > 0.0f)) {
        const float step = (p - s) / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            s += step;
            if (mode == InputMode::kMono) {
                b.effectLeft[i] = b.effectRight[i] = s * static_cast<float>(mono[i]);
            } else {
                b.effectLeft[i] = s * static_cast<float>(left[i]);
                b.effectRight[i] = s * static_cast<float>(right[i]);
            }
        }
        fxLeft = b.effectLeft;
        fxRight = b.effectRight;
        sendGain_.store(p, std::memory_order_relaxed);
    }

    render(engine, exciterIn, fxLeft, fxRight, b.outLeft, b.outRight, n);
}

float InputStage::exciterFeedLevel(float) const noexcept { return 1.0f; }

void InputStage::render(OrvaneEngine* engine, const float* exciter, const float* effectLeft,
                        const float* effectRight, float* outLeft, float* outRight, int n) noexcept {
    orve_render_ex(engine, exciter, effectLeft, effectRight, outLeft, outRight, n);
}

} // namespace mirelume
