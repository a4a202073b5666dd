#pragma once
// A stereo pair of tape views over owned memory, laid out as the texture engine lays them out: the
// left view first, the right view right after it in the array.
#include <cmath>
#include <cstdint>
#include <vector>

#include "texture/AudioBuffer.h"

namespace texture_test {

template <texture::Resolution kResolution> struct TapePair {
    using View = texture::AudioBuffer<kResolution>;
    using Sample = typename View::Sample;

    explicit TapePair(int32_t size)
        : left(static_cast<size_t>(size) + texture::kInterpolationTail),
          right(static_cast<size_t>(size) + texture::kInterpolationTail),
          tailLeft(texture::kCrossfadeTailSize), tailRight(texture::kCrossfadeTailSize) {
        views[0].Init(left.data(), size, tailLeft.data());
        views[1].Init(right.data(), size, tailRight.data());
    }

    // Records the same number of frames into both views.
    void Write(const std::vector<float>& l, const std::vector<float>& r, bool write = true) {
        views[0].WriteFade(l.data(), static_cast<int32_t>(l.size()), 1, write);
        views[1].WriteFade(r.data(), static_cast<int32_t>(r.size()), 1, write);
    }

    std::vector<Sample> left, right;
    std::vector<int16_t> tailLeft, tailRight;
    View views[2];
};

inline std::vector<float> Sine(int32_t n, float cyclesPerSample, float amplitude = 0.5f, int32_t start = 0) {
    std::vector<float> out(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        out[static_cast<size_t>(i)] =
            amplitude * std::sin(6.2831853f * cyclesPerSample * static_cast<float>(start + i));
    }
    return out;
}

} // namespace texture_test
