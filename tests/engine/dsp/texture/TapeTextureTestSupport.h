#pragma once
// Builds tape stages in a chosen configuration and drives them with test signals.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "texture/TapeTexture.h"

namespace tape_test {

inline constexpr float kRate = 48000.0f;

// A prepared stage whose active modes are the given ones (a second Init makes the requested modes
// active without a transition).
inline std::unique_ptr<Orvane::TapeTexture> MakeTape(int32_t tapeMode, int32_t engineMode,
                                                     float rate = kRate) {
    auto tape = std::make_unique<Orvane::TapeTexture>();
    tape->Init(rate, 6.0f);
    if (tapeMode != 0 || engineMode != 0) {
        tape->PublishConfiguration(tapeMode, engineMode);
        tape->Init(rate, 6.0f);
    }
    return tape;
}

struct Stereo {
    std::vector<float> left, right;
};

inline Stereo Sine(int32_t frames, float hz, float amplitude = 0.5f, int32_t start = 0) {
    Stereo s{std::vector<float>(static_cast<size_t>(frames)),
             std::vector<float>(static_cast<size_t>(frames))};
    for (int32_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(start + i) / kRate;
        s.left[static_cast<size_t>(i)] = amplitude * std::sin(6.2831853f * hz * t);
        s.right[static_cast<size_t>(i)] = amplitude * std::sin(6.2831853f * hz * 1.01f * t);
    }
    return s;
}

inline Stereo Constant(int32_t frames, float left, float right) {
    return {std::vector<float>(static_cast<size_t>(frames), left),
            std::vector<float>(static_cast<size_t>(frames), right)};
}

// Runs the whole input through Process in calls of `block` frames; after each call `afterCall`
// (if given) sees the stage and the frame count so far.
inline Stereo Drive(Orvane::TapeTexture& tape, const Stereo& in, int32_t block = 256,
                    const std::function<void(Orvane::TapeTexture&, int32_t)>& afterCall = {}) {
    const auto frames = static_cast<int32_t>(in.left.size());
    Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    for (int32_t done = 0; done < frames; done += block) {
        const int32_t n = std::min(block, frames - done);
        tape.Process(in.left.data() + done, in.right.data() + done, out.left.data() + done,
                     out.right.data() + done, static_cast<uint64_t>(n));
        if (afterCall) afterCall(tape, done + n);
    }
    return out;
}

inline float Rms(const std::vector<float>& x, size_t begin, size_t end) {
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) sum += static_cast<double>(x[i]) * x[i];
    return end > begin ? static_cast<float>(std::sqrt(sum / static_cast<double>(end - begin))) : 0.0f;
}

inline float Peak(const std::vector<float>& x, size_t begin, size_t end) {
    float peak = 0.0f;
    for (size_t i = begin; i < end; ++i) peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

inline bool AllFinite(const Stereo& s) {
    for (size_t i = 0; i < s.left.size(); ++i)
        if (!std::isfinite(s.left[i]) || !std::isfinite(s.right[i])) return false;
    return true;
}

} // namespace tape_test
